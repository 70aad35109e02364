/*
 * Binds the close button, the Esc menu item and the form events that derived windows inherit.
 * Enter passes through FormKeyPress, which decides by the type of the focused control whether to
 * move on or leave the key to it.
 */
#include "plugin/framework/C_Form5.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextEdit>

#include "vcl/DBGrid.h"
#include "vcl/Grid.h"

namespace talmo {

TF_Single_Form5::TF_Single_Form5(QWidget* owner) : TF_Global_Form5(owner) {
    setName("F_Single_Form5");
    setBorderStyle(vcl::BorderStyle::Sizeable, true, true, false);
    keyPreview = true;

    B_Sair = novoBotao(ToolBar1, "B_Sair", 1, "&Sair", "Fechar a tela");
    B_Sair->setGlyph(QApplication::style()->standardIcon(QStyle::SP_DialogCloseButton));
    B_Sair->onClick = [this](QObject* s) { B_SairClick(s); };

    PopupMenu3 = new vcl::PopupMenu(this, "PopupMenu3");
    Sair1 = PopupMenu3->addItem("Sair1", "&Sair", QKeySequence(Qt::Key_Escape));
    Sair1->onClick = [this](QObject* s) { Sair1Click(s); };
    popupMenu = PopupMenu3;

    // These call methods that are not virtual: a derived window that wants its own handler assigns
    // the event again and calls the base method from it.
    onCreate = [this](QObject* s) { FormCreate(s); };
    onShow = [this](QObject* s) { FormShow(s); };
    onDestroy = [this](QObject* s) { FormDestroy(s); };
    onKeyPress = [this](QObject* s, char16_t& key) { FormKeyPress(s, key); };
}

void TF_Single_Form5::FormCreate(QObject*) { vcl::application().processMessages(); }

void TF_Single_Form5::FormShow(QObject*) {}

void TF_Single_Form5::FormDestroy(QObject*) {}

void TF_Single_Form5::FormKeyPress(QObject*, char16_t& key) {
    if (key != 13) return;
    QWidget* active = activeControl();
    // With three fields, Enter takes the column from 0 to 1, to 2 and back to 0.
    if (auto* grid = dynamic_cast<vcl::DBGrid*>(active)) {
        // The grid still receives the Enter after its column moved.
        if (grid->selectedIndex() < grid->fieldCount() - 1)
            grid->setSelectedIndex(grid->selectedIndex() + 1);
        else
            grid->setSelectedIndex(0);
        return;
    }
    // A memo starts a new line; the cell area of a grid of the grid-and-editor
    // kind keeps the key for itself.
    if (dynamic_cast<QPlainTextEdit*>(active) || dynamic_cast<QTextEdit*>(active) ||
        dynamic_cast<vcl::GridSite*>(active))
        return;
    // Clearing the key keeps the Enter from the control that is being left.
    key = 0;
    selectNext();
}

void TF_Single_Form5::B_SairClick(QObject*) { closeForm(); }

// Clicks the button rather than closing directly, so a handler that a derived window puts on
// B_Sair runs for Esc too.
void TF_Single_Form5::Sair1Click(QObject*) { B_Sair->click(); }

}  // namespace talmo
