// The company logo comes from the database as bytes anybody may have stored:
// any bytes give an image or nothing, never a crash, and never an image of
// more than the 16 MB of pixels the reader allows.
#include <cstdint>

#include <QImage>

#include "plugin/session/U_Rotinas.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto image = talmo::LeLogotipo(data, size);
    if (image && static_cast<long long>(image->sizeInBytes()) > 16LL * 1024 * 1024) __builtin_trap();
    return 0;
}
