#pragma once
// Simple (one code point to one code point) case mapping of UTF-8 text, as the
// server's UPPER and LOWER do: accented Latin, Greek and Cyrillic letters fold,
// 'ß' stays as it is. Bytes that are not valid UTF-8 are copied unchanged.
#include <string>
#include <string_view>

namespace db::sqlite {

char32_t upperCodePoint(char32_t c);
char32_t lowerCodePoint(char32_t c);

std::string upperUtf8(std::string_view s);
std::string lowerUtf8(std::string_view s);

}  // namespace db::sqlite
