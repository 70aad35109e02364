#pragma once
// TF_Erro: the error window, and Translate, the application's exception
// handler once the host has connected the library. Translate asks the server
// what the user should read for an error (TALMO.PKG_ERRO.MENSAGEM_ERRO), shows
// it in a small borderless window and keeps the error's own text for a copy
// of the technical information. An error of the accounting routines (its
// text holds "CTB_ONLINE") lists the inconsistencies behind it instead.
//
// Error policy: when the server cannot be asked (the connection is gone), the
// window shows the error's own text, so the person always reads something.
// In the accounting path a failure leaves Translate after the listing is
// released and the inconsistencies are reset; the application object then
// shows it in its default error box. The silent abort never reaches here.
#include <exception>
#include <string>

#include "vcl/Controls.h"
#include "vcl/Form.h"
#include "vcl/Menu.h"

class QPixmap;

namespace talmo {

class TF_Erro : public vcl::Form {
public:
    explicit TF_Erro(QWidget* owner = nullptr);

    vcl::Image* Image1 = nullptr;
    vcl::Image* Image2 = nullptr;
    vcl::Memo* Memo1 = nullptr;
    vcl::SpeedButton* SpeedButton1 = nullptr;
    vcl::PopupMenu* PopupMenu1 = nullptr;
    vcl::MenuItem* Copiarinformaestcnicas1 = nullptr;
    vcl::MenuItem* Fechar1 = nullptr;

    // The text of the last error shown, as it was raised.
    std::string sMensagemTecnica;

    void Translate(QObject* Sender, const std::exception& E);
    void SpeedButton1Click(QObject* Sender);
    void Copiarinformaestcnicas1Click(QObject* Sender);

private:
    void MostraMensagem(const std::string& M);
    void ProcessaInconsistencias();
};

// The marker of the accounting routines' errors (exact case).
inline constexpr const char* kMarcaContabilizacao = "CTB_ONLINE";

// What the server says the user should read for an error text (an empty text
// for a null answer). Throws when the server cannot be asked.
std::string MensagemDoServidor(const std::string& M);

// The pictures of the window, drawn for it: the background with its bevelled
// frame and the blue band bearing the product name, and the exclamation disc.
QPixmap FundoJanelaErro();
QPixmap SinalExclamacao();

}  // namespace talmo
