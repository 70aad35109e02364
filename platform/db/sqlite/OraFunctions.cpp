/*
 * Gives an SQLite connection the functions and the sort order that a session of the server
 * expects, working on SQLite's own value types. registerOraFunctions binds one SessionState to
 * each function and to the collation, so the ORA_ setting calls change what later conversions,
 * messages of time and sorts see. Dates travel as nineteen-character text: parseStorage turns such
 * text into a Stamp, arithmetic runs on its seconds, and text() writes it back. Numbers pass
 * through numArg into a Num, which stays an integer while it can. Failures are set on the SQLite
 * context, and callers return at once when that happens.
 */
#include "db/sqlite/OraFunctions.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "db/DateTime.h"
#include "db/sqlite/LinguisticSort.h"
#include "db/sqlite/UnicodeCase.h"

namespace db::sqlite {

namespace {

// ------------------------------------------------------------ calendar ---

// Calendar arithmetic is the data-access layer's (db/DateTime.h).
using db::civilFromDays;
using db::daysFromCivil;

// Needs m within 1..12, because it indexes the table with m - 1; callers check the month first.
// February follows the century rule: 2000 has 29 days since it divides by 400, while 1900 has 28.
int daysInMonth(int y, int m) {
    static const int dm[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
    return dm[m - 1];
}

// A calendar moment to the second. The defaults matter: parseWithFormat starts from them, so a
// model without a day or month yields the first day or January, while the default year 0 is
// outside what valid() accepts.
struct Stamp {
    int y = 0, mo = 1, d = 1, h = 0, mi = 0, s = 0;
    long long seconds() const { return daysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s; }
    // The inverse of seconds(). It is how day arithmetic carries over month and year ends, since
    // the calendar fields are rebuilt from the total rather than adjusted one by one.
    static Stamp fromSeconds(long long secs) {
        Stamp st;
        // Rounds the day count down for moments before day zero, because plain division would
        // round toward zero and leave a negative time of day. For secs = -1 this gives -((1 +
        // 86399) / 86400) = -1 day, and rest becomes 86399, which is 23:59:59 of the day before.
        long long days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
        long long rest = secs - days * 86400;
        civilFromDays(days, st.y, st.mo, st.d);
        st.h = static_cast<int>(rest / 3600);
        st.mi = static_cast<int>(rest % 3600 / 60);
        st.s = static_cast<int>(rest % 60);
        return st;
    }
    // The storage form that parseStorage reads back. Zero-filled fields of fixed width, from year
    // down to second, make byte order the same as time order for years of four digits, so binary
    // comparison of stored dates works.
    std::string text() const {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
        return buf;
    }
    // The month test has to stand before the call to daysInMonth: the short circuit keeps an
    // impossible month from indexing outside its table.
    bool valid() const {
        return y >= 1 && y <= 9999 && mo >= 1 && mo <= 12 && d >= 1 && d <= daysInMonth(y, mo) && h >= 0 &&
               h < 24 && mi >= 0 && mi < 60 && s >= 0 && s < 60;
    }
};

// Reads exactly two characters, so the caller must know that both exist. out is written only on
// success.
inline bool twoDigits(const char* p, int& out) {
    // The unsigned conversion lets one comparison reject both sides: a character below '0' wraps
    // to a huge value and fails the same a > 9 test as a letter does.
    const unsigned a = static_cast<unsigned>(p[0] - '0'), b = static_cast<unsigned>(p[1] - '0');
    if (a > 9 || b > 9) return false;
    out = static_cast<int>(a * 10 + b);
    return true;
}

// Decides whether a text counts as a date at all. The match is strict, with exact length,
// separators and a real calendar day, because any text that passes is treated as a date by the
// arithmetic, concatenation and formatting functions; '2023-02-29 00:00:00' stays ordinary text.
std::optional<Stamp> parseStorage(const char* t, int len) {
    // The length is tested first, so the fixed positions read afterwards lie inside the text.
    if (len != 19 || t[4] != '-' || t[7] != '-' || t[10] != ' ' || t[13] != ':' || t[16] != ':') return std::nullopt;
    Stamp s;
    int century = 0, year = 0;
    if (!twoDigits(t, century) || !twoDigits(t + 2, year) || !twoDigits(t + 5, s.mo) || !twoDigits(t + 8, s.d) ||
        !twoDigits(t + 11, s.h) || !twoDigits(t + 14, s.mi) || !twoDigits(t + 17, s.s))
        return std::nullopt;
    // The year was read as two pairs: '2024' gives century 20 and year 24, hence 20 * 100 + 24.
    s.y = century * 100 + year;
    if (!s.valid()) return std::nullopt;
    return s;
}

// ------------------------------------------------------------- numbers ---

struct Num {
    // Tells which of i and d holds the value; the other keeps its default. Read through asDouble()
    // when the kind doesn't matter.
    bool isInt = true;
    long long i = 0;
    double d = 0;
    double asDouble() const { return isInt ? static_cast<double>(i) : d; }
};

// A whole number from a double, truncated toward zero and held within
// +-1e15 so that no later arithmetic overflows (NaN reads as 0).
long long wholeNumber(double v) {
    // NaN is the one value unequal to itself. It has to be sorted out here, since it would pass
    // both range tests below and reach a cast that has no defined result for it.
    if (!(v == v)) return 0;
    if (v > 1e15) return 1000000000000000LL;
    if (v < -1e15) return -1000000000000000LL;
    return static_cast<long long>(std::trunc(v));
}

// The pointer given at registration. Each function shares this one object, so a setting written by
// one is seen by the next call of another.
SessionState* stateOf(sqlite3_context* ctx) { return static_cast<SessionState*>(sqlite3_user_data(ctx)); }

// Strict text to number: blanks around, sign, digits with one decimal
// character, exponent. Anything else is not a number.
std::optional<Num> parseNumber(std::string_view s, char decimalChar) {
    // b and e close in on the text without its outer blanks and tabs; a text of blanks alone
    // leaves b == e and is not a number.
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    if (b == e) return std::nullopt;
    std::string norm;
    norm.reserve(e - b);
    std::size_t i = b;
    if (s[i] == '+' || s[i] == '-') norm += s[i++];
    int intDigits = 0, fracDigits = 0;
    bool point = false;
    for (; i < e && ((s[i] >= '0' && s[i] <= '9') || s[i] == decimalChar); ++i) {
        if (s[i] == decimalChar) {
            if (point) return std::nullopt;
            point = true;
            // The session's decimal character is written as a point for strtod. With ',' as that
            // character, '1,5' becomes "1.5"; in '1.234,5' the scan stops at the point, i never
            // reaches e, and the text is refused, so group characters are not accepted.
            norm += '.';
        } else {
            (point ? fracDigits : intDigits)++;
            norm += s[i];
        }
    }
    // A sign or a decimal character alone has no digits and is refused, while '5,' and ',5' each
    // have one and pass.
    if (intDigits + fracDigits == 0) return std::nullopt;
    bool exponent = false;
    if (i < e && (s[i] == 'e' || s[i] == 'E')) {
        exponent = true;
        norm += 'e';
        ++i;
        if (i < e && (s[i] == '+' || s[i] == '-')) norm += s[i++];
        int expDigits = 0;
        for (; i < e && s[i] >= '0' && s[i] <= '9'; ++i, ++expDigits) norm += s[i];
        if (!expDigits) return std::nullopt;
    }
    if (i != e) return std::nullopt;
    Num n;
    // Eighteen digits always fit a 64-bit integer, so strtoll cannot overflow here. Leading zeros
    // count toward the eighteen. Longer digit runs, and anything with a decimal character or
    // exponent, become a real: '1e2' is the real 100, not the integer.
    if (!point && !exponent && intDigits <= 18) {
        n.i = std::strtoll(norm.c_str(), nullptr, 10);
        return n;
    }
    n.isInt = false;
    n.d = std::strtod(norm.c_str(), nullptr);
    // An exponent too large for a double, as in '1e999', makes strtod return infinity, which is
    // reported as not a number.
    if (!std::isfinite(n.d)) return std::nullopt;
    return n;
}

const char* kInvalidNumber = "ORA-01722: invalid number";

// Reads a numeric argument; nullopt for null. On a failed conversion the
// error is set on ctx and `failed` becomes true.
std::optional<Num> numArg(sqlite3_context* ctx, sqlite3_value* v, bool& failed) {
    // The return value alone can't tell null from an error, as both are nullopt. Callers therefore
    // test `failed` first and treat an empty result as null only after that.
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_INTEGER: {
        Num n;
        n.i = sqlite3_value_int64(v);
        return n;
    }
    case SQLITE_FLOAT: {
        Num n;
        n.isInt = false;
        n.d = sqlite3_value_double(v);
        return n;
    }
    case SQLITE_TEXT: {
        const char* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
        auto n = parseNumber(std::string_view(t, static_cast<std::size_t>(sqlite3_value_bytes(v))),
                             stateOf(ctx)->decimalChar);
        if (!n) {
            sqlite3_result_error(ctx, kInvalidNumber, -1);
            failed = true;
        }
        return n;
    }
    default:
        sqlite3_result_error(ctx, "ORA-00932: inconsistent datatypes: expected NUMBER got BLOB", -1);
        failed = true;
        return std::nullopt;
    }
}

// Keeps the kind of the number, so an integer that went in as an integer leaves as one.
void resultNum(sqlite3_context* ctx, const Num& n) {
    if (n.isInt) sqlite3_result_int64(ctx, n.i);
    else sqlite3_result_double(ctx, n.d);
}

// Used to ask whether a value is a date, so it sets no error: null, numbers and other text all
// give nullopt, and the caller picks another path.
std::optional<Stamp> dateArg(sqlite3_value* v) {
    if (sqlite3_value_type(v) != SQLITE_TEXT) return std::nullopt;
    return parseStorage(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

// SQLITE_TRANSIENT makes SQLite copy the bytes at once. Callers pass local strings that are gone
// when they return, so the copy is required.
void resultText(sqlite3_context* ctx, const std::string& s) {
    // The empty string is null.
    if (s.empty()) sqlite3_result_null(ctx);
    else sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// Turns a value into text as the session would show it: null becomes the empty string, and a real
// uses the session's decimal character, so 2.5 reads '2,5' when that is a comma. Callers that must
// tell null from empty text check the type beforehand.
std::string valueText(sqlite3_context* ctx, sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return std::to_string(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return numberText(sqlite3_value_double(v), stateOf(ctx)->decimalChar);
    default:
        return std::string(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                           static_cast<std::size_t>(sqlite3_value_bytes(v)));
    }
}

// Counts characters by leaving out continuation bytes (binary 10xxxxxx). 'ação' takes six bytes
// and counts as 4. utf8Offset uses the same rule, so lengths from here can serve as positions
// there.
std::size_t utf8Length(std::string_view s) {
    std::size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// Byte offset of the character with 0-based index `ch` (size() when past the end).
std::size_t utf8Offset(std::string_view s, std::size_t ch) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (n == ch) return i;
            ++n;
        }
    }
    return s.size();
}

// ------------------------------------------------------------ functions ---

void fnUser(sqlite3_context* ctx, int, sqlite3_value**) { resultText(ctx, stateOf(ctx)->user); }

void fnSysdate(sqlite3_context* ctx, int, sqlite3_value**) {
    // The session's offset is in seconds and shifts the clock before the conversion to local time,
    // so date, month and year roll over with it.
    const std::time_t now = std::time(nullptr) + static_cast<std::time_t>(stateOf(ctx)->clockOffset);
    std::tm tm{};
    localtime_r(&now, &tm);
    Stamp s{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    resultText(ctx, s.text());
}

void fnClockOffset(sqlite3_context* ctx, int, sqlite3_value** argv) {
    bool failed = false;
    auto n = numArg(ctx, argv[0], failed);
    if (failed) return;
    // Null resets the offset to 0. wholeNumber limits the value, so adding it to the current time
    // later stays in range.
    stateOf(ctx)->clockOffset = n ? wholeNumber(n->asDouble()) : 0;
    sqlite3_result_null(ctx);
}

void fnNlsNumeric(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const std::string s = valueText(ctx, argv[0]);
    // Takes the decimal and group characters as one two-byte text: ',.' sets a decimal comma and a
    // group point. Equal characters or digits are refused, because number text could no longer be
    // read or written without ambiguity. The state changes only after the whole argument has been
    // accepted.
    if (s.size() != 2 || s[0] == s[1] || (s[0] >= '0' && s[0] <= '9') || (s[1] >= '0' && s[1] <= '9')) {
        sqlite3_result_error(ctx, "ORA-12705: Cannot access NLS data files or invalid environment specified", -1);
        return;
    }
    stateOf(ctx)->decimalChar = s[0];
    stateOf(ctx)->groupChar = s[1];
    sqlite3_result_null(ctx);
}

// The sorts a session may choose: the server's names for the Brazilian
// session's linguistic sort and for plain byte order.
void fnNlsSort(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // Upper-casing first makes the name of the sort case-insensitive. An unknown name sets an
    // error and leaves the current sort as it was.
    const std::string s = upperUtf8(valueText(ctx, argv[0]));
    if (s == "WEST_EUROPEAN") stateOf(ctx)->linguisticSort = true;
    else if (s == "BINARY") stateOf(ctx)->linguisticSort = false;
    else return sqlite3_result_error(ctx, "ORA-12705: Cannot access NLS data files or invalid environment specified", -1);
    sqlite3_result_null(ctx);
}

// The language the server writes its messages in for this session.
void fnNlsLanguage(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const std::string s = upperUtf8(valueText(ctx, argv[0]));
    if (s == "BRAZILIAN PORTUGUESE") stateOf(ctx)->brazilianMessages = true;
    else if (s == "AMERICAN" || s == "ENGLISH") stateOf(ctx)->brazilianMessages = false;
    else return sqlite3_result_error(ctx, "ORA-12705: Cannot access NLS data files or invalid environment specified", -1);
    sqlite3_result_null(ctx);
}

// The collation callback. SQLite passes lengths with the texts, so the views are built from those
// and need no terminator.
int compareForSort(void* state, int na, const void* a, int nb, const void* b) {
    const std::string_view x(static_cast<const char*>(a), static_cast<std::size_t>(na));
    const std::string_view y(static_cast<const char*>(b), static_cast<std::size_t>(nb));
    // The setting is looked up at each comparison, so a change through fnNlsSort takes effect
    // without registering the collation again.
    if (static_cast<const SessionState*>(state)->linguisticSort) return compareLinguistic(x, y);
    const int c = x.compare(y);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

void fnToNumber(sqlite3_context* ctx, int, sqlite3_value** argv) {
    bool failed = false;
    auto n = numArg(ctx, argv[0], failed);
    if (failed) return;
    if (!n) sqlite3_result_null(ctx);
    else resultNum(ctx, *n);
}

// SUM over a group of one row, as the engine's SUM gives it: null for null,
// an integer for an integer (text that reads as one included), else the
// value as a real added to 0.0. The adapter writes it where a grouping can
// only ever hold one row, and leaves the grouping out.
void fnSumOfOne(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // The numeric type is asked for, not the stored one, so the text '12' takes the integer
    // branch. Text that is no number, such as 'abc', falls to the real branch and gives 0.0.
    // Adding to 0.0 also turns a negative zero into a plain one.
    switch (sqlite3_value_numeric_type(argv[0])) {
    case SQLITE_NULL: return sqlite3_result_null(ctx);
    case SQLITE_INTEGER: return sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
    default: return sqlite3_result_double(ctx, 0.0 + sqlite3_value_double(argv[0]));
    }
}

void fnChar(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    resultText(ctx, valueText(ctx, argv[0]));
}

// A date is written in the session's date form (DD/MM/YYYY), as the server
// converts a DATE to text without a format. A report joins a name and a code
// this way for each of its rows, several times over: a text is appended where
// it lies, without a copy of its own.
void fnConcat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // Null adds nothing to the result, since valueText makes it empty; only when all pieces are
    // empty does resultText return null.
    std::string out;
    for (int i = 0; i < argc; ++i) {
        sqlite3_value* v = argv[i];
        if (sqlite3_value_type(v) != SQLITE_TEXT) {
            out += valueText(ctx, v);
            continue;
        }
        const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
        const int n = sqlite3_value_bytes(v);
        if (const auto d = parseStorage(t, n)) {
            char buf[32];
            // parseStorage has already checked the ranges, so the remainders change no value; they
            // only bound the width of each field to what buf holds.
            std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d->d % 100, d->mo % 100, d->y % 10000);
            out += buf;
        } else {
            out.append(t, static_cast<std::size_t>(n));
        }
    }
    resultText(ctx, out);
}

void fnUpper(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    resultText(ctx, upperUtf8(valueText(ctx, argv[0])));
}

void fnLower(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    resultText(ctx, lowerUtf8(valueText(ctx, argv[0])));
}

void fnSubstr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    // All arguments are known to be non-null by now, so pos, and len when given, hold a value once
    // `failed` has been ruled out.
    bool failed = false;
    auto pos = numArg(ctx, argv[1], failed);
    if (failed) return;
    std::optional<Num> len;
    if (argc == 3) {
        len = numArg(ctx, argv[2], failed);
        if (failed) return;
    }
    const std::string s = valueText(ctx, argv[0]);
    // Positions and lengths are in characters, not bytes. For 'Ação' with start -2, n is 4 and
    // start becomes 4 - 2 + 1 = 3; count is 2, the byte range is 3 to 6, and the result is 'ão'.
    const long long n = static_cast<long long>(utf8Length(s));
    long long start = wholeNumber(pos->asDouble());
    if (start == 0) start = 1;
    if (start < 0) start = n + start + 1;  // counted from the end
    // A negative start that reaches beyond the beginning, such as -5 on four characters, comes to
    // 0 or less and gives null rather than being moved to the first character.
    if (start < 1 || start > n) return sqlite3_result_null(ctx);
    long long count = n - start + 1;
    if (len) {
        const long long l = wholeNumber(len->asDouble());
        if (l < 1) return sqlite3_result_null(ctx);
        // Limiting the length to what is left keeps the end position within the text, however
        // large the argument was.
        count = std::min(count, l);
    }
    const std::size_t b = utf8Offset(s, static_cast<std::size_t>(start - 1));
    const std::size_t e = utf8Offset(s, static_cast<std::size_t>(start - 1 + count));
    resultText(ctx, s.substr(b, e - b));
}

// Reads the two numeric arguments of an operator; false when either failed to
// convert (the error is then set on ctx).
bool twoNumArgs(sqlite3_context* ctx, sqlite3_value** argv, std::optional<Num>& a, std::optional<Num>& b) {
    // Null is not a failure here: a true result may come with a or b empty, and the callers check
    // for that themselves.
    bool failed = false;
    a = numArg(ctx, argv[0], failed);
    if (failed) return false;
    b = numArg(ctx, argv[1], failed);
    return !failed;
}

void fnDiv(sqlite3_context* ctx, int, sqlite3_value** argv) {
    std::optional<Num> a, b;
    if (!twoNumArgs(ctx, argv, a, b)) return;
    if (!a || !b) return sqlite3_result_null(ctx);
    if (b->asDouble() == 0) return sqlite3_result_error(ctx, "ORA-01476: divisor is equal to zero", -1);
    // Stays an integer when the division leaves no remainder: 6 / 3 is the integer 2, 7 / 2 the
    // real 3.5. A divisor of -1 goes to the real division, because the smallest 64-bit integer
    // divided by -1 overflows, and so does its remainder. The zero test above must come first.
    if (a->isInt && b->isInt && b->i != -1 && a->i % b->i == 0) return sqlite3_result_int64(ctx, a->i / b->i);
    sqlite3_result_double(ctx, a->asDouble() / b->asDouble());
}

void fnMul(sqlite3_context* ctx, int, sqlite3_value** argv) {
    std::optional<Num> a, b;
    if (!twoNumArgs(ctx, argv, a, b)) return;
    if (!a || !b) return sqlite3_result_null(ctx);
    long long r;
    // A product too large for 64 bits is not wrapped: the builtin reports the overflow and the
    // multiplication is done again in doubles, giving up exact digits for range.
    if (a->isInt && b->isInt && !__builtin_mul_overflow(a->i, b->i, &r)) return sqlite3_result_int64(ctx, r);
    sqlite3_result_double(ctx, a->asDouble() * b->asDouble());
}

// Shared by + and -, and decides by what the operands are: two dates can only be subtracted,
// giving days; a date and a number give a date; two numbers give a number. Dates are tested first,
// because numArg would reject their text as an invalid number.
void addSub(sqlite3_context* ctx, sqlite3_value** argv, bool subtract) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const auto da = dateArg(argv[0]);
    const auto db = dateArg(argv[1]);
    bool failed = false;
    if (da && db) {
        if (!subtract) return sqlite3_result_error(ctx, "ORA-00975: date + date not allowed", -1);
        // The difference is in days with the time as a fraction: from noon to 18:00 the same day
        // is 21600 / 86400 = 0.25.
        return sqlite3_result_double(ctx, static_cast<double>(da->seconds() - db->seconds()) / 86400.0);
    }
    if (da || db) {
        // A number minus a date has no meaning, while a number plus a date is allowed in either
        // order.
        if (db && subtract) return sqlite3_result_error(ctx, "ORA-00932: inconsistent datatypes: expected NUMBER got DATE", -1);
        auto n = numArg(ctx, argv[da ? 1 : 0], failed);
        if (failed) return;
        // Null operands have been answered at the top, so n holds a value here.
        const double days = subtract ? -n->asDouble() : n->asDouble();
        // Written as a negated comparison so that NaN is caught too. The limit also keeps the
        // product with 86400 well inside what llround can return.
        if (!(std::fabs(days) < 4e6))  // beyond any year the server can hold
            return sqlite3_result_error(ctx, "ORA-01841: (full) year must be between -4713 and +9999, and not be 0", -1);
        // Rounding to the nearest second keeps the inexact double of a fraction such as 1/1440
        // from losing a second. Adding 0.25 to 18:00 on 31 December adds 21600 seconds and gives
        // midnight on 1 January of the next year.
        const Stamp s = Stamp::fromSeconds((da ? *da : *db).seconds() + std::llround(days * 86400.0));
        if (!s.valid()) return sqlite3_result_error(ctx, "ORA-01841: (full) year must be between -4713 and +9999, and not be 0", -1);
        return resultText(ctx, s.text());
    }
    std::optional<Num> a, b;
    if (!twoNumArgs(ctx, argv, a, b)) return;
    long long r;
    if (a->isInt && b->isInt &&
        !(subtract ? __builtin_sub_overflow(a->i, b->i, &r) : __builtin_add_overflow(a->i, b->i, &r)))
        return sqlite3_result_int64(ctx, r);
    sqlite3_result_double(ctx, subtract ? a->asDouble() - b->asDouble() : a->asDouble() + b->asDouble());
}
void fnAdd(sqlite3_context* ctx, int, sqlite3_value** argv) { addSub(ctx, argv, false); }
void fnSub(sqlite3_context* ctx, int, sqlite3_value** argv) { addSub(ctx, argv, true); }

void fnMod(sqlite3_context* ctx, int, sqlite3_value** argv) {
    std::optional<Num> a, b;
    if (!twoNumArgs(ctx, argv, a, b)) return;
    if (!a || !b) return sqlite3_result_null(ctx);
    // A zero divisor returns the dividend instead of an error, unlike fnDiv.
    if (b->asDouble() == 0) return resultNum(ctx, *a);
    // The remainder takes the sign of the dividend, for integers and for fmod alike: -7 with 3
    // gives -1. As in fnDiv, a divisor of -1 avoids the integer operation because the smallest
    // integer would overflow.
    if (a->isInt && b->isInt && b->i != -1) return sqlite3_result_int64(ctx, a->i % b->i);
    sqlite3_result_double(ctx, std::fmod(a->asDouble(), b->asDouble()));
}

// Decimal rounding of a binary double: the scaled value is first written
// with 15 significant digits, so 2.675 rounds to 2.68 as a decimal would.
double decimalRound(double v, int places, bool truncate) {
    const double p = std::pow(10.0, places);
    if (!std::isfinite(v * p) || std::fabs(v * p) >= 1e17) return v;  // no digits left to cut
    char buf[64];
    // The fifteen digits drop the binary error before the cut. 1.005 * 100 is 100.49999999999999
    // as a double and would round to 100; written out it is 100.5, which rounds to 101 and gives
    // 1.01.
    std::snprintf(buf, sizeof buf, "%.15g", v * p);
    const double scaled = std::strtod(buf, nullptr);
    return (truncate ? std::trunc(scaled) : std::round(scaled)) / p;
}

// Handles both dates and numbers: text in storage form is a date, and the second argument is then
// a model such as 'MM'; otherwise it is a count of decimal places.
void roundTrunc(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool truncate) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    if (auto d = dateArg(argv[0])) {
        std::string fmt = argc > 1 ? upperUtf8(valueText(ctx, argv[1])) : "DD";
        Stamp s = *d;
        // From noon on, the day rounds up. The day is added in seconds, so 2024-12-31 13:00 moves
        // to 2025-01-01; the time is cleared only afterwards, as it is needed for this test.
        if (!truncate && fmt == "DD" && s.h >= 12) s = Stamp::fromSeconds(s.seconds() + 86400);
        s.h = s.mi = s.s = 0;
        if (fmt == "MM" || fmt == "MONTH" || fmt == "MON") s.d = 1;
        else if (fmt == "YYYY" || fmt == "YEAR" || fmt == "YY") s.d = s.mo = 1;
        else if (fmt != "DD" && fmt != "DDD" && fmt != "J")
            return sqlite3_result_error(ctx, "ORA-01899: bad precision specifier", -1);
        return resultText(ctx, s.text());
    }
    bool failed = false;
    auto n = numArg(ctx, argv[0], failed);
    if (failed) return;
    int places = 0;
    if (argc > 1) {
        auto pl = numArg(ctx, argv[1], failed);
        if (failed) return;
        if (!pl) return sqlite3_result_null(ctx);
        // The clamp keeps the power of ten in decimalRound finite and nonzero.
        places = static_cast<int>(std::clamp(wholeNumber(pl->asDouble()), -300LL, 300LL));
    }
    // An integer has no decimals to cut, so it is returned exactly instead of passing through a
    // double. Negative places go on, since they change digits left of the decimal point.
    if (n->isInt && places >= 0) return sqlite3_result_int64(ctx, n->i);
    const double r = decimalRound(n->asDouble(), places, truncate);
    // With no decimals asked for, the result is returned as an integer: 1234.7 rounded to 0 places
    // is the integer 1235. The bound keeps the cast within range; larger results stay real.
    if (places <= 0 && std::fabs(r) < 9e15) return sqlite3_result_int64(ctx, static_cast<long long>(r));
    sqlite3_result_double(ctx, r);
}
void fnTrunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) { roundTrunc(ctx, argc, argv, true); }
void fnRound(sqlite3_context* ctx, int argc, sqlite3_value** argv) { roundTrunc(ctx, argc, argv, false); }

// Bytes of the UTF-8 character at s[i]; a byte that starts no valid sequence
// counts as one character.
std::size_t charLength(std::string_view s, std::size_t i) {
    // The lead byte alone gives the expected length. C0, C1 and F5 upward start no valid sequence
    // and fall to 1, as does a stray continuation byte.
    const auto b = static_cast<unsigned char>(s[i]);
    const std::size_t len = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 1;
    // A sequence cut off by the end of the text counts byte by byte; this test also keeps the loop
    // below from reading past the end.
    if (i + len > s.size()) return 1;
    for (std::size_t k = 1; k < len; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    return len;
}

// TRANSLATE's table for one pair of arguments: each character of `from`
// becomes the character at the same place of `to`, or goes when `to` is
// shorter; the first occurrence of a character in `from` counts. One- and
// two-byte characters (all of Latin, accents included) are looked up in a
// flat table, longer ones in a map.
class TranslateTable {
public:
    // Both are negative because any slot of 0 or more is an index into into_.
    static constexpr int kKeep = -1, kDrop = -2;

    TranslateTable(std::string f, std::string t) : from_(std::move(f)), to_(std::move(t)) {
        // Characters that `from` doesn't mention must come through unchanged, so each slot starts
        // as kKeep.
        flat_.fill(kKeep);
        std::vector<std::pair<std::size_t, std::size_t>> targets;  // offset, length in `to`
        for (std::size_t i = 0; i < to_.size(); i += targets.back().second) targets.emplace_back(i, charLength(to_, i));
        std::size_t place = 0;
        for (std::size_t i = 0, len = 0; i < from_.size(); i += len, ++place) {
            const auto lead = static_cast<unsigned char>(from_[i]);
            starts_[lead] = true;
            if ((lead & 0xC0) == 0x80) exact_ = true;  // a stray continuation byte: look at every character
            int& known = entry(from_, i, len);
            // A repeated character keeps its first meaning but still uses up a place. For from
            // 'aab' and to 'xyz', a becomes x, the second a is passed over, and b at place 2
            // becomes z.
            if (known != kKeep) continue;
            if (place < targets.size()) {
                // `known` refers into flat_ or other_, so growing into_ here leaves it usable.
                known = static_cast<int>(into_.size());
                into_.push_back(to_.substr(targets[place].first, targets[place].second));
            } else {
                known = kDrop;
            }
        }
    }
    // Lets a kept table be used again only for the arguments it was built from. Comparing both
    // texts is needed because constants aren't guaranteed.
    bool sameArguments(std::string_view f, std::string_view t) const { return from_ == f && to_ == t; }
    // The slot of the character at s[i] (kKeep, kDrop or a target); len
    // becomes its length.
    int slot(std::string_view s, std::size_t i, std::size_t& len) const {
        const int f = flatIndex(s, i, len);
        if (f >= 0) return flat_[static_cast<std::size_t>(f)];
        // Reached for characters of three or four bytes and for single bytes that are not valid
        // UTF-8. A character the map lacks is kept, and the lookup adds no entry.
        const auto it = other_.find(key(s, i, len));
        return it == other_.end() ? kKeep : it->second;
    }
    const std::string& target(int slot) const { return into_[static_cast<std::size_t>(slot)]; }
    // The first character at or after s[i] (i at a character's start) that
    // may change: bytes that start no character of `from` are passed over.
    // A continuation byte never starts one, so the result is a character's
    // start too.
    std::size_t skip(std::string_view s, std::size_t i) const {
        if (exact_) return i;
        while (i < s.size() && !starts_[static_cast<unsigned char>(s[i])]) ++i;
        return i;
    }

private:
    // Position in flat_, or -1 when the character belongs in other_; len is set in both cases. For
    // valid two-byte characters the position equals the code point: C3 83 gives 128 + 1 * 64 + 3 =
    // 195. The highest, DF BF, gives 2047, the last element.
    static int flatIndex(std::string_view s, std::size_t i, std::size_t& len) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            len = 1;
            return b;
        }
        len = charLength(s, i);
        if (len != 2) return -1;
        return static_cast<int>(128 + (b - 0xC2u) * 64 + (static_cast<unsigned char>(s[i + 1]) & 0x3Fu));
    }
    // Packs the one to four bytes of a character into a number. Keys of different lengths can't
    // meet: a lone invalid byte stays below 256, while a longer character has its high lead byte
    // in front.
    static std::uint32_t key(std::string_view s, std::size_t i, std::size_t len) {
        std::uint32_t k = 0;
        for (std::size_t j = 0; j < len; ++j) k = (k << 8) | static_cast<unsigned char>(s[i + j]);
        return k;
    }
    // The writing counterpart of slot(), used only while the table is being built: it adds a kKeep
    // entry to the map when the character is new.
    int& entry(std::string_view s, std::size_t i, std::size_t& len) {
        const int f = flatIndex(s, i, len);
        if (f >= 0) return flat_[static_cast<std::size_t>(f)];
        return other_.try_emplace(key(s, i, len), kKeep).first->second;
    }

    std::string from_, to_;
    std::array<int, 128 + 30 * 64> flat_;  // ASCII, then the two-byte characters (lead bytes C2..DF)
    std::array<bool, 256> starts_{};        // first bytes of the characters of `from`
    bool exact_ = false;
    std::unordered_map<std::uint32_t, int> other_;
    std::vector<std::string> into_;
};

// The destructor handed to SQLite along with a table, which arrives as an untyped pointer.
void deleteTranslateTable(void* p) { delete static_cast<TranslateTable*>(p); }

// Borrows the bytes SQLite holds for the value and copies nothing, so the view must not outlive
// the function call it is used in.
std::string_view textOf(sqlite3_value* v) {
    return {reinterpret_cast<const char*>(sqlite3_value_text(v)), static_cast<std::size_t>(sqlite3_value_bytes(v))};
}

void fnTranslate(sqlite3_context* ctx, int, sqlite3_value** argv) {
    for (int i = 0; i < 3; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    // The table is built once per statement when `from` and `to` are
    // constants, as they are in a lookup's accent fold.
    const std::string_view from = textOf(argv[1]), to = textOf(argv[2]);
    // SQLite hangs the kept table on argument 1, but the table depends on argument 2 as well. That
    // is why both texts are compared before it is used again; otherwise a new one is built for
    // this row.
    auto* table = static_cast<TranslateTable*>(sqlite3_get_auxdata(ctx, 1));
    std::unique_ptr<TranslateTable> built;
    if (!table || !table->sameArguments(from, to)) {
        built = std::make_unique<TranslateTable>(std::string(from), std::string(to));
        table = built.get();
    }
    const bool isText = sqlite3_value_type(argv[0]) == SQLITE_TEXT;
    // Owns the text of a number or other non-text value for as long as s looks at it; it has to
    // stay declared ahead of the view.
    const std::string converted = isText ? std::string() : valueText(ctx, argv[0]);
    const std::string_view s = isText ? textOf(argv[0]) : std::string_view(converted);
    std::size_t len = 0;
    std::size_t first = table->skip(s, 0);  // the first character that changes
    while (first < s.size() && table->slot(s, first, len) == TranslateTable::kKeep) first = table->skip(s, first + len);
    // Nothing changes, so the value itself is returned and no output buffer is needed. This is the
    // common path for text without any character of `from`.
    if (first == s.size()) {
        if (isText) sqlite3_result_value(ctx, argv[0]);
        else resultText(ctx, converted);
    } else {
        // Written straight into the result's buffer: a target is at most
        // four bytes for a character of at least one.
        char* out = static_cast<char*>(sqlite3_malloc64(s.size() * 4));
        if (!out) return sqlite3_result_error_nomem(ctx);
        std::memcpy(out, s.data(), first);
        std::size_t n = first;
        for (std::size_t i = first; i < s.size(); i += len) {
            // Unaffected runs are copied in one block and only candidate characters are looked up.
            // With from 'ÁÃ' and to 'AA', 'MÃE' copies M, writes A for the two-byte Ã, then copies
            // E.
            const std::size_t next = table->skip(s, i);  // what lies before stays as it is
            std::memcpy(out + n, s.data() + i, next - i);
            n += next - i;
            if (next == s.size()) break;
            i = next;
            const int slot = table->slot(s, i, len);
            // Writes nothing, while the loop step still moves i past the dropped character by len.
            if (slot == TranslateTable::kDrop) continue;
            const std::string_view piece = slot == TranslateTable::kKeep ? s.substr(i, len) : std::string_view(table->target(slot));
            std::memcpy(out + n, piece.data(), piece.size());
            n += piece.size();
        }
        if (n == 0) {
            sqlite3_free(out);
            sqlite3_result_null(ctx);  // the empty string is null
        } else {
            // Ownership of the buffer passes to SQLite, which releases it with sqlite3_free; it
            // must not be touched after this call.
            sqlite3_result_text64(ctx, out, n, sqlite3_free, SQLITE_UTF8);
        }
    }
    // Must come last: SQLite takes ownership and may delete the table during this very call, so it
    // can't be used afterwards. On the earlier return for lack of memory, the unique_ptr frees it
    // instead.
    if (built) sqlite3_set_auxdata(ctx, 1, built.release(), deleteTranslateTable);
}

void fnReplace(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const std::string s = valueText(ctx, argv[0]);
    const std::string from = valueText(ctx, argv[1]);
    const std::string to = argc > 2 ? valueText(ctx, argv[2]) : std::string();
    // An empty or null search text matches nothing and returns the input. Searching for it would
    // find a match at each position without moving forward, and the loop would never end.
    if (from.empty()) return resultText(ctx, s);
    std::string out;
    std::size_t i = 0;
    for (;;) {
        const std::size_t j = s.find(from, i);
        if (j == std::string::npos) break;
        out.append(s, i, j - i);
        out += to;
        // The search goes on behind the matched text in the input, so inserted text is not
        // searched again: replacing 'a' by 'aa' in 'a' gives 'aa' and stops.
        i = j + from.size();
    }
    out.append(s, i, std::string::npos);
    resultText(ctx, out);
}

// Widths count characters, not bytes, so accented text lines up with plain text. Any null argument
// makes the result null.
void pad(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool left) {
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    bool failed = false;
    auto n = numArg(ctx, argv[1], failed);
    if (failed) return;
    const long long width = wholeNumber(n->asDouble());
    // A width below 1 leaves no text, which is null; the upper bound limits how much a single call
    // can build.
    if (width < 1 || width > 32767) return sqlite3_result_null(ctx);
    const std::string s = valueText(ctx, argv[0]);
    const std::string fill = argc > 2 ? valueText(ctx, argv[2]) : std::string(" ");
    const std::size_t have = utf8Length(s);
    // Text that is already wide enough is cut to the width, keeping its first characters for left
    // and right padding alike: 'abcdef' at width 4 gives 'abcd'.
    if (have >= static_cast<std::size_t>(width)) return resultText(ctx, s.substr(0, utf8Offset(s, static_cast<std::size_t>(width))));
    std::string padding;
    const std::size_t need = static_cast<std::size_t>(width) - have;
    const std::size_t fillLen = utf8Length(fill);
    for (std::size_t k = 0; k < need; ++k) {
        const std::size_t c = k % fillLen;
        const std::size_t b = utf8Offset(fill, c);
        padding += fill.substr(b, utf8Offset(fill, c + 1) - b);
    }
    resultText(ctx, left ? padding + s : s + padding);
}
void fnLpad(sqlite3_context* ctx, int argc, sqlite3_value** argv) { pad(ctx, argc, argv, true); }
void fnRpad(sqlite3_context* ctx, int argc, sqlite3_value** argv) { pad(ctx, argc, argv, false); }

void fnAddMonths(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    auto d = dateArg(argv[0]);
    if (!d) return sqlite3_result_error(ctx, "ORA-00932: inconsistent datatypes: expected DATE", -1);
    bool failed = false;
    auto n = numArg(ctx, argv[1], failed);
    if (failed) return;
    // The last day of a month stays the last day: 2023-02-28 plus one month is 2023-03-31. Other
    // days keep their number unless the target month is shorter.
    const bool lastDay = d->d == daysInMonth(d->y, d->mo);
    const long long add = std::clamp(wholeNumber(n->asDouble()), -200000LL, 200000LL);
    // Counts months from year 0 with January as 0, so division and remainder give year and month.
    // For 2024-01-31 plus 1 this is 24289, that is year 2024 and remainder 1, February, and the
    // day becomes 29.
    long long months = static_cast<long long>(d->y) * 12 + (d->mo - 1) + add;
    Stamp s = *d;
    s.y = static_cast<int>(months / 12);
    s.mo = static_cast<int>(months % 12) + 1;
    // Has to come before daysInMonth is called: a negative month count gives a negative remainder
    // and so an impossible month, but its year is below 1 and is caught here.
    if (s.y < 1 || s.y > 9999) return sqlite3_result_error(ctx, "ORA-01841: (full) year must be between -4713 and +9999, and not be 0", -1);
    s.d = lastDay ? daysInMonth(s.y, s.mo) : std::min(d->d, daysInMonth(s.y, s.mo));
    resultText(ctx, s.text());
}

// --------------------------------------------------------- TO_DATE/CHAR ---

// Date format models: DD MM YYYY YY RRRR RR HH24 HH MI SS and literal
// punctuation; FM is accepted and ignored.
struct DateElem {
    const char* name;
    int width;
};
// Searched from the front, first match wins, so a longer name must stand before its own beginning:
// with YY ahead of YYYY, a four-digit year would be read as two short ones. FM has width 0 and
// consumes no text.
const DateElem kDateElems[] = {{"YYYY", 4}, {"RRRR", 4}, {"HH24", 2}, {"HH12", 2}, {"DD", 2}, {"MM", 2},
                               {"YY", 2},   {"RR", 2},   {"HH", 2},   {"MI", 2},   {"SS", 2}, {"FM", 0}};

// Walks model and text side by side, with fi in the model and ti in the text. On false, err holds
// the message and s may be partly filled, so callers must use s only on success.
bool parseWithFormat(std::string_view text, std::string_view fmt, Stamp& s, const char*& err) {
    std::string f = upperUtf8(fmt);
    std::size_t ti = 0;
    s = Stamp{};
    s.y = 0;
    bool haveYear = false;
    // The default for a text that doesn't fit the model; each more precise failure replaces it
    // before returning. fnToDate relies on telling this message from the others.
    err = "ORA-01861: literal does not match format string";
    for (std::size_t fi = 0; fi < f.size();) {
        const DateElem* el = nullptr;
        for (const auto& e : kDateElems)
            if (f.compare(fi, std::strlen(e.name), e.name) == 0) { el = &e; break; }
        if (!el) {
            if (f[fi] == '"') {
                const std::size_t close = f.find('"', fi + 1);
                if (close == std::string::npos) { err = "ORA-01821: date format not recognized"; return false; }
                // Quoted text is taken from the model as written, not from its upper-cased copy,
                // because it must match the input exactly, case included.
                const std::string_view lit = std::string_view(fmt).substr(fi + 1, close - fi - 1);
                if (text.substr(ti, lit.size()) != lit) return false;
                ti += lit.size();
                fi = close + 1;
                continue;
            }
            if (std::isalnum(static_cast<unsigned char>(f[fi]))) { err = "ORA-01821: date format not recognized"; return false; }
            // Punctuation in the model matches any punctuation or blank.
            if (ti < text.size() && !std::isalnum(static_cast<unsigned char>(text[ti]))) ++ti;
            else if (ti < text.size()) return false;
            ++fi;
            continue;
        }
        fi += std::strlen(el->name);
        if (el->width == 0) continue;
        // Up to `width` digits (fewer when a separator follows).
        int v = 0, n = 0;
        const int maxDigits = el->width;
        // The width is an upper limit, so '5/3/2024' fits DD/MM/YYYY, and '05032024' fits DDMMYYYY
        // because each element stops when its width is used up.
        while (ti < text.size() && n < maxDigits && std::isdigit(static_cast<unsigned char>(text[ti]))) {
            v = v * 10 + (text[ti] - '0');
            ++ti;
            ++n;
        }
        if (n == 0) return false;
        std::string_view name = el->name;
        if (name == "YYYY" || name == "RRRR") { s.y = v; haveYear = true; }
        else if (name == "YY" || name == "RR") { s.y = n <= 2 ? (v < 50 ? 2000 + v : 1900 + v) : v; haveYear = true; }
        else if (name == "DD") s.d = v;
        else if (name == "MM") s.mo = v;
        else if (name == "HH24") s.h = v;
        else if (name == "HH" || name == "HH12") s.h = v % 12;
        else if (name == "MI") s.mi = v;
        else if (name == "SS") s.s = v;
    }
    while (ti < text.size() && text[ti] == ' ') ++ti;
    // Apart from trailing blanks, the whole text must be used up; a date with a time behind it
    // does not fit a model for the date alone.
    if (ti != text.size()) return false;
    if (!haveYear) {
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        s.y = tm.tm_year + 1900;
    }
    // The month is checked before the day, since daysInMonth needs a valid month.
    if (s.mo < 1 || s.mo > 12) { err = "ORA-01843: not a valid month"; return false; }
    // With a year below 1 the day is measured against 2000, a leap year, so 29 February passes
    // here and the year test further down gives the error.
    if (s.d < 1 || s.d > daysInMonth(s.y < 1 ? 2000 : s.y, s.mo)) { err = "ORA-01847: day of month must be between 1 and last day of month"; return false; }
    if (s.h > 23) { err = "ORA-01850: hour must be between 0 and 23"; return false; }
    if (s.mi > 59) { err = "ORA-01851: minutes must be between 0 and 59"; return false; }
    if (s.s > 59) { err = "ORA-01852: seconds must be between 0 and 59"; return false; }
    if (s.y < 1 || s.y > 9999) { err = "ORA-01841: (full) year must be between -4713 and +9999, and not be 0"; return false; }
    return true;
}

void fnToDate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT)
        return sqlite3_result_error(ctx, "ORA-00932: inconsistent datatypes: expected DATE got NUMBER", -1);
    const std::string text = valueText(ctx, argv[0]);
    // Text already in storage form is returned as it stands, so converting a date a second time
    // changes nothing.
    if (argc == 1 && parseStorage(text.data(), static_cast<int>(text.size()))) return resultText(ctx, text);
    Stamp s;
    const char* err = nullptr;
    if (argc > 1) {
        if (sqlite3_value_type(argv[1]) == SQLITE_NULL) return sqlite3_result_null(ctx);
        if (!parseWithFormat(text, valueText(ctx, argv[1]), s, err)) return sqlite3_result_error(ctx, err, -1);
        return resultText(ctx, s.text());
    }
    // Without a model: the session's date form (DD/MM/YYYY with an optional
    // time) or the storage form's date alone.
    const char* models[] = {"DD/MM/YYYY HH24:MI:SS", "DD/MM/YYYY HH24:MI", "DD/MM/YYYY", "YYYY-MM-DD"};
    // A dash in the fifth place, as in '2024-03-15', selects the year-first model alone; other
    // text tries the three day-first models, longest first.
    const bool iso = text.size() >= 5 && text[4] == '-';
    for (const char* m : models) {
        if (iso != (m[0] == 'Y')) continue;
        const char* e = nullptr;
        if (parseWithFormat(text, m, s, e)) return resultText(ctx, s.text());
        // A precise message outranks the general mismatch. '32/01/2024' fails the two models with
        // a time for lack of one, then the date-only model reports the day out of range, and that
        // is the message the caller sees.
        if (!err || std::strcmp(e, "ORA-01861: literal does not match format string") != 0) err = e;
    }
    sqlite3_result_error(ctx, err ? err : "ORA-01861: literal does not match format string", -1);
}

// A text literal compared with a value: read as a number against a number
// and as a date against a date, else left as it is.
void fnLit(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const int lt = sqlite3_value_type(argv[1]);
    if (lt != SQLITE_TEXT) return sqlite3_result_value(ctx, argv[1]);
    const int vt = sqlite3_value_type(argv[0]);
    // argv + 1 makes the literal the first argument of fnToNumber. A literal that is no number
    // raises the error there instead of comparing as text.
    if (vt == SQLITE_INTEGER || vt == SQLITE_FLOAT) return fnToNumber(ctx, 1, argv + 1);
    if (vt == SQLITE_TEXT && dateArg(argv[0])) {
        const std::string text = valueText(ctx, argv[1]);
        // Stored dates compare as text, so the literal must have the same form: '2024-03-15
        // 00:00:00' passes as it is, and '15/03/2024' is turned into it by fnToDate.
        if (parseStorage(text.data(), static_cast<int>(text.size()))) return sqlite3_result_value(ctx, argv[1]);
        return fnToDate(ctx, 1, argv + 1);
    }
    sqlite3_result_value(ctx, argv[1]);
}

// The writing counterpart of parseWithFormat, using the same element table. ok becomes false for
// an unclosed quote or an unknown letter or digit in the model; the returned text is then empty
// and not meant for use.
std::string formatDate(const Stamp& s, std::string_view fmt, bool& ok) {
    const std::string f = upperUtf8(fmt);
    std::string out;
    ok = true;
    char buf[16];
    for (std::size_t fi = 0; fi < f.size();) {
        const DateElem* el = nullptr;
        for (const auto& e : kDateElems)
            if (f.compare(fi, std::strlen(e.name), e.name) == 0) { el = &e; break; }
        if (!el) {
            if (f[fi] == '"') {
                const std::size_t close = f.find('"', fi + 1);
                if (close == std::string::npos) { ok = false; return {}; }
                out.append(fmt.substr(fi + 1, close - fi - 1));
                fi = close + 1;
                continue;
            }
            if (std::isalnum(static_cast<unsigned char>(f[fi]))) { ok = false; return {}; }
            // Punctuation is copied from the model as written, while the upper-cased copy serves
            // only to recognise elements.
            out += fmt[fi++];
            continue;
        }
        const std::string_view name = el->name;
        fi += name.size();
        if (name == "YYYY" || name == "RRRR") std::snprintf(buf, sizeof buf, "%04d", s.y);
        else if (name == "YY" || name == "RR") std::snprintf(buf, sizeof buf, "%02d", s.y % 100);
        else if (name == "DD") std::snprintf(buf, sizeof buf, "%02d", s.d);
        else if (name == "MM") std::snprintf(buf, sizeof buf, "%02d", s.mo);
        else if (name == "HH24") std::snprintf(buf, sizeof buf, "%02d", s.h);
        else if (name == "HH" || name == "HH12") std::snprintf(buf, sizeof buf, "%02d", s.h % 12 == 0 ? 12 : s.h % 12);
        else if (name == "MI") std::snprintf(buf, sizeof buf, "%02d", s.mi);
        else if (name == "SS") std::snprintf(buf, sizeof buf, "%02d", s.s);
        else buf[0] = 0;
        out += buf;
    }
    return out;
}

// Number format models: 9 and 0 digits, . or D decimal, , or G group, FM.
// Positive values get a leading blank where the sign goes; too many digits
// fill the field with '#'.
std::optional<std::string> formatNumber(double v, std::string_view fmt, const SessionState& st) {
    std::string f = upperUtf8(fmt);
    bool fm = false;
    if (f.rfind("FM", 0) == 0) { fm = true; f.erase(0, 2); }
    // The limit on the model also bounds the decimals, so even the largest double, with 309 digits
    // before the point, fits buf below.
    if (f.empty() || f.size() > 60) return std::nullopt;
    std::size_t dec = f.find_first_of(".D");
    std::string intPart = f.substr(0, dec);
    std::string fracPart = dec == std::string::npos ? std::string() : f.substr(dec + 1);
    for (char c : intPart) if (c != '9' && c != '0' && c != ',' && c != 'G') return std::nullopt;
    for (char c : fracPart) if (c != '9' && c != '0') return std::nullopt;
    const int fracDigits = static_cast<int>(fracPart.size());
    int intDigits = 0;
    for (char c : intPart) if (c == '9' || c == '0') ++intDigits;
    const bool negative = v < 0;
    // Works on the absolute value; the sign is added at the end, once it is known where the digits
    // begin.
    const double r = decimalRound(std::fabs(v), fracDigits, false);
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", fracDigits, r);
    std::string digitsText = buf;
    std::string intDigitsText = digitsText.substr(0, digitsText.find('.'));
    std::string fracDigitsText = fracDigits ? digitsText.substr(digitsText.find('.') + 1) : std::string();
    // A zero before the decimal point counts as no digit, so 0.5 fits the model 'D99', which has
    // no integer place. The filling loop writes a 0 only where the model forces one.
    if (intDigitsText == "0") intDigitsText.clear();
    const std::size_t width = 1 + f.size();
    if (static_cast<int>(intDigitsText.size()) > intDigits) return std::string(width, '#');
    // Integer positions from the right; a 0 forces digits from there on.
    const std::size_t firstZero = intPart.find('0');
    std::string out;
    int di = static_cast<int>(intDigitsText.size()) - 1;
    int posFromRight = 0;
    bool printedAll = false;
    for (int i = static_cast<int>(intPart.size()) - 1; i >= 0; --i) {
        const char c = intPart[static_cast<std::size_t>(i)];
        if (c == ',' || c == 'G') {
            // A separator is printed only between digits, whether still to come or forced. With
            // the model 9G999, 12 leaves the separator blank; with 0G000 and a group point it
            // gives 0.012.
            const bool more = di >= 0 || (firstZero != std::string::npos && static_cast<std::size_t>(i) > firstZero);
            out.insert(out.begin(), more ? (c == 'G' ? st.groupChar : ',') : ' ');
            continue;
        }
        const bool forced = firstZero != std::string::npos && static_cast<std::size_t>(i) >= firstZero;
        if (di >= 0) out.insert(out.begin(), intDigitsText[static_cast<std::size_t>(di--)]);
        else if (forced) out.insert(out.begin(), '0');
        else out.insert(out.begin(), ' ');
        ++posFromRight;
    }
    (void)printedAll;
    (void)posFromRight;
    // A zero integer part with no decimals shows one 0.
    if (intDigitsText.empty() && fracDigits == 0 && !intPart.empty() && out.back() == ' ') out.back() = '0';
    if (dec != std::string::npos) {
        out += f[dec] == 'D' ? st.decimalChar : '.';
        out += fracDigitsText;
    }
    // The sign sits just left of the first printed character.
    std::size_t firstPrinted = out.find_first_not_of(' ');
    if (firstPrinted == std::string::npos) firstPrinted = out.size();
    // With a group point and decimal comma, 1234.5 under 9G999D99 gives ' 1.234,50', where the
    // blank stands for the missing minus. A negative value that rounds to zero, such as -0.001
    // with two decimals, gets no minus.
    std::string result = std::string(firstPrinted, ' ') + (negative && r != 0 ? '-' : ' ') + out.substr(firstPrinted);
    if (fm) {
        const std::size_t b = result.find_first_not_of(' ');
        result = b == std::string::npos ? std::string() : result.substr(b);
        // Under FM, trailing zeros go only when the decimals are all 9s: 12.5 with FM999D99 gives
        // '12,5' for a decimal comma. A 0 in the decimals keeps them all.
        if (fracDigits && fracPart.find('0') == std::string::npos) {
            while (!result.empty() && result.back() == '0') result.pop_back();
        }
    }
    return result;
}

void fnToChar(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const SessionState& st = *stateOf(ctx);
    // Dates are tried first, because their text would fail as a number. Any other text given with
    // a model has to read as a number, or numArg sets the error.
    if (auto d = dateArg(argv[0])) {
        bool ok = true;
        const std::string fmt = argc > 1 ? valueText(ctx, argv[1]) : std::string("DD/MM/YYYY");
        const std::string out = formatDate(*d, fmt, ok);
        if (!ok) return sqlite3_result_error(ctx, "ORA-01821: date format not recognized", -1);
        return resultText(ctx, out);
    }
    if (argc == 1 || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        // A model that is given but null makes the result null, while leaving the model out
        // converts the value plainly.
        if (argc > 1) return sqlite3_result_null(ctx);
        return resultText(ctx, valueText(ctx, argv[0]));
    }
    bool failed = false;
    auto n = numArg(ctx, argv[0], failed);
    if (failed) return;
    auto out = formatNumber(n->asDouble(), valueText(ctx, argv[1]), st);
    if (!out) return sqlite3_result_error(ctx, "ORA-01481: invalid number format model", -1);
    resultText(ctx, *out);
}

}  // namespace

// Gives a stored date as a count of days with the time as the fraction: noon is 43200000 /
// 86400000 = 0.5. days is left untouched when the text is not a date.
bool storageDateDays(const char* text, int len, double& days) {
    // A quick way out for text that can't be a date, taken before the full parse looks at each
    // field.
    if (len != 19 || text[4] != '-') return false;
    const auto s = parseStorage(text, len);
    if (!s) return false;
    // As DateTime::fromCivil counts: whole days, then the time as milliseconds.
    const double ms = ((s->h * 60.0 + s->mi) * 60.0 + s->s) * 1000.0;
    days = static_cast<double>(daysFromCivil(s->y, static_cast<unsigned>(s->mo), static_cast<unsigned>(s->d)) + 25569) +
           ms / 86400000.0;
    return true;
}

// Fills fields in the order year, month, day, hour, minute, second, and only when the whole text
// is a valid date; otherwise the array keeps its contents.
bool parseStorageDate(const char* text, int len, int fields[6]) {
    if (len != 19 || text[4] != '-') return false;
    auto s = parseStorage(text, len);
    if (!s) return false;
    fields[0] = s->y;
    fields[1] = s->mo;
    fields[2] = s->d;
    fields[3] = s->h;
    fields[4] = s->mi;
    fields[5] = s->s;
    return true;
}

std::string numberText(double v, char decimalChar) {
    if (!std::isfinite(v)) return v > 0 ? "~" : "-~";
    // Whole values are written as integers, without a decimal part; below 1e15 the cast is exact.
    if (v == std::trunc(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    std::string s = buf;
    // An exponent is written out in full: 1e-7 first prints as 1e-07, then as 0.000000100000000,
    // and without its trailing zeros and leading zero it ends as .0000001.
    if (s.find('e') != std::string::npos) {
        std::snprintf(buf, sizeof buf, "%.15f", v);
        s = buf;
        if (s.find('.') != std::string::npos) {
            while (!s.empty() && s.back() == '0') s.pop_back();
            if (!s.empty() && s.back() == '.') s.pop_back();
        }
    }
    // The server writes no zero before the decimal point: .5 and -.5
    if (s.rfind("0.", 0) == 0) s.erase(0, 1);
    else if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
    // Comes last, because the steps above look for a point. With a decimal comma, 0.5 goes from
    // '0.5' to '.5' and then to ',5'.
    for (char& c : s)
        if (c == '.') c = decimalChar;
    return s;
}

// Returns an SQLite result code. SQLite gets the bare state pointer and no destructor for it, so
// the caller keeps ownership and the state must live as long as the functions can be called.
int registerOraFunctions(sqlite3* db, SessionState* state) {
    struct Def {
        const char* name;
        int argc;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
        bool deterministic;
    };
    // A function with an optional argument is listed once for each count it accepts, so SQLite
    // refuses other counts before the code runs; -1 means any number. The setting functions aren't
    // marked deterministic, because they change the state and SQLite must not treat repeated calls
    // as one.
    const Def defs[] = {
        {"ora_user", 0, fnUser, true},
        {"ora_sysdate", 0, fnSysdate, true},  // one value per statement, as the server's
        {"ORA_CLOCK_OFFSET", 1, fnClockOffset, false},
        {"ORA_NLS_NUMERIC_CHARACTERS", 1, fnNlsNumeric, false},
        {"ORA_NLS_SORT", 1, fnNlsSort, false},
        {"ORA_NLS_LANGUAGE", 1, fnNlsLanguage, false},
        {"ora_to_number", 1, fnToNumber, true},
        {"ora_sum1", 1, fnSumOfOne, true},
        {"ora_char", 1, fnChar, true},
        {"ora_concat", -1, fnConcat, true},
        {"upper", 1, fnUpper, true},
        {"lower", 1, fnLower, true},
        {"ora_substr", 2, fnSubstr, true},
        {"ora_substr", 3, fnSubstr, true},
        {"ora_div", 2, fnDiv, true},
        {"ora_mul", 2, fnMul, true},
        {"ora_add", 2, fnAdd, true},
        {"ora_sub", 2, fnSub, true},
        {"ora_mod", 2, fnMod, true},
        {"ora_trunc", 1, fnTrunc, true},
        {"ora_trunc", 2, fnTrunc, true},
        {"ora_round", 1, fnRound, true},
        {"ora_round", 2, fnRound, true},
        {"ora_replace", 2, fnReplace, true},
        {"ora_replace", 3, fnReplace, true},
        {"ora_translate", 3, fnTranslate, true},
        {"ora_lpad", 2, fnLpad, true},
        {"ora_lpad", 3, fnLpad, true},
        {"ora_rpad", 2, fnRpad, true},
        {"ora_rpad", 3, fnRpad, true},
        {"ora_add_months", 2, fnAddMonths, true},
        {"ora_to_date", 1, fnToDate, true},
        {"ora_to_date", 2, fnToDate, true},
        {"ora_to_char", 1, fnToChar, true},
        {"ora_lit", 2, fnLit, true},
        {"ora_to_char", 2, fnToChar, true},
    };
    for (const Def& d : defs) {
        const int flags = SQLITE_UTF8 | (d.deterministic ? SQLITE_DETERMINISTIC : 0);
        const int rc = sqlite3_create_function_v2(db, d.name, d.argc, flags, state, d.fn, nullptr, nullptr, nullptr);
        // Stops at the first failure and passes its code on; functions registered before it stay
        // in place.
        if (rc != SQLITE_OK) return rc;
    }
    // Receives the same state as the functions, which is how ORA_NLS_SORT reaches the comparisons.
    return sqlite3_create_collation_v2(db, kSortCollation, SQLITE_UTF8, state, compareForSort, nullptr);
}

}  // namespace db::sqlite
