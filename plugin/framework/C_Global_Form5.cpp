/*
 * Builds the base window and the toolbar strip at its top. The constructor has
 * criaFaixaFerramentas create the strip and copies the returned pointers into its own fields.
 * Because the strip comes from a free function, a form outside this class can have it too, and
 * novoBotao then adds buttons to its toolbar.
 */
#include "plugin/framework/C_Global_Form5.h"

#include <QApplication>
#include <QStyle>

namespace talmo {

TF_Global_Form5::TF_Global_Form5(QWidget* owner) : vcl::Form(owner) {
    setName("F_Global_Form5");
    setCaption("<Inserir um Título>");
    setClientSize(398, 210);
    setBorderStyle(vcl::BorderStyle::Single);
    centred = true;

    // The client size has to be set before this call, because the strip takes its widths from the
    // form.
    const FaixaFerramentas faixa = criaFaixaFerramentas(this);
    Panel_ToolBar = faixa.Panel_ToolBar;
    Panel_TopToolBar = faixa.Panel_TopToolBar;
    ToolBar1 = faixa.ToolBar1;
    Bevel_Panel = faixa.Bevel_Panel;

    // Takes x = 0 of the toolbar; the first button of TF_Single_Form5 starts right after it, at x
    // = 1.
    Panel_Separator_1 = new vcl::Panel(ToolBar1, "Panel_Separator_1");
    Panel_Separator_1->setBevel(vcl::Panel::Bevel::None);
    Panel_Separator_1->setColor(Qt::white);
    Panel_Separator_1->setBounds(0, 0, 1, 26);
}

FaixaFerramentas criaFaixaFerramentas(vcl::Form* form) {
    FaixaFerramentas f{};
    f.Panel_ToolBar = new vcl::Panel(form, "Panel_ToolBar");
    f.Panel_ToolBar->setBevel(vcl::Panel::Bevel::None);
    f.Panel_ToolBar->setColor(Qt::white);
    f.Panel_ToolBar->setBounds(0, 0, form->width(), 37);
    f.Panel_ToolBar->setAlign(vcl::Align::Top);

    f.Panel_TopToolBar = new vcl::Panel(f.Panel_ToolBar, "Panel_TopToolBar");
    f.Panel_TopToolBar->setBevel(vcl::Panel::Bevel::None);
    f.Panel_TopToolBar->setColor(Qt::white);
    f.Panel_TopToolBar->setBounds(0, 0, form->width(), 5);
    f.Panel_TopToolBar->setAlign(vcl::Align::Top);

    f.ToolBar1 = new vcl::ToolBar(f.Panel_ToolBar, "ToolBar1");
    f.ToolBar1->buttonWidth = 70;
    f.ToolBar1->buttonHeight = 26;
    vcl::setBackground(f.ToolBar1, Qt::white);
    f.ToolBar1->setBounds(0, 5, form->width(), 30);
    f.ToolBar1->setAlign(vcl::Align::Top);

    f.Bevel_Panel = new vcl::Bevel(f.Panel_ToolBar, "Bevel_Panel", vcl::Bevel::Shape::BottomLine);
    f.Bevel_Panel->setBounds(0, 34, form->width(), 3);
    f.Bevel_Panel->setAlign(vcl::Align::Bottom);
    return f;
}

// The caller picks x and connects onClick. Buttons side by side need steps of 65, such as 74, 139,
// 204.
vcl::SpeedButton* novoBotao(vcl::ToolBar* bar, const char* name, int x, const char* caption, const char* hint) {
    auto* b = new vcl::SpeedButton(bar, name, caption);
    b->setBounds(x, 0, 65, 26);
    b->setHint(hint);
    vcl::setFontStyle(b, "MS Sans Serif", 8, true, vcl::navy);
    return b;
}

}  // namespace talmo
