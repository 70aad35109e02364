// The numeric edit's text rules must accept any text and any key: reading a
// number never fails, the fixed form reads back as itself, the display form
// differs from it only by thousands separators, and the key steps keep the
// caret and the selection inside the text.
//
// Input: byte 0 the decimals (0-4), byte 1 the caret, byte 2 the selection
// length, then the text up to the first newline, then one key per byte.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "plugin/controls/NumText.h"

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

// What the native edit does with a key the steps let through.
void typeInto(numtext::EditState& st, char16_t key) {
    if (key < 32 && key != 8) return;  // clipboard keys change nothing here
    const auto at = static_cast<std::size_t>(st.selStart);
    if (st.selLength > 0) {
        st.text.erase(at, static_cast<std::size_t>(st.selLength));
        st.selLength = 0;
        if (key == 8) return;
    } else if (key == 8) {
        if (at > 0) {
            st.text.erase(at - 1, 1);
            --st.selStart;
        }
        return;
    }
    st.text.insert(at, 1, static_cast<char>(key));
    ++st.selStart;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const numtext::Separators br{',', '.'};
    const int decimals = data[0] % 5;
    const std::string_view rest(reinterpret_cast<const char*>(data + 3), size - 3);
    const auto nl = rest.find('\n');
    const std::string_view text = rest.substr(0, nl);
    const std::string_view keys = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);

    const long double v = numtext::parse(text, br);
    check(!std::isnan(v));
    const std::string fixed = numtext::fixedForm(v, decimals, br);
    check(numtext::fixedForm(numtext::parse(fixed, br), decimals, br) == fixed);
    std::string undotted;
    for (char c : numtext::displayForm(v, decimals, br))
        if (c != '.') undotted += c;
    check(undotted == fixed);

    numtext::EditState st;
    st.text = std::string(text.substr(0, 64));
    st.selStart = data[1];
    st.selLength = data[2];
    for (unsigned char k : keys.substr(0, 64)) {
        const numtext::KeyResult r = numtext::keyPress(st, static_cast<char16_t>(k), decimals, br);
        const int len = static_cast<int>(st.text.size());
        check(st.selStart >= 0 && st.selLength >= 0 && st.selStart + st.selLength <= len);
        if (r.key != 0) {
            check(!r.beep);
            typeInto(st, r.key);
        }
    }
    return 0;
}
