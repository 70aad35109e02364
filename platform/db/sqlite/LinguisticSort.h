#pragma once
// The order in which a Brazilian session sorts text (ORDER BY of a text term,
// also inside OVER()): letters compared without accents and case first, then
// by accent, then by case (lower before upper), then byte by byte, so that
// only identical texts compare equal. Blanks sort before punctuation,
// punctuation before digits, digits before letters. Comparisons, grouping and
// DISTINCT never use it: they stay binary, as the server's NLS_COMP=BINARY.
//
// Works on UTF-8 without allocating; a byte that is not valid UTF-8 sorts as
// a character of its own after every letter. Never throws.
#include <string_view>

namespace db::sqlite {

// <0, 0 or >0 as a sorts before, with or after b.
int compareLinguistic(std::string_view a, std::string_view b);

}  // namespace db::sqlite
