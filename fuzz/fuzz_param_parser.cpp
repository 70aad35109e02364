// The tokenizer and the parameter scanner must accept any bytes: tokens cover
// the input exactly, in order, and every parameter token is a colon and a name.
#include <cstdint>
#include <string_view>

#include "db/Query.h"
#include "db/SqlLexer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view sql(reinterpret_cast<const char*>(data), size);
    std::size_t pos = 0;
    for (const auto& t : db::sql::tokenize(sql)) {
        if (t.offset != pos || t.text.empty()) __builtin_trap();
        if (t.kind == db::sql::TokenKind::Param && (t.text.size() < 2 || t.text[0] != ':')) __builtin_trap();
        if (t.kind == db::sql::TokenKind::PlainColon && t.text != "::") __builtin_trap();
        pos += t.text.size();
    }
    if (pos != size) __builtin_trap();
    for (const auto& name : db::parameterNames(sql))
        if (name.empty()) __builtin_trap();
    return 0;
}
