#pragma once
// Number and date formatting with the library's own settings (never the
// machine's locale): short date "dd/mm/yyyy", decimal "," and thousands "."
// for Brazil. Display formats use the familiar picture language:
// "#,0.00;(#,0.00)" = thousands grouping, two decimals, negatives in
// parentheses; "0" digit, "#" optional digit, "," grouping, "." decimal point,
// ";" separates the positive, negative and zero sections, quoted text is copied.
#include <optional>
#include <vector>
#include <string>
#include <string_view>

#include "db/DateTime.h"

namespace db {

struct FormatSettings {
    char decimalSeparator = ',';
    char thousandSeparator = '.';
    std::string shortDateFormat = "dd/mm/yyyy";
};

// The library-wide settings (set at load; tests pin Brazilian values).
FormatSettings& formatSettings();

// Picture formatting of a number ("#,0.00;(#,0.00)").
std::string formatFloat(std::string_view picture, double value, const FormatSettings& fs = formatSettings());
// Date-time formatting: dd, mm, yyyy, yy, hh, nn, ss, and "/" ":" copied.
std::string formatDateTime(std::string_view picture, DateTime dt, const FormatSettings& fs = formatSettings());
// Shortest general form of a number with the settings' decimal separator
// (15 significant digits, no grouping): 1234.5 -> "1234,5", 3.0 -> "3".
std::string floatToText(double value, const FormatSettings& fs = formatSettings());
// Reads a number written with the settings' separators ("1.234,5" or "1234,5");
// nullopt for anything else.
std::optional<double> textToFloat(std::string_view text, const FormatSettings& fs = formatSettings());
// Reads a date in the short date format; nullopt when it is not one.
std::optional<DateTime> textToDate(std::string_view text, const FormatSettings& fs = formatSettings());

}  // namespace db
