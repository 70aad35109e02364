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

    Panel_ToolBar = new vcl::Panel(this, "Panel_ToolBar");
    Panel_ToolBar->setBevel(vcl::Panel::Bevel::None);
    Panel_ToolBar->setColor(Qt::white);
    Panel_ToolBar->setBounds(0, 0, width(), 37);
    Panel_ToolBar->setAlign(vcl::Align::Top);

    Panel_TopToolBar = new vcl::Panel(Panel_ToolBar, "Panel_TopToolBar");
    Panel_TopToolBar->setBevel(vcl::Panel::Bevel::None);
    Panel_TopToolBar->setColor(Qt::white);
    Panel_TopToolBar->setBounds(0, 0, width(), 5);
    Panel_TopToolBar->setAlign(vcl::Align::Top);

    ToolBar1 = new vcl::ToolBar(Panel_ToolBar, "ToolBar1");
    ToolBar1->buttonWidth = 70;
    ToolBar1->buttonHeight = 26;
    vcl::setBackground(ToolBar1, Qt::white);
    ToolBar1->setBounds(0, 5, width(), 30);
    ToolBar1->setAlign(vcl::Align::Top);

    // The line under the strip that separates it from the window body.
    Bevel_Panel = new vcl::Bevel(Panel_ToolBar, "Bevel_Panel", vcl::Bevel::Shape::BottomLine);
    Bevel_Panel->setBounds(0, 34, width(), 3);
    Bevel_Panel->setAlign(vcl::Align::Bottom);

    Panel_Separator_1 = new vcl::Panel(ToolBar1, "Panel_Separator_1");
    Panel_Separator_1->setBevel(vcl::Panel::Bevel::None);
    Panel_Separator_1->setColor(Qt::white);
    Panel_Separator_1->setBounds(0, 0, 1, 26);
}

vcl::SpeedButton* novoBotao(vcl::ToolBar* bar, const char* name, int x, const char* caption, const char* hint) {
    auto* b = new vcl::SpeedButton(bar, name, caption);
    b->setBounds(x, 0, 65, 26);
    b->setHint(hint);
    vcl::setFontStyle(b, "MS Sans Serif", 8, true, vcl::navy);
    return b;
}

}  // namespace talmo
