#include "db/sqlite/LinguisticSort.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "db/sqlite/UnicodeCase.h"

namespace db::sqlite {

namespace {

// What one character weighs at each level. The primary weight is its class
// (blank, punctuation, digit, letter) in the top byte and its base letter or
// code point below, so that the classes sort in that order.
struct Weights {
    std::uint32_t primary = 0;
    std::uint8_t accent = 0;  // 0 = none
    std::uint8_t upper = 0;   // 1 = an upper-case letter
};

enum Class : std::uint32_t { Blank = 0, Punctuation = 1, Digit = 2, Letter = 3 };

constexpr std::uint32_t weight(Class c, std::uint32_t value) { return (static_cast<std::uint32_t>(c) << 24) | value; }

constexpr std::uint32_t asciiPrimary(unsigned char c) {
    if (c <= 0x20 || c == 0x7F) return weight(Blank, c);
    if (c >= '0' && c <= '9') return weight(Digit, c);
    if (c >= 'A' && c <= 'Z') return weight(Letter, c);
    if (c >= 'a' && c <= 'z') return weight(Letter, c - 32u);
    return weight(Punctuation, c);
}

constexpr std::array<std::uint32_t, 128> kAscii = [] {
    std::array<std::uint32_t, 128> t{};
    for (unsigned c = 0; c < 128; ++c) t[c] = asciiPrimary(static_cast<unsigned char>(c));
    return t;
}();

// Accents, in the order a dictionary lists the same letter: none, acute,
// grave, circumflex, ring, diaeresis, tilde, cedilla; then letters that are a
// base letter only loosely (Æ, Ð, Ø, Þ, ß) and the rest of Latin Extended-A.
enum Accent : std::uint8_t { None = 0, Acute, Grave, Circumflex, Ring, Diaeresis, Tilde, Cedilla, Ligature, Eth, Stroke, Thorn, SharpS };

// U+00C0..U+00FF: base letter ('*' for the two signs × and ÷) and accent.
constexpr char kLatin1Base[] = "AAAAAAACEEEEIIIIDNOOOOO*OUUUUYTS"
                               "AAAAAAACEEEEIIIIDNOOOOO*OUUUUYTY";
constexpr Accent kLatin1Accent[32] = {Grave,  Acute,     Circumflex, Tilde,     Diaeresis, Ring,  Ligature, Cedilla,
                                      Grave,  Acute,     Circumflex, Diaeresis, Grave,     Acute, Circumflex, Diaeresis,
                                      Eth,    Tilde,     Grave,      Acute,     Circumflex, Tilde, Diaeresis, None,
                                      Stroke, Grave,     Acute,      Circumflex, Diaeresis, Acute, Thorn,    SharpS};

// U+0100..U+017F: the base letter of each code point.
constexpr char kLatinExtABase[] =
    "AAAAAACCCCCCCCDDDDEEEEEEEEEEGGGGGGGGHHHHIIIIIIIIIIIIJJKKKLLLLLLLLLLNNNNNNNNNOOOOOOOORRRRRRSSSSSSSSTTTTTTUUUUUUUUUUUUWWYYYZZZZZZS";
static_assert(sizeof(kLatin1Base) == 65 && sizeof(kLatinExtABase) == 129);

constexpr std::uint8_t kFirstExtAAccent = 16;

Weights weightsOf(char32_t c) {
    Weights w;
    if (c < 0x80) {
        w.primary = kAscii[c];
        w.upper = c >= 'A' && c <= 'Z';
        return w;
    }
    if (c <= 0xA0) {  // C1 controls and the no-break space
        w.primary = weight(Blank, c);
        return w;
    }
    if (c < 0xC0) {
        w.primary = weight(Punctuation, c);
        return w;
    }
    if (c <= 0xFF) {
        const char base = kLatin1Base[c - 0xC0];
        if (base == '*') {
            w.primary = weight(Punctuation, c);
            return w;
        }
        w.primary = weight(Letter, static_cast<unsigned char>(base));
        w.accent = c == 0xFF ? Diaeresis : kLatin1Accent[(c - 0xC0) & 0x1F];
        w.upper = c < 0xDF;
        return w;
    }
    if (c <= 0x17F) {
        w.primary = weight(Letter, static_cast<unsigned char>(kLatinExtABase[c - 0x100]));
        const char32_t lower = lowerCodePoint(c);
        w.upper = lower != c;
        // Ÿ is ÿ in upper case, which lives in Latin-1.
        w.accent = c == 0x178 ? std::uint8_t{Diaeresis} : static_cast<std::uint8_t>(kFirstExtAAccent + (lower - 0x100) / 2);
        return w;
    }
    if ((c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000) {
        w.primary = weight(Blank, c);
        return w;
    }
    if ((c >= 0x200B && c <= 0x2BFF) || (c >= 0x3001 && c <= 0x303F)) {
        w.primary = weight(Punctuation, c);
        return w;
    }
    // Other scripts after the Latin letters, case folded as UPPER folds them.
    const char32_t upper = upperCodePoint(c);
    w.primary = weight(Letter, 0x10000 + upper);
    w.upper = upper == c && lowerCodePoint(c) != c;
    return w;
}

bool continuation(std::string_view s, std::size_t i) {
    return i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80;
}

// The character at s[i] (advancing i). A byte that starts no valid sequence
// is a character of its own, so every byte that is not a continuation byte
// starts a character.
char32_t decode(std::string_view s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        ++i;
        return b;
    }
    const std::size_t len = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (len && i + len <= s.size()) {
        char32_t c = len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        std::size_t k = 1;
        for (; k < len && continuation(s, i + k); ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        if (k == len) {
            i += len;
            return c;
        }
    }
    ++i;
    return 0x200000 + b;  // beyond every code point, after all letters
}

Weights next(std::string_view s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {  // the common case, without decoding
        ++i;
        return Weights{kAscii[b], 0, static_cast<std::uint8_t>(b >= 'A' && b <= 'Z')};
    }
    const char32_t c = decode(s, i);
    if (c >= 0x200000) return Weights{weight(Letter, c), 0, 0};
    return weightsOf(c);
}

}  // namespace

int compareLinguistic(std::string_view a, std::string_view b) {
    // A common beginning weighs the same at every level, so the comparison
    // starts at the character where the texts first differ. Sorting names
    // and dates, that character usually decides at once.
    std::size_t i = 0;
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::uint64_t x, y; i + 8 <= n; i += 8) {  // eight bytes at a time
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y) break;
    }
    while (i < n && a[i] == b[i]) ++i;
    if (i == a.size() && i == b.size()) return 0;
    if (i < n) {
        // Two ASCII characters (each starts a character) of different
        // weights decide at once.
        const auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
        if (ca < 0x80 && cb < 0x80 && kAscii[ca] != kAscii[cb]) return kAscii[ca] < kAscii[cb] ? -1 : 1;
    }
    const int binary = i == a.size()   ? -1
                       : i == b.size() ? 1
                       : static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1
                                                                                            : 1;
    while (i > 0 && (continuation(a, i) || continuation(b, i))) --i;

    std::size_t ia = i, ib = i;
    for (;;) {
        const bool endA = ia >= a.size(), endB = ib >= b.size();
        if (endA || endB) {
            if (endA && endB) break;
            return endA ? -1 : 1;
        }
        const Weights wa = next(a, ia), wb = next(b, ib);
        if (wa.primary != wb.primary) return wa.primary < wb.primary ? -1 : 1;
    }
    // Equal letters: as many characters on both sides from here on.
    for (int level = 2; level <= 3; ++level) {
        ia = ib = i;
        while (ia < a.size() && ib < b.size()) {
            const Weights wa = next(a, ia), wb = next(b, ib);
            const int x = level == 2 ? wa.accent : wa.upper;
            const int y = level == 2 ? wb.accent : wb.upper;
            if (x != y) return x < y ? -1 : 1;
        }
    }
    return binary;
}

}  // namespace db::sqlite
