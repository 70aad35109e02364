#pragma once
// The standard controls the library's windows use. Each is a Qt widget with
// the Control events; texts are UTF-8 std::string; an '&' in a caption marks
// the accelerator as usual.
#include <optional>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QIcon>

#include "db/DateTime.h"
#include "db/Query.h"
#include "vcl/Control.h"

namespace vcl {

void setFontStyle(QWidget* w, const std::string& family, int pointSize, bool bold = false, QColor color = Qt::black);
void setBackground(QWidget* w, QColor color);
inline const QColor navy{0, 0, 128};

class Label : public Widget<QLabel> {
public:
    explicit Label(QWidget* parent, const std::string& name = {}, const std::string& caption = {});
    void setCaption(const std::string& caption);
    std::string caption() const;
};

// A plain panel; its bevel is a frame.
class Panel : public Widget<QFrame> {
public:
    enum class Bevel { None, Raised, Lowered };
    explicit Panel(QWidget* parent, const std::string& name = {});
    void setBevel(Bevel outer);
    void setColor(QColor c) { setBackground(this, c); }
};

// A line or box drawn as a bevel.
class Bevel : public Widget<QFrame> {
public:
    enum class Shape { BottomLine, TopLine, Box };
    explicit Bevel(QWidget* parent, const std::string& name = {}, Shape shape = Shape::BottomLine);
};

// A flat button that never takes the focus: glyph above the caption, a hint.
// A click with the mouse (or its accelerator) runs OnClick through the
// dispatcher; click() runs it directly, enabled or not.
class SpeedButton : public Widget<QToolButton> {
public:
    explicit SpeedButton(QWidget* parent, const std::string& name = {}, const std::string& caption = {});
    void setCaption(const std::string& caption);
    std::string caption() const;
    void setGlyph(const QIcon& icon);
    void click();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool event(QEvent* e) override;
    // Glyph above the caption, both centred, in the button's small height.
    void paintEvent(QPaintEvent* e) override;
};

// A strip of buttons with dividers between groups, laid out as a toolbar
// does: its visible children stand left to right in the order of the x they
// were given (setBounds, addDivider), each right after the one before, so a
// hidden button keeps no place and one shown later takes its place again.
class ToolBar : public Widget<QFrame> {
public:
    explicit ToolBar(QWidget* parent, const std::string& name = {});
    int buttonWidth = 70, buttonHeight = 26;
    // A divider of the given width at x.
    QFrame* addDivider(const std::string& name, int x, int width = 8);
    // Gives a child its place in the order (Control::setBounds calls it).
    void place(QWidget* child, int x);

protected:
    void childEvent(QChildEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void arrange();
    bool arranging_ = false;
};

class Edit : public Widget<QLineEdit> {
public:
    explicit Edit(QWidget* parent, const std::string& name = {});
    void setTextValue(const std::string& text) { setText(QString::fromStdString(text)); }
    std::string textValue() const { return text().toStdString(); }
    NotifyEvent onChange;
};

class Memo : public Widget<QPlainTextEdit> {
public:
    explicit Memo(QWidget* parent, const std::string& name = {});
    void setTextValue(const std::string& text) { setPlainText(QString::fromStdString(text)); }
    std::string textValue() const { return toPlainText().toStdString(); }
    std::vector<std::string> lines() const;
};

class CheckBox : public Widget<QCheckBox> {
public:
    explicit CheckBox(QWidget* parent, const std::string& name = {}, const std::string& caption = {});
    bool checked() const { return isChecked(); }
    // Like a click by the user: OnClick runs when the state changes.
    void setChecked(bool on);
};

class RadioButton : public Widget<QRadioButton> {
public:
    explicit RadioButton(QWidget* parent, const std::string& name = {}, const std::string& caption = {});
    bool checked() const { return isChecked(); }
};

// Items in columns; exactly one chosen (itemIndex), or none (-1).
class RadioGroup : public Widget<QGroupBox> {
public:
    explicit RadioGroup(QWidget* parent, const std::string& name = {}, const std::string& caption = {});
    void setItems(const std::vector<std::string>& items, int columns = 1);
    int itemIndex() const;
    void setItemIndex(int index);
    int count() const { return static_cast<int>(buttons_.size()); }
    // Whether Tab and Enter reach the items.
    void setTabStop(bool on) override;
    NotifyEvent onChange;

private:
    std::vector<QRadioButton*> buttons_;
    bool tabStop_ = true;
};

// A drop-down list (not editable). Setting itemIndex from code raises no
// OnChange; a choice by the user does.
class ComboBox : public Widget<QComboBox> {
public:
    explicit ComboBox(QWidget* parent, const std::string& name = {});
    void setItems(const std::vector<std::string>& items);
    int itemIndex() const { return currentIndex(); }
    void setItemIndex(int index);
    std::string textValue() const { return currentText().toStdString(); }
    NotifyEvent onChange;

private:
    bool settingByCode_ = false;
};

// A picture (stretched to the control when asked, else at its top left).
class Image : public Widget<QLabel> {
public:
    explicit Image(QWidget* parent, const std::string& name = {});
    void setPicture(const QPixmap& picture, bool stretch = false);
};

// A drop-down list over the rows of a query: shows one column, keys on
// another. Choosing an entry (or setting a key) moves the query to its row.
class LookupComboBox : public Widget<QComboBox> {
public:
    explicit LookupComboBox(QWidget* parent, const std::string& name = {});
    // Reads the query's rows (open it first); the entry chosen stays chosen
    // when its key is still there.
    void setListSource(db::Query* query, const std::string& keyField, const std::string& listField);
    void refresh();
    // The chosen row's key; null when nothing is chosen.
    db::Value keyValue() const;
    // Chooses the row with this key (nothing when there is none); no event.
    void setKeyValue(const db::Value& key);
    // The list closed after the person chose an entry.
    NotifyEvent onCloseUp;
    NotifyEvent onChange;
    void showPopup() override;
    void hidePopup() override;

private:
    bool popupOpen_ = false;
    db::Query* query_ = nullptr;
    std::string keyField_, listField_;
    std::vector<db::Value> keys_;
    bool settingByCode_ = false;
};

// A date typed as dd/mm/yyyy under an input mask.
class DateEdit : public Widget<QLineEdit> {
public:
    explicit DateEdit(QWidget* parent, const std::string& name = {});
    // Nothing typed (only the mask's blanks and separators).
    bool isEmpty() const;
    // The date, or nullopt when empty or not a valid date.
    std::optional<db::DateTime> date() const;
    void setDate(std::optional<db::DateTime> d);
    std::string textValue() const { return text().toStdString(); }
    NotifyEvent onChange;
};

}  // namespace vcl
