#pragma once
// TF_Print_Form5: the base of every printable report window. The toolbar
// with preview, print, export, send and close; Enter moves to the next field
// (Esc does nothing here); one toolbar action at a time; the preview in a
// window of its own; the printer set-up dialog; the toolbar texts in three
// languages.
//
// A derived window supplies its preview and print actions by overriding
// B_VisualizaClick / B_ImprimeClick (or by binding the buttons' clicks to
// handlers of its own in its constructor); the click guards installed by
// FormCreate wrap whatever is bound when the window is created.
#include <string>

#include "lang/Lang.h"
#include "report/Report.h"
#include "vcl/Controls.h"
#include "vcl/Form.h"

namespace db {
class Query;
}

namespace talmo {

class TF_Print_Form5 : public vcl::Form {
public:
    explicit TF_Print_Form5(QWidget* owner = nullptr);
    ~TF_Print_Form5() override;

    vcl::PrintDialog PrintDialog1;
    vcl::Panel* Panel_ToolBar = nullptr;
    vcl::Panel* Panel_TopToolBar = nullptr;
    vcl::ToolBar* ToolBar1 = nullptr;
    vcl::SpeedButton* B_Sair = nullptr;
    vcl::SpeedButton* B_Imprime = nullptr;
    vcl::SpeedButton* B_Visualiza = nullptr;
    vcl::Bevel* Bevel_Panel = nullptr;
    vcl::SpeedButton* B_Envia = nullptr;
    lang::Component siLang_F_Print_Form5;
    vcl::SpeedButton* B_Exportar = nullptr;
    QFrame* ToolButton1 = nullptr;

    // Declared for derived windows; nothing in the base reads or writes them.
    db::Query* MainTable = nullptr;
    report::Report* ppRelatorio = nullptr;
    int QuantidadeColunas = 0;
    int forma_exportar = 0;
    std::string caminho;

    void FormCreate(QObject* sender);
    void FormShow(QObject* sender);
    void FormKeyPress(QObject* sender, char16_t& key);
    virtual void B_VisualizaClick(QObject* sender);
    virtual void B_ImprimeClick(QObject* sender);
    void B_SairClick(QObject* sender);
    void ToolButton6Click(QObject* sender);
    void B_ConfiguraClick(QObject* sender);

    // Shows the report in a preview window, modally; the window is released
    // afterwards, also when showing fails. The caller has set the report's
    // device to the screen.
    void Preview(QObject* sender, report::Report& Report);

    // True while an action started from B_Visualiza or B_Imprime runs.
    bool botaoClicado() const { return BotaoClicado; }

private:
    void GuardaClique(QObject* sender, const vcl::NotifyEvent& acao);

    bool BotaoClicado = false;
    vcl::NotifyEvent EventoVisualizaFilho;
    vcl::NotifyEvent EventoImprimeFilho;
};

}  // namespace talmo
