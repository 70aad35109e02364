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
//
// The report data exports (spreadsheet, CSV, PDF and the export dialog) are
// operations of this base; their work without windows is in Exportacao.h.
// Long exports show their progress with "Cancelar"; a cancelled export ends
// silently and writes nothing.
#include <chrono>
#include <optional>
#include <string>

#include "lang/Lang.h"
#include "office/Opening.h"
#include "report/Report.h"
#include "vcl/Controls.h"
#include "vcl/Form.h"
#include "xlsx/Workbook.h"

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

    // ---- report data export -------------------------------------------

    // The spreadsheet writer of exportar_excel2 and exportar_excel_filtro_fields.
    xlsx::Workbook XLS;
    // How long an export runs before its progress window appears.
    std::chrono::milliseconds AtrasoProgresso{500};

    // The export dialog (format and path) over the query and the report.
    void exportar_relatorio(db::Query& Q_Registro, report::Report& ppRelatorio, int NumeroTotalColunas);
    // The spreadsheet application's workbook of the first NumeroTotalColunas
    // fields (0: all), asking first before replacing an existing file.
    void exportar_excel(db::Query& Q_Registro, const std::string& caminho, int NumeroTotalColunas);
    // The writer's workbook of every field; offers to open it afterwards.
    // A failure is shown as a message, not raised.
    void exportar_excel2(db::Query& Q_Registro, const std::string& caminho);
    // The same with the fields whose display names pFields lists (",a,b,").
    void exportar_excel_filtro_fields(db::Query& Q_Registro, const std::string& pFields, const std::string& caminho);
    // The CSV file of the columns the JSON map chooses; a failure is raised.
    void exportar_csv_filtro_fields(db::Query& DataSet, const std::string& caminho, const std::string& pJsonArrayStr);
    // The report run into a PDF file, asking first before replacing one.
    void exportar_pdf(report::Report& ppRelatorio, const std::string& caminho);

private:
    void GuardaClique(QObject* sender, const vcl::NotifyEvent& acao);
    void exportaPlanilha(db::Query& Q_Registro, const std::string& caminho, const std::string* campos);
    // Opens a saved spreadsheet for the person: the desktop's application
    // for it, else the office suite, else the opening warning.
    void abrir_planilha(const std::string& caminho);

    bool BotaoClicado = false;
    vcl::NotifyEvent EventoVisualizaFilho;
    vcl::NotifyEvent EventoImprimeFilho;
    // What abrir_planilha started: the desktop's application for the file;
    // the office suite's program, the suite started on the document, and the
    // document's address.
    std::optional<office::Started> ExcelApp;
    std::string OpenOffice;
    std::optional<office::Started> OpenDesktop;
    std::string DocOpenOffice;
};

}  // namespace talmo
