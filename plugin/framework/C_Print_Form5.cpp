#include "plugin/framework/C_Print_Form5.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QStyle>
#include <QTextEdit>

#include "plugin/framework/C_Global_Form5.h"
#include "plugin/framework/U_Preview.h"
#include "vcl/DBGrid.h"

namespace talmo {

namespace {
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

}  // namespace talmo
