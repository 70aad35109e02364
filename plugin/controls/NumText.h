#pragma once
// The text rules of the numeric edit control, apart from any widget: the
// fixed and display forms of a number, reading a number out of any text, and
// the four steps a typed key goes through before the edit inserts it.
//
// Separators are passed in (the library's format settings), never taken from
// the machine's locale. Nothing here throws.
#include <string>
#include <string_view>

namespace numtext {

struct Separators {
    char decimal = ',';
    char thousand = '.';
};
// The library's current settings.
Separators librarySeparators();

// Fixed form: optional minus, integer digits, the decimal separator and
// exactly `decimals` digits (none and no separator for 0). 18 significant
// digits at most, rounded half away from zero. A value that rounds to zero
// shows no sign.
std::string fixedForm(long double value, int decimals, Separators s);
// Display form: the fixed form with thousands separators in the integer part.
std::string displayForm(long double value, int decimals, Separators s);

// The number in a text: its digits and its first decimal separator (every
// other character is skipped), negated when the text starts with a minus sign
// and holds any digit or separator. An empty text, a lone minus or a text
// equal to `name` (the control's own name) reads as 0.
long double parse(std::string_view text, Separators s, std::string_view name = {});

// The edit as the key steps see it. Positions are 0-based character indexes
// (the texts hold only single-byte characters; anything else is counted as
// it comes).
struct EditState {
    std::string text;
    int selStart = 0;   // the caret when nothing is selected
    int selLength = 0;
};

// Outcome of the key steps: the key left for the edit (0 = swallowed), whether
// to beep, and whether the steps changed the text or moved the caret (the
// state then holds the new text and caret, with nothing selected).
struct KeyResult {
    char16_t key = 0;
    bool beep = false;
    bool changed = false;
};

// Steps 1-4 for one typed character (13 Enter, 8 Backspace, 3/22/24 the
// clipboard keys). Step 4 (making room in a full decimal part) applies to
// digits only: Backspace and the clipboard keys keep their plain meaning.
KeyResult keyPress(EditState& state, char16_t key, int decimals, Separators s, std::string_view name = {});

}  // namespace numtext
