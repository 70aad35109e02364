#pragma once
// TF_Single_Form5: the toolbar strip plus the close button and the keyboard
// conventions: Enter moves to the next field, Esc closes the window.
#include "plugin/framework/C_Global_Form5.h"
#include "vcl/Menu.h"

namespace talmo {

class TF_Single_Form5 : public TF_Global_Form5 {
public:
    explicit TF_Single_Form5(QWidget* owner = nullptr);

    vcl::SpeedButton* B_Sair = nullptr;
    vcl::PopupMenu* PopupMenu3 = nullptr;
    vcl::MenuItem* Sair1 = nullptr;

    void FormCreate(QObject* sender);
    void FormShow(QObject* sender);
    void FormDestroy(QObject* sender);
    void FormKeyPress(QObject* sender, char16_t& key);
    void B_SairClick(QObject* sender);
    void Sair1Click(QObject* sender);
};

}  // namespace talmo
