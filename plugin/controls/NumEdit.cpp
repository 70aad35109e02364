#include "plugin/controls/NumEdit.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionFrame>

#include "vcl/Application.h"

namespace talmo {

namespace {
numtext::Separators seps() { return numtext::librarySeparators(); }
}  // namespace

TNumEdit::TNumEdit(QWidget* parent, const std::string& name) : Widget(parent, name) {
    setFocusPolicy(Qt::StrongFocus);
    QLineEdit::setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QObject::connect(this, &QLineEdit::textChanged, this, [this] {
        vcl::dispatch([&] {
            if (onChange) onChange(this);
        });
    });
    // As a control loaded from a form: writing Decimals rewrites the empty
    // text, so the field starts as 0,00.
    setDecimals(FDecimals);
}

long double TNumEdit::value() const { return numtext::parse(text().toStdString(), seps(), name()); }

void TNumEdit::setValue(long double v) {
    setText(QString::fromStdString(numtext::fixedForm(v, FDecimals, seps())));
    selectAllIfFocused();
    update();
}

void TNumEdit::setDecimals(int decimals) {
    FDecimals = decimals < 0 ? 0 : decimals;
    setValue(value());
}

void TNumEdit::setAlignment(TAlignment a) {
    if (a == FAlignment) return;
    FAlignment = a;
    const Qt::Alignment h = a == taLeftJustify ? Qt::AlignLeft : a == taRightJustify ? Qt::AlignRight : Qt::AlignHCenter;
    QLineEdit::setAlignment(h | Qt::AlignVCenter);
    selectAllIfFocused();
}

void TNumEdit::setShowSeparator(bool on) {
    if (on == FShowSeparator) return;
    FShowSeparator = on;
    update();
}

std::string TNumEdit::displayText() const {
    const long double v = value();
    return FShowSeparator ? numtext::displayForm(v, FDecimals, seps()) : numtext::fixedForm(v, FDecimals, seps());
}

void TNumEdit::selectAllIfFocused() {
    if (hasFocus()) selectAll();
}

void TNumEdit::doEnter() {
    // Typed thousands separators and stray characters go; the raw number stays.
    setText(QString::fromStdString(numtext::fixedForm(value(), FDecimals, seps())));
    Control::doEnter();
    selectAll();
}

bool TNumEdit::rangeOk() const {
    if (FMinValue == 0 && FMaxValue == 0) return true;
    const long double v = value();
    return v <= FMaxValue && v >= FMinValue;
}

void TNumEdit::doExit() {
    if (rangeOk()) {
        update();
        Control::doExit();
        return;
    }
    if (onOutOfRange)
        onOutOfRange(this);
    else
        vcl::beep();
    selectAll();
    setFocus(Qt::OtherFocusReason);
}

namespace {

// The key steps count characters; the edit counts UTF-16 units. Pasted text
// may hold anything, so every unit becomes one character for the steps (a
// non-ASCII one a placeholder that no rule reads).
std::string unitsOf(const QString& text) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (QChar c : text) out += c.unicode() < 128 ? static_cast<char>(c.unicode()) : '\x7f';
    return out;
}

// The steps only put a minus sign in front, drop the first character or cut
// the text short; the same change is made to the edit's own text.
QString applyChange(const QString& before, const std::string& units, const std::string& after) {
    if (!after.empty() && after[0] == '-' && after.compare(1, std::string::npos, units) == 0)
        return QLatin1Char('-') + before;
    const auto n = static_cast<qsizetype>(after.size());
    if (units.compare(0, after.size(), after) == 0) return before.left(n);
    if (units.size() > after.size() && units.compare(1, after.size(), after) == 0) return before.mid(1, n);
    return QString::fromLatin1(after.data(), n);
}

}  // namespace

void TNumEdit::keyPress(char16_t& key) {
    Control::keyPress(key);  // OnKeyPress may swallow the key
    if (key == 0) return;
    const QString before = text();
    numtext::EditState st;
    st.text = unitsOf(before);
    const std::string units = st.text;
    st.selStart = hasSelectedText() ? selectionStart() : cursorPosition();
    st.selLength = hasSelectedText() ? static_cast<int>(selectedText().size()) : 0;
    const numtext::KeyResult r = numtext::keyPress(st, key, FDecimals, seps(), name());
    if (r.changed) {
        if (st.text != units) setText(applyChange(before, units, st.text));
        setCursorPosition(st.selStart);
    }
    if (r.beep) vcl::beep();
    key = r.key;
}

void TNumEdit::keyPressEvent(QKeyEvent* e) {
    qtKeyPress(e, [this](QKeyEvent* ev) { nativeKey(ev); });
}

bool TNumEdit::textFits() const {
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this).marginsRemoved(textMargins());
    return fontMetrics().horizontalAdvance(text()) <= r.width() - 4;  // the edit's own 2-pixel margins
}

// The edit does not scroll sideways: a key that would push the text past the
// visible width is refused, as the platform's edit does.
void TNumEdit::nativeKey(QKeyEvent* e) {
    const QString before = text();
    const int caret = cursorPosition();
    {
        const QSignalBlocker quiet(this);
        QLineEdit::keyPressEvent(e);
    }
    const QString after = text();
    if (after == before) return;
    if (after.size() > before.size() && !textFits()) {
        const QSignalBlocker quiet(this);
        setText(before);
        setCursorPosition(caret);
        vcl::beep();
        return;
    }
    Q_EMIT textChanged(after);
}

void TNumEdit::focusInEvent(QFocusEvent* e) {
    focusByClick_ = e->reason() == Qt::MouseFocusReason;
    Widget::focusInEvent(e);
}

void TNumEdit::mousePressEvent(QMouseEvent* e) {
    const bool hadFocus = !focusByClick_;
    focusByClick_ = false;
    Widget::mousePressEvent(e);
    // A click into an unfocused field takes the whole number.
    if (!hadFocus && e->button() == Qt::LeftButton) selectAll();
}

void TNumEdit::paintEvent(QPaintEvent* e) {
    if (hasFocus()) {
        QLineEdit::paintEvent(e);
        return;
    }
    QPainter p(this);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
    r.adjust(2, 1, -2, -1);  // the edit's own text margins
    const QColor textColor = isEnabled() ? palette().color(QPalette::Active, QPalette::Text)
                                         : palette().color(QPalette::Disabled, QPalette::Text);
    p.setPen(textColor);
    p.setFont(font());
    const Qt::Alignment h = FAlignment == taLeftJustify    ? Qt::AlignLeft
                            : FAlignment == taRightJustify ? Qt::AlignRight
                                                           : Qt::AlignHCenter;
    p.setClipRect(r);
    p.drawText(r, static_cast<int>(h | Qt::AlignVCenter), QString::fromStdString(displayText()));
}

}  // namespace talmo
