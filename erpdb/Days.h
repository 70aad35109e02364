#pragma once
// Whole days and the engine's date text, for the server code and the
// generator (the client side has db::DateTime; the server library links
// nothing of the client).
#include <cstdint>
#include <cstdio>
#include <string>

namespace erpdb::days {

// Days since 1970-01-01 of a proleptic Gregorian date.
constexpr std::int64_t fromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
    std::int64_t year;
    unsigned month, day;
};

constexpr Civil toCivil(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

// 0 = Sunday .. 6 = Saturday
constexpr int weekday(std::int64_t z) { return static_cast<int>(((z + 4) % 7 + 7) % 7); }

inline std::string text(std::int64_t day, const char* time = "00:00:00") {
    const Civil c = toCivil(day);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %s", static_cast<long long>(c.year), c.month, c.day, time);
    return buf;
}

}  // namespace erpdb::days
