/*
 * Serves as the base of report windows: it guards the preview and print buttons, translates its
 * texts and exports data to spreadsheet, CSV or PDF. A derived window puts its actions on the two
 * buttons; FormCreate stores them and sets GuardaClique in front, so one action runs at a time.
 * The exports that run here keep a progress window alive in a scope, and cancelling throws the
 * silent abort out through the export. A finished spreadsheet can be opened by abrir_planilha.
 */
#include "plugin/framework/C_Print_Form5.h"

#include <QApplication>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QScopeGuard>
#include <QStyle>
#include <QTextEdit>

#include "plugin/framework/C_Global_Form5.h"
#include "plugin/framework/Exportacao.h"
#include "plugin/framework/U_Preview.h"
#include "plugin/framework/U_RelatorioExportar.h"
#include "office/SpreadsheetApplication.h"
#include "report/Devices.h"
#include "db/Format.h"
#include "vcl/DBGrid.h"
#include "vcl/Progress.h"

namespace talmo {

namespace {
// Portuguese, Spanish and English, in that order. The list supplies the starting caption and also
// tells whether a window still carries a base title.
const lang::Texts kCaption{"Relatorio", "Reporte", "Report"};
}

TF_Print_Form5::TF_Print_Form5(QWidget* owner) : vcl::Form(owner) {
    setName("F_Print_Form5");
    setCaption(kCaption[0]);
    setClientSize(481, 199);
    setBorderStyle(vcl::BorderStyle::Single, true, false, false);
    centred = true;
    vcl::setFontStyle(this, "MS Sans Serif", 8, false, Qt::black);
    keyPreview = true;

    PrintDialog1.options.pageRange = true;

    const FaixaFerramentas faixa = criaFaixaFerramentas(this);
    Panel_ToolBar = faixa.Panel_ToolBar;
    Panel_TopToolBar = faixa.Panel_TopToolBar;
    ToolBar1 = faixa.ToolBar1;
    Bevel_Panel = faixa.Bevel_Panel;

    auto* style = QApplication::style();
    // The buttons stand 65 px apart, from 0 to 260. The two hidden ones keep 130 and 195 free, so
    // showing them moves nothing else.
    B_Sair = novoBotao(ToolBar1, "B_Sair", 260, "&Sair", "Fechar a janela");
    B_Sair->setGlyph(style->standardIcon(QStyle::SP_DialogCloseButton));
    B_Imprime = novoBotao(ToolBar1, "B_Imprime", 65, "&Imprime", "Imprimir o relatório");
    B_Imprime->setGlyph(style->standardIcon(QStyle::SP_FileIcon));
    B_Visualiza = novoBotao(ToolBar1, "B_Visualiza", 0, "&Visualiza", "Exibir o relatório em vídeo");
    B_Visualiza->setGlyph(style->standardIcon(QStyle::SP_FileDialogContentsView));

    B_Envia = novoBotao(ToolBar1, "B_Envia", 195, "&Envia", "Enviar E-mail");
    B_Envia->setVisible(false);
    B_Exportar = novoBotao(ToolBar1, "B_Exportar", 130, "E&xportar", "Exportar");
    B_Exportar->setVisible(false);
    ToolButton1 = ToolBar1->addDivider("ToolButton1", 325, 8);

    // The toolbar's texts. B_Exportar has no entry: it reads "E&xportar" in
    // every language. The window caption changes only while the window still
    // shows the base's own caption, so a derived window keeps the title it set.
    auto& t = siLang_F_Print_Form5;
    t.add("TF_Print_Form5.Caption", kCaption, [this](const std::string& s) {
        const std::string now = caption();
        for (const auto& c : kCaption)
            if (now == c) {
                setCaption(s);
                break;
            }
    });
    // The button pointer is captured by value, because the returned functions are called after
    // this constructor has ended. From here on the local name hides the form's caption(), which
    // the function above still calls.
    auto caption = [](vcl::SpeedButton* b) { return [b](const std::string& s) { b->setCaption(s); }; };
    auto hint = [](vcl::SpeedButton* b) { return [b](const std::string& s) { b->setHint(s); }; };
    t.add("B_Visualiza.Caption", {"&Visualiza", "&Ver", "&View"}, caption(B_Visualiza));
    t.add("B_Imprime.Caption", {"&Imprime", "&Imprime", "&Print"}, caption(B_Imprime));
    t.add("B_Envia.Caption", {"&Envia", "&Envia", "&Send"}, caption(B_Envia));
    t.add("B_Sair.Caption", {"&Sair", "&Salir", "E&xit"}, caption(B_Sair));
    t.add("B_Visualiza.Hint", {"Exibir o relatório em vídeo", "Vea el informe en video", "View the report on video"},
          hint(B_Visualiza));
    t.add("B_Imprime.Hint", {"Imprimir o relatório", "Imprimir el informe", "Print the report"}, hint(B_Imprime));
    t.add("B_Envia.Hint", {"Enviar E-mail", "Enviar correo", "Send E-mail"}, hint(B_Envia));
    t.add("B_Sair.Hint", {"Fechar a janela", "Cierre la ventana", "Close the window"}, hint(B_Sair));
    lang::addMessageTexts(t);

    onCreate = [this](QObject* s) { FormCreate(s); };
    onShow = [this](QObject* s) { FormShow(s); };
    onKeyPress = [this](QObject* s, char16_t& key) { FormKeyPress(s, key); };
    B_Visualiza->onClick = [this](QObject* s) { B_VisualizaClick(s); };
    B_Imprime->onClick = [this](QObject* s) { B_ImprimeClick(s); };
    B_Sair->onClick = [this](QObject* s) { B_SairClick(s); };
}

TF_Print_Form5::~TF_Print_Form5() = default;

void TF_Print_Form5::FormCreate(QObject*) {
    vcl::application().processMessages();
    // The language follows the library's dispatcher, the one the message
    // boxes follow (chosen when the host connects the library).
    siLang_F_Print_Form5.setDispatcher(vcl::application().messageTexts().dispatcher());
    InstalaDialogoImpressao();
    // Must run once, after the final handlers are set. Run twice, the stored action would be the
    // guard itself, which would find the flag up and abort the click. A handler assigned to a
    // button later would bypass the guard.
    EventoVisualizaFilho = B_Visualiza->onClick;
    EventoImprimeFilho = B_Imprime->onClick;
    B_Visualiza->onClick = [this](QObject* s) { GuardaClique(s, EventoVisualizaFilho); };
    B_Imprime->onClick = [this](QObject* s) { GuardaClique(s, EventoImprimeFilho); };
    BotaoClicado = false;
}

void TF_Print_Form5::GuardaClique(QObject* sender, const vcl::NotifyEvent& acao) {
    // The field being left validates itself now; whatever it decides (even a
    // refusal shown by a warning) is dealt with inside the focus change.
    setActiveControl(nullptr);
    // One flag for both buttons: a click delivered while an action of either
    // runs (message processing inside it) ends here without a word.
    if (BotaoClicado) vcl::abortSilently();
    BotaoClicado = true;
    // The refusal above is thrown outside this try, so a rejected click does not lower the flag of
    // the action still running. A failure inside the action does lower it, or both buttons would
    // stay dead.
    try {
        if (acao) acao(sender);
    } catch (...) {
        BotaoClicado = false;
        throw;
    }
    BotaoClicado = false;
}

void TF_Print_Form5::FormShow(QObject*) {}

void TF_Print_Form5::FormKeyPress(QObject*, char16_t& key) {
    if (key != 13) return;
    QWidget* active = activeControl();
    // With four fields, index 2 goes to 3 and index 3 wraps to 0.
    if (auto* grid = dynamic_cast<vcl::DBGrid*>(active)) {
        // The grid still receives the Enter after its column moved.
        grid->setSelectedIndex(grid->selectedIndex() < grid->fieldCount() - 1 ? grid->selectedIndex() + 1 : 0);
        return;
    }
    if (dynamic_cast<QPlainTextEdit*>(active) || dynamic_cast<QTextEdit*>(active)) return;  // a new line
    key = 0;
    selectNext();
}

void TF_Print_Form5::B_VisualizaClick(QObject*) {}
void TF_Print_Form5::B_ImprimeClick(QObject*) {}
void TF_Print_Form5::B_SairClick(QObject*) { closeForm(); }
void TF_Print_Form5::ToolButton6Click(QObject*) { closeForm(); }

void TF_Print_Form5::B_ConfiguraClick(QObject*) {
    QPrinter printer;
    PrintDialog1.execute(printer);
}

// The preview window is freed on both ways out, and an error goes on to the caller after that.
void TF_Print_Form5::Preview(QObject*, report::Report& Report) {
    auto* preview = vcl::application().createForm<TF_Preview>();
    try {
        preview->Execute(Report);
    } catch (...) {
        preview->free();
        throw;
    }
    preview->free();
}

// ------------------------------------------------------ report data export --

namespace {

const char* const kSobrescrever = "O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?";
const char* const kSucesso = "Relatório exportado com sucesso";
const char* const kConcluida = "Exportação concluída! \r\nDeseja visualizar a planilha?";
const char* const kTituloConcluida = ".:: Processo Concluído ::.";
const char* const kFalhaPlanilha =
    "Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: Office ou OpenOffice.";
const char* const kSemPrograma =
    "Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\r\nVerifique se algum destes softwares estão instalado!";
const char* const kTituloAdvertencia = ".:: Advertência ::.";
const char* const kProgresso = "Exportação";

// Groups thousands: 12345 reads 12,345 where the comma is the separator. The conversion to double
// is exact up to 2 to the 53rd power.
std::string contagem(long long n) { return db::formatFloat("#,0", static_cast<double>(n)); }

// An export's progress as the person sees it: the count in the window's
// text, "Cancelar" ending the export with the silent abort. The text changes
// now and then only: setting a label for every record would cost more than
// the record.
ProgressoExportacao acompanha(vcl::Progress& progresso, const std::string& texto) {
    progresso.setText(texto);
    // The callback refers to the progress window and must not outlive it, but it holds its own
    // copy of the text. For 600 records the text changes at 1, 256, 512 and 600, while step runs
    // on every call, so cancelling does not wait for the next text change.
    return [&progresso, texto](long long feitos, long long total) {
        if (feitos == 1 || feitos % 256 == 0 || feitos == total)
            progresso.setText(texto + ": " + contagem(feitos) + " de " + contagem(total));
        if (!progresso.step()) vcl::abortSilently();
    };
}

// Whether the person lets an existing file be replaced (asked only when
// there is one).
bool podeGravar(const QString& arquivo) {
    if (!QFileInfo::exists(arquivo)) return true;
    // Any answer but Yes counts as a refusal.
    return vcl::messageDlg(kSobrescrever, vcl::MsgType::Warning, vcl::Buttons::YesNo) == vcl::ModalResult::Yes;
}

}  // namespace

void TF_Print_Form5::exportar_relatorio(db::Query& Q_Registro, report::Report& ppRelatorio, int NumeroTotalColunas) {
    auto* dialogo = vcl::application().createForm<TF_RelatorioExportar>();
    dialogo->Q_Registro = &Q_Registro;
    dialogo->ppRelatorio = &ppRelatorio;
    dialogo->NumeroTotalColunas = NumeroTotalColunas;
    // The release runs however showModal ends. The dialog holds bare pointers to the caller's
    // query and report, which stay alive because this call returns only after the modal window
    // closes.
    const auto solta = qScopeGuard([dialogo] { dialogo->release(); });
    dialogo->showModal();
}

void TF_Print_Form5::exportar_excel2(db::Query& Q_Registro, const std::string& caminho) {
    // Null says that no field list was given, which is not the same as an empty one.
    exportaPlanilha(Q_Registro, caminho, nullptr);
}

void TF_Print_Form5::exportar_excel_filtro_fields(db::Query& Q_Registro, const std::string& pFields,
                                                  const std::string& caminho) {
    exportaPlanilha(Q_Registro, caminho, &pFields);
}

void TF_Print_Form5::exportaPlanilha(db::Query& Q_Registro, const std::string& caminho, const std::string* campos) {
    try {
        // Declared inside the try, so the progress window is gone before the failure message or
        // the final question appears.
        vcl::Progress progresso(kProgresso, AtrasoProgresso);
        gravaPlanilha(XLS, Q_Registro, caminho, campos, acompanha(progresso, "Exportando para a planilha"));
    } catch (const vcl::Abort&) {
        // Cancelling is caught ahead of the general handler, which would otherwise report it as a
        // failed export.
        throw;
    } catch (const std::exception& e) {
        // The cause follows the message: "is an office program installed?"
        // alone leaves a person with a full disk or a read-only folder no
        // way to put it right.
        vcl::messageDlg(std::string(kFalhaPlanilha) + "\r\n" + e.what(), vcl::MsgType::Information);
        return;
    }
    // Reached only when the export completed. The file opened is the one XLS names, not caminho.
    if (vcl::messageBox(kConcluida, kTituloConcluida, vcl::MsgType::Confirmation, vcl::Buttons::YesNo) ==
        vcl::ModalResult::Yes)
        abrir_planilha(XLS.fileName());
}

void TF_Print_Form5::exportar_excel(db::Query& Q_Registro, const std::string& caminho, int NumeroTotalColunas) {
    // Asked before the spreadsheet program is started, so a refusal leaves without side effects.
    if (!podeGravar(QString::fromStdString(caminho))) return;
    office::SpreadsheetApplication aplicacao;
    office::Worksheet& planilha = aplicacao.addWorkbook(office::xlWBATWorksheet).worksheet(1);
    {
        // The block ends the hourglass and the progress window before the save. Cancelling leaves
        // it by exception, so saveAs is not reached.
        vcl::CursorGuard cursor(vcl::Cursor::HourGlass);
        vcl::Progress progresso(kProgresso, AtrasoProgresso);
        preenchePlanilhaAutomacao(planilha, Q_Registro, NumeroTotalColunas,
                                  acompanha(progresso, "Exportando para a planilha"));
    }
    aplicacao.workbook(1).saveAs(caminho);
    aplicacao.quit();
    vcl::showMessage(kSucesso);
}

void TF_Print_Form5::exportar_csv_filtro_fields(db::Query& DataSet, const std::string& caminho,
                                                const std::string& pJsonArrayStr) {
    // Unlike exportar_excel and exportar_pdf, this neither asks about an existing file nor
    // announces success; a caller that wants either has to do it.
    vcl::Progress progresso(kProgresso, AtrasoProgresso);
    gravaCsv(DataSet, caminho, pJsonArrayStr, acompanha(progresso, "Exportando para o arquivo CSV"));
}

void TF_Print_Form5::exportar_pdf(report::Report& ppRelatorio, const std::string& caminho) {
    if (!podeGravar(report::expandFileName(caminho))) return;
    // These three settings stay on the caller's report after the export; only onOutputPage is put
    // back.
    ppRelatorio.deviceType = report::Report::Device::PdfFile;
    ppRelatorio.textFileName = caminho;
    ppRelatorio.showPrintDialog = false;
    {
        vcl::Progress progresso(kProgresso, AtrasoProgresso);
        progresso.setText("Gerando o PDF");
        // Declared after progresso and so destroyed before it: the report gets its earlier handler
        // back while the window still exists. Without the guard it would keep a callback that
        // refers to a destroyed window. The lambda is mutable so that the saved handler can be
        // moved out.
        const auto devolve = qScopeGuard([&ppRelatorio, anterior = ppRelatorio.onOutputPage]() mutable {
            ppRelatorio.onOutputPage = std::move(anterior);
        });
        ppRelatorio.onOutputPage = [&progresso](int pagina, std::optional<int> paginas) {
            // The count is known once a report that prints it has been
            // laid out a first time.
            std::string texto = "Gerando o PDF: página " + contagem(pagina);
            // Page 3 reads "página 3" while the count is unknown and "página 3 de 12" once it is.
            if (paginas) texto += " de " + contagem(*paginas);
            progresso.setText(std::move(texto));
            if (!progresso.step()) vcl::abortSilently();
        };
        ppRelatorio.print();
    }
    vcl::showMessage(kSucesso);
}

void TF_Print_Form5::abrir_planilha(const std::string& caminho) {
    // The desktop's own choice of program comes first. An office suite is looked up only when that
    // fails, and the warning appears if none is found or it cannot open the file.
    ExcelApp = office::openWithDesktop(caminho);
    if (ExcelApp) return;
    if (auto suite = office::findOfficeSuite()) {
        OpenOffice = *suite;
        DocOpenOffice = office::documentUrl(caminho);
        OpenDesktop = office::openWithOfficeSuite(OpenOffice, caminho);
        if (OpenDesktop) return;
    }
    vcl::messageBox(kSemPrograma, kTituloAdvertencia, vcl::MsgType::Warning, vcl::Buttons::Ok);
}

}  // namespace talmo
