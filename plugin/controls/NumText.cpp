#include "plugin/controls/NumText.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "db/Format.h"

namespace numtext {

Separators librarySeparators() {
    const auto& fs = db::formatSettings();
    return {fs.decimalSeparator, fs.thousandSeparator};
}

namespace {

constexpr int maxDigits = 18;

// The number as decimal digits rounded at `decimals` places: integer digits
// (at least "0") and exactly `decimals` fraction digits.
struct Decimal {
    bool negative = false;
    std::string integer;
    std::string fraction;
};

Decimal toDecimal(long double value, int decimals) {
    Decimal d;
    if (!std::isfinite(value)) value = std::isnan(value) ? 0.0L : (value < 0 ? -LDBL_MAX : LDBL_MAX);
    d.negative = std::signbit(value);
    value = std::fabs(value);

    // 18 significant digits first, as the number's own precision, then the
    // decimal rounding: 1.005 shows as 1,01 and not as its binary neighbour.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*Le", maxDigits - 1, value);
    std::string digits;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;

    // digits = d0 d1 ... d17, value = 0.d0d1... * 10^(exponent + 1)
    const int pointAt = exponent + 1;  // digits before the decimal point
    std::string all;                   // integer digits followed by the fraction
    int intCount;
    if (pointAt <= 0) {
        all = std::string(static_cast<std::size_t>(-pointAt), '0') + digits;
        intCount = 0;
    } else {
        all = digits;
        if (static_cast<int>(all.size()) < pointAt) all.append(static_cast<std::size_t>(pointAt) - all.size(), '0');
        intCount = pointAt;
    }
    const int keep = intCount + decimals;
    if (static_cast<int>(all.size()) < keep) all.append(static_cast<std::size_t>(keep) - all.size(), '0');
    const bool roundUp = static_cast<int>(all.size()) > keep && all[static_cast<std::size_t>(keep)] >= '5';
    all.resize(static_cast<std::size_t>(keep));
    if (roundUp) {
        int i = keep - 1;
        for (; i >= 0; --i) {
            if (all[static_cast<std::size_t>(i)] == '9') {
                all[static_cast<std::size_t>(i)] = '0';
            } else {
                ++all[static_cast<std::size_t>(i)];
                break;
            }
        }
        if (i < 0) {
            all.insert(all.begin(), '1');
            ++intCount;
        }
    }
    d.integer = all.substr(0, static_cast<std::size_t>(intCount));
    d.fraction = all.substr(static_cast<std::size_t>(intCount));
    const auto nz = d.integer.find_first_not_of('0');
    d.integer = nz == std::string::npos ? "0" : d.integer.substr(nz);
    // Negative zero (and anything that rounds to zero) shows as plain zero.
    if (d.integer == "0" && d.fraction.find_first_not_of('0') == std::string::npos) d.negative = false;
    return d;
}

std::string compose(const Decimal& d, bool grouping, Separators s) {
    std::string out;
    if (d.negative) out += '-';
    if (grouping) {
        const std::size_t n = d.integer.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0 && (n - i) % 3 == 0) out += s.thousand;
            out += d.integer[i];
        }
    } else {
        out += d.integer;
    }
    if (!d.fraction.empty()) {
        out += s.decimal;
        out += d.fraction;
    }
    return out;
}

int clampDecimals(int decimals) { return decimals < 0 ? 0 : (decimals > maxDigits ? maxDigits : decimals); }

}  // namespace

std::string fixedForm(long double value, int decimals, Separators s) {
    return compose(toDecimal(value, clampDecimals(decimals)), false, s);
}

std::string displayForm(long double value, int decimals, Separators s) {
    return compose(toDecimal(value, clampDecimals(decimals)), true, s);
}

long double parse(std::string_view text, Separators s, std::string_view name) {
    if (!name.empty() && text == name) return 0.0L;
    std::string digits = "0";
    bool separator = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            digits += c;
        } else if (c == s.decimal && !separator) {
            digits += '.';
            separator = true;
        }
    }
    long double v = std::strtold(digits.c_str(), nullptr);
    // Hundreds of pasted digits must not turn into infinity.
    if (!std::isfinite(v)) v = LDBL_MAX;
    if (digits != "0" && !text.empty() && text.front() == '-') v = -v;
    return v;
}

KeyResult keyPress(EditState& st, char16_t key, int decimals, Separators s, std::string_view name) {
    KeyResult r;
    const int len = static_cast<int>(st.text.size());
    st.selStart = st.selStart < 0 ? 0 : (st.selStart > len ? len : st.selStart);
    st.selLength = st.selLength < 0 ? 0 : (st.selLength > len - st.selStart ? len - st.selStart : st.selLength);
    const bool allSelected = st.selLength == len;
    const auto dec = static_cast<char16_t>(static_cast<unsigned char>(s.decimal));
    const long double value = parse(st.text, s, name);

    auto refuse = [&] {
        r.key = 0;
        r.beep = true;
        return r;
    };
    auto setText = [&](std::string text, int caret) {
        st.text = std::move(text);
        const int n = static_cast<int>(st.text.size());
        st.selStart = caret < 0 ? 0 : (caret > n ? n : caret);
        st.selLength = 0;
        r.changed = true;
    };

    // 1. Character check.
    if (key == u',' || key == u'.') key = dec;
    const bool digit = key >= u'0' && key <= u'9';
    const bool allowed = digit || key == dec || key == u'-' || key == 8 || key == 3 || key == 22 || key == 24;
    if (!allowed) return refuse();
    if (value < 0 && st.selStart == 0 && st.selLength == 0 && key != u'-') return refuse();
    if (key == dec && decimals == 0) return refuse();

    // 2. The minus key toggles the sign in front, wherever the caret is.
    if (key == u'-' && !allSelected) {
        const int caret = st.selStart;
        std::string text = st.text;
        if (value > 0)
            text.insert(text.begin(), '-');
        else if (value < 0)
            text.erase(text.begin());
        const int moved = static_cast<int>(text.size()) - len;
        if (moved != 0) setText(std::move(text), caret + moved);
        r.key = 0;
        return r;
    }

    // 3. The separator: jump behind an existing one, or cut the text so that
    //    at most `decimals` digits follow the new one.
    if (key == dec && !allSelected) {
        const auto at = st.text.find(s.decimal);
        if (at != std::string::npos) {
            setText(st.text, static_cast<int>(at) + 1);
            r.key = 0;
            return r;
        }
        if (st.selStart + decimals < len) setText(st.text.substr(0, static_cast<std::size_t>(st.selStart + decimals)), st.selStart);
    }

    // 4. A digit typed into a full decimal part takes the place of the last
    //    digit, or is refused at the end.
    if (digit && st.selLength == 0) {
        const auto at = st.text.find(s.decimal);
        if (at != std::string::npos) {
            const int p = static_cast<int>(at) + 1;  // 1-based position of the separator
            const int after = static_cast<int>(st.text.size()) - p;
            if (st.selStart >= p && after >= decimals) {
                if (st.selStart < static_cast<int>(st.text.size()))
                    setText(st.text.substr(0, st.text.size() - 1), st.selStart);
                else
                    return refuse();
            }
        }
    }
    r.key = key;
    return r;
}

}  // namespace numtext
