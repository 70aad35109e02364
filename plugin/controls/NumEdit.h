#pragma once
// TNumEdit: a one-line edit for numbers. The text is the only store of the
// number; the edit shows the raw fixed form while focused and draws the
// display form (separators, alignment) while not.
#include <string>

#include <QLineEdit>

#include "plugin/controls/NumText.h"
#include "vcl/Control.h"

namespace talmo {

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

class TNumEdit : public vcl::Widget<QLineEdit> {
public:
    explicit TNumEdit(QWidget* parent = nullptr, const std::string& name = {});

    long double value() const;
    void setValue(long double v);
    int decimals() const { return FDecimals; }
    void setDecimals(int decimals);
    TAlignment alignment() const { return FAlignment; }
    void setAlignment(TAlignment a);
    bool showSeparator() const { return FShowSeparator; }
    void setShowSeparator(bool on);
    long double minValue() const { return FMinValue; }
    void setMinValue(long double v) { FMinValue = v; }
    long double maxValue() const { return FMaxValue; }
    void setMaxValue(long double v) { FMaxValue = v; }

    // Fires when the range check refuses the value (instead of the beep).
    vcl::NotifyEvent onOutOfRange;
    // Fires whenever the text really changes.
    vcl::NotifyEvent onChange;

    // The text drawn while the control is not focused.
    std::string displayText() const;

    void doEnter() override;
    void doExit() override;
    void keyPress(char16_t& key) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    bool rangeOk() const;
    bool textFits() const;
    void nativeKey(QKeyEvent* e);
    void selectAllIfFocused();

    TAlignment FAlignment = taRightJustify;
    int FDecimals = 2;
    long double FMaxValue = 0;
    long double FMinValue = 0;
    bool FShowSeparator = true;
    // Qt gives the focus before the press reaches the control: remember
    // that this press is the one that brought it.
    bool focusByClick_ = false;
};

}  // namespace talmo
