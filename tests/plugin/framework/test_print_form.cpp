// The printable-report base on real widgets: the click guard, the Enter
// convention, the preview window's life, the printer set-up and the toolbar
// texts in three languages.
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "lang/Lang.h"
#include "plugin/framework/C_Print_Form5.h"
#include "plugin/framework/U_Preview.h"
#include "vcl/DialogScript.h"

namespace {

// A report window as a derived one is written: two filter fields, its own
// preview and print actions.
class TF_Teste : public talmo::TF_Print_Form5 {
public:
    // The caption set here differs from each title the language test lists for the base window, so
    // that test can tell whether a language switch overwrites a derived window's own title.
    TF_Teste() {
        setName("F_Teste");
        setCaption("Relatório de Teste");
        edtCodigo = new vcl::Edit(this, "edtCodigo");
        edtCodigo->setBounds(10, 50, 80, 22);
        edtOutro = new vcl::Edit(this, "edtOutro");
        edtOutro->setBounds(100, 50, 80, 22);
        // The exit check of a code field: an unknown code is refused.
        edtCodigo->onExit = [this](QObject*) {
            // Just the text "99" is refused; anything else, an empty field included, may be left
            // freely, so tests that don't type a code never see the warning.
            if (edtCodigo->textValue() != "99") return;
            vcl::messageDlg("Código não cadastrado", vcl::MsgType::Warning);
            edtCodigo->setFocus();
            // Has to come last: the message and the return of the focus must be done before the
            // handler is left this way. The tests also expect that this abort never shows up in
            // errors.
            vcl::abortSilently();
        };
    }
    void B_VisualizaClick(QObject* sender) override {
        // Counted before the hook runs, so an action that throws or is clicked again from inside
        // still shows that it started.
        ++previews;
        lastSender = sender;
        // An empty std::function throws when called, hence the check; setting during to nullptr
        // switches the hook off.
        if (during) during();
    }
    void B_ImprimeClick(QObject*) override {
        ++prints;
        if (during) during();
    }

    vcl::Edit* edtCodigo = nullptr;
    vcl::Edit* edtOutro = nullptr;
    int previews = 0, prints = 0;
    QObject* lastSender = nullptr;
    // Runs inside the preview or print action, while the click guard is still up. Tests use it to
    // click again, press an accelerator or throw at that moment.
    std::function<void()> during;
};

class PrintForm : public ::testing::Test {
protected:
    void SetUp() override {
        // Exceptions that reach the application are collected here instead of being reported. The
        // handler captures the fixture, so TearDown must remove it before the fixture is gone.
        vcl::application().onException = [this](const std::exception& e) { errors.push_back(e.what()); };
        form = vcl::makeForm<TF_Teste>();
        form->showForm();
        QApplication::processEvents();
    }
    void TearDown() override { vcl::application().onException = nullptr; }
    static void click(QWidget* w) {
        QTest::mouseClick(w, Qt::LeftButton);
        QApplication::processEvents();
    }

    // Declared before form and so destroyed after it: the window goes away while the dialog script
    // is still in place.
    vcl::DialogScript script;
    std::vector<std::string> errors;
    vcl::FormPtr<TF_Teste> form;
};

TEST_F(PrintForm, VisibleButtonsInOrder) {
    EXPECT_TRUE(form->B_Visualiza->isVisible());
    EXPECT_TRUE(form->B_Imprime->isVisible());
    EXPECT_TRUE(form->B_Sair->isVisible());
    EXPECT_FALSE(form->B_Envia->isVisible());
    EXPECT_FALSE(form->B_Exportar->isVisible());
    // Side by side, without the place of the hidden ones between them.
    EXPECT_EQ(form->B_Visualiza->x(), 0);
    EXPECT_EQ(form->B_Imprime->x(), 65);
    EXPECT_EQ(form->B_Sair->x(), 130);
    // Three visible buttons, each 65 wide, end at 3 * 65 = 195; a hidden button that kept its
    // place would push this one further right.
    EXPECT_EQ(form->ToolButton1->x(), 195);
    // A derived window that shows "E&xportar" gets it between "&Imprime" and "&Sair".
    form->B_Exportar->show();
    EXPECT_EQ(form->B_Exportar->x(), 130);
    EXPECT_EQ(form->B_Sair->x(), 195);
}

TEST_F(PrintForm, RejectedExitCheckWarnsAndThePreviewStartsAllTheSame) {
    form->edtCodigo->setTextValue("99");
    form->edtCodigo->setFocus();
    click(form->B_Visualiza);
    EXPECT_EQ(script.messageTexts(), std::vector<std::string>{"Código não cadastrado"});
    // ASSERT rather than EXPECT, because the next line reads messages[0], which must not happen on
    // an empty list.
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].type, vcl::MsgType::Warning);
    EXPECT_EQ(form->activeControl(), form->edtCodigo);
    EXPECT_EQ(form->previews, 1);
    EXPECT_EQ(form->lastSender, form->B_Visualiza);
    EXPECT_TRUE(errors.empty());
}

TEST_F(PrintForm, ClickDuringAnActionIsIgnoredAndTheNextOneWorks) {
    // These clicks arrive while the outer preview action is still on the stack. Without the guard
    // the second one would enter B_VisualizaClick again, and that would run this hook again
    // without end.
    form->during = [&] {
        click(form->B_Imprime);
        click(form->B_Visualiza);
        EXPECT_TRUE(form->botaoClicado());
    };
    click(form->B_Visualiza);
    EXPECT_EQ(form->previews, 1);
    EXPECT_EQ(form->prints, 0);
    EXPECT_FALSE(form->botaoClicado());
    form->during = nullptr;
    click(form->B_Imprime);
    // Also shows that the ignored click was dropped and not kept for later: a replayed one would
    // make this 2.
    EXPECT_EQ(form->prints, 1);
    EXPECT_TRUE(script.messages.empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(PrintForm, AcceleratorsGoThroughTheGuard) {
    form->edtCodigo->setTextValue("99");
    form->edtCodigo->setFocus();
    // The key goes to the edit field, not to the button; Alt+V comes from the "&Visualiza"
    // caption.
    QTest::keyClick(form->edtCodigo, Qt::Key_V, Qt::AltModifier);
    QApplication::processEvents();
    EXPECT_EQ(form->previews, 1);
    EXPECT_EQ(script.messageTexts(), std::vector<std::string>{"Código não cadastrado"}) << "the field checked itself first";
    form->during = [&] { QTest::keyClick(form->edtOutro, Qt::Key_I, Qt::AltModifier); };
    QTest::keyClick(form->edtOutro, Qt::Key_V, Qt::AltModifier);
    QApplication::processEvents();
    EXPECT_EQ(form->previews, 2);
    EXPECT_EQ(form->prints, 0) << "Alt+I during the preview action is ignored";
    form->during = nullptr;
    QTest::keyClick(form->edtOutro, Qt::Key_I, Qt::AltModifier);
    QApplication::processEvents();
    EXPECT_EQ(form->prints, 1);
}

TEST_F(PrintForm, AFailingActionReachesTheErrorHandlingAndFreesTheToolbar) {
    form->during = [] { throw std::runtime_error("ORA-01722: número inválido"); };
    click(form->B_Imprime);
    EXPECT_EQ(errors, std::vector<std::string>{"ORA-01722: número inválido"});
    // The guard must come down on the exception path too, or each later click would be ignored;
    // the preview click below proves that it did.
    EXPECT_FALSE(form->botaoClicado());
    form->during = nullptr;
    click(form->B_Visualiza);
    EXPECT_EQ(form->previews, 1);
}

TEST_F(PrintForm, EnterMovesTheFocusAndEscDoesNothing) {
    form->edtCodigo->setFocus();
    QTest::keyClick(form->edtCodigo, Qt::Key_Return);
    EXPECT_EQ(form->activeControl(), form->edtOutro);
    QTest::keyClick(form->edtOutro, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->previews + form->prints, 0);
}

TEST_F(PrintForm, SairClosesTheWindow) {
    // SetUp has already shown the window, so it is hidden first and showModal opens it afresh.
    form->hide();
    script.onForm = [&](vcl::Form&) {
        click(form->B_Sair);
        // None leaves the result to the window, so the Cancel expected below comes from the click
        // on B_Sair.
        return vcl::ModalResult::None;
    };
    EXPECT_EQ(form->showModal(), vcl::ModalResult::Cancel);
    EXPECT_TRUE(form->isHidden());
    EXPECT_EQ(form->previews + form->prints, 0);
}

TEST_F(PrintForm, PreviewShowsTheWindowAndReleasesIt) {
    report::Report r;
    r.detail.height = 5;
    r.detail.add<report::Label>(0, 0, 50, 4).text = "linha";
    // Counts through allWidgets, which includes hidden windows, so a preview that was merely
    // hidden and not destroyed would be found.
    auto previews = [] {
        int n = 0;
        for (QWidget* w : QApplication::allWidgets())
            if (w->objectName() == "F_Preview") ++n;
        return n;
    };
    int pagesSeen = 0;
    script.onForm = [&](vcl::Form& f) {
        auto& preview = dynamic_cast<talmo::TF_Preview&>(f);
        // Read while the preview is open, since the window no longer exists once Preview returns.
        pagesSeen = preview.ppViewer1->absolutePageNo();
        click(preview.B_Sair);
        return vcl::ModalResult::None;
    };
    form->Preview(form->B_Visualiza, r);
    EXPECT_EQ(script.formsShown, std::vector<std::string>{"F_Preview"});
    EXPECT_EQ(pagesSeen, 1);
    EXPECT_EQ(previews(), 0);

    script.onForm = [](vcl::Form&) -> vcl::ModalResult { throw std::runtime_error("falha ao mostrar"); };
    // The exception must pass through Preview to its caller, and the window must be released on
    // the way.
    EXPECT_THROW(form->Preview(form->B_Visualiza, r), std::runtime_error);
    EXPECT_EQ(previews(), 0) << "released also when showing fails";
}

TEST_F(PrintForm, PrinterSetupOffersThePageRange) {
    bool pageRange = false;
    script.onPrint = [&](QPrinter&, const vcl::PrintRequest& r) {
        pageRange = r.pageRange;
        return false;
    };
    form->B_ConfiguraClick(form->B_Visualiza);
    EXPECT_EQ(script.printDialogs, 1);
    EXPECT_TRUE(pageRange);
}

TEST(PrintFormLanguage, ToolbarAndMessageTextsFollowTheLibraryLanguage) {
    lang::Dispatcher dispatcher;
    // The application's texts outlive this test but the dispatcher is a local, so it has to be
    // detached again at the end.
    vcl::application().messageTexts().setDispatcher(&dispatcher);
    auto derived = vcl::makeForm<TF_Teste>();
    // The derived window replaces the caption, so the translated title can be checked only on a
    // plain base window.
    auto base = vcl::makeForm<talmo::TF_Print_Form5>();
    struct Case {
        int language;
        const char *caption, *visualiza, *imprime, *sair, *envia, *hintSair, *warning, *yesToAll;
    } cases[] = {
        {lang::Spanish, "Reporte", "&Ver", "&Imprime", "&Salir", "&Envia", "Cierre la ventana", "Advertencia", "Sí &a todo"},
        {lang::English, "Report", "&View", "&Print", "E&xit", "&Send", "Close the window", "Warning", "Yes to &All"},
        {lang::Portuguese, "Relatorio", "&Visualiza", "&Imprime", "&Sair", "&Envia", "Fechar a janela", "Warning",
         "Yes to &All"},
    };
    for (const auto& c : cases) {
        // Both windows already exist, so each pass checks that a switch changes the texts of live
        // windows.
        dispatcher.setActiveLanguage(c.language);
        const auto& t = base->siLang_F_Print_Form5;
        EXPECT_EQ(base->caption(), c.caption) << c.language;
        EXPECT_EQ(derived->caption(), "Relatório de Teste") << "a derived window keeps its own title";
        EXPECT_EQ(derived->B_Visualiza->caption(), c.visualiza) << c.language;
        EXPECT_EQ(derived->B_Imprime->caption(), c.imprime) << c.language;
        EXPECT_EQ(derived->B_Sair->caption(), c.sair) << c.language;
        EXPECT_EQ(derived->B_Envia->caption(), c.envia) << c.language;
        EXPECT_EQ(derived->B_Exportar->caption(), "E&xportar") << c.language;
        EXPECT_EQ(derived->B_Sair->hint(), c.hintSair) << c.language;
        EXPECT_EQ(t.text("Warning"), c.warning) << c.language;
        EXPECT_EQ(t.text("Yes To All"), c.yesToAll) << c.language;
    }
    // Both windows go before the dispatcher whose language they follow; as a local it would
    // otherwise be destroyed after them only by order of declaration.
    derived.reset();
    base.reset();
    vcl::application().messageTexts().setDispatcher(nullptr);
}

}  // namespace
