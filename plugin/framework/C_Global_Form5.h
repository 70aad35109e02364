#pragma once
// TF_Global_Form5: the top toolbar strip shared by the library's windows.
#include "vcl/Controls.h"
#include "vcl/Form.h"

namespace talmo {

class TF_Global_Form5 : public vcl::Form {
public:
    explicit TF_Global_Form5(QWidget* owner = nullptr);

    vcl::Panel* Panel_ToolBar = nullptr;
    vcl::Panel* Panel_TopToolBar = nullptr;
    vcl::ToolBar* ToolBar1 = nullptr;
    vcl::Bevel* Bevel_Panel = nullptr;
    vcl::Panel* Panel_Separator_1 = nullptr;
};

// A toolbar speed button as every base window has them: 65 x 26, flat, glyph
// above the caption, bold navy.
vcl::SpeedButton* novoBotao(vcl::ToolBar* bar, const char* name, int x, const char* caption, const char* hint);

}  // namespace talmo
