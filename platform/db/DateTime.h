#pragma once
// Date-times as the ERP counts them: days since 1899-12-30, the fraction being
// the time of day. Every conversion between this count and calendar fields
// lives here so that no other file does date arithmetic of its own.
#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace db {

struct CivilDateTime {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

class DateTime {
public:
    constexpr DateTime() = default;
    constexpr explicit DateTime(double days) : days_(days) {}

    static DateTime fromCivil(const CivilDateTime& c);
    static DateTime fromDate(int year, int month, int day);
    static DateTime now();  // the workstation's local clock

    // "dd/mm/yyyy" with an optional " hh:nn[:ss]"; nullopt on anything else
    // (including impossible dates such as 31/02/2024).
    static std::optional<DateTime> parseBrazilian(std::string_view text);
    // "yyyy-mm-dd" with an optional " hh:mm:ss" or "Thh:mm:ss".
    static std::optional<DateTime> parseIso(std::string_view text);

    constexpr double days() const { return days_; }
    CivilDateTime civil() const;
    DateTime datePart() const;            // time cut off
    bool hasTime() const;                 // not exactly midnight

    std::string toIso() const;            // "yyyy-mm-dd hh:mm:ss" (the engine's storage form)
    std::string toIsoDate() const;        // "yyyy-mm-dd"
    std::string toBrazilianDate() const;  // "dd/mm/yyyy"
    // "dd/mm/yyyy", followed by " hh:nn:ss" when the time is not midnight.
    std::string toBrazilian() const;

    friend constexpr auto operator<=>(DateTime a, DateTime b) = default;

private:
    double days_ = 0.0;
};

bool isValidCivilDate(int year, int month, int day);

// The proleptic Gregorian calendar counted in days from 1970-01-01, for code
// that keeps dates as whole days or seconds (the engine's date functions).
long long daysFromCivil(long long year, unsigned month, unsigned day);
void civilFromDays(long long days, int& year, int& month, int& day);

}  // namespace db
