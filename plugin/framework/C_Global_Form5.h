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

// The white strip at the top of a window: Panel_ToolBar holding a 5-px top
// margin, ToolBar1 (buttons 70 x 26) and the bottom line that separates the
// strip from the window body. The printable-report base repeats it on its own.
struct FaixaFerramentas {
    vcl::Panel* Panel_ToolBar;
    vcl::Panel* Panel_TopToolBar;
    vcl::ToolBar* ToolBar1;
    vcl::Bevel* Bevel_Panel;
};
FaixaFerramentas criaFaixaFerramentas(vcl::Form* form);

// A toolbar speed button as every base window has them: 65 x 26, flat, glyph
// above the caption, bold navy.
vcl::SpeedButton* novoBotao(vcl::ToolBar* bar, const char* name, int x, const char* caption, const char* hint);

}  // namespace talmo
