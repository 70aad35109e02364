// The preview window on real widgets: opening generates the report and puts
// the focus in the page field; keys, menu shortcuts and the zoom box drive the
// viewer; a failed generation is tried again at the next focus.
#include <QApplication>
#include <QDir>
#include <QPrinter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "db/Format.h"
#include "judges/Judges.h"
#include "plugin/framework/U_Preview.h"
#include "report/Devices.h"
#include "report/Pipeline.h"
#include "vcl/DialogScript.h"

namespace {

using talmo::TF_Preview;

// Five pages of forty numbered lines.
struct FivePages {
    FivePages() {
        for (int i = 1; i <= 200; ++i) data.addRow({db::Value(std::int64_t{i}), db::Value(i * 10.5)});
        r.page.orientation = report::Orientation::Landscape;
        r.pipeline = &data;
        r.pageHeader.height = 10;
        r.pageHeader.add<report::Label>(0, 2, 100, 5).text = "Relatório de páginas";
        // Forty lines of 4.5 take 180 of the page height, and the header and footer add 16. The
        // tests count on 200 / 40 = 5 pages, so a change to any of these heights can change what
        // they expect.
        r.detail.height = 4.5;
        r.detail.add<report::DataText>(0, 0, 20, 4).field = "LINHA";
        auto& v = r.detail.add<report::DataText>(30, 0, 30, 4);
        v.field = "VALOR";
        v.displayFormat = "#,0.00;(#,0.00)";
        v.alignment = report::Align::Right;
        r.pageFooter.height = 6;
        auto& p = r.pageFooter.add<report::SystemVariable>(200, 1, 84, 4);
        p.variable = report::SystemVar::PageNofM;
        p.alignment = report::Align::Right;
    }
    // Declared before the report, so the rows are built first and destroyed last while the report
    // points at them. A copy of this struct would still point at the rows of the one it was copied
    // from.
    report::MemoryPipeline data{{"LINHA", "VALOR"}};
    report::Report r;
};

// Pages of different heights: two portrait pages of lines, then a summary
// whose subreport prints on a landscape page of its own.
struct MixedHeights {
    MixedHeights() {
        // Ninety lines of 5 add up to 450, which spreads over two portrait pages. The subreport
        // then makes the third, and the Page Up test checks that count before it relies on it.
        for (int i = 1; i <= 90; ++i) data.addRow({db::Value(std::int64_t{i})});
        r.pipeline = &data;
        r.detail.height = 5;
        r.detail.add<report::DataText>(0, 0, 20, 4).field = "LINHA";
        r.summary.height = 5;
        auto& secao = r.summary.add<report::Subreport>(0, 0, 100, 4);
        // Without this the subreport would not use its own page setup, and the landscape
        // orientation set below would not give the shorter last page.
        secao.parentPageSetup = false;
        report::Report& resumo = secao.report();
        resumo.page.orientation = report::Orientation::Landscape;
        resumo.detail.height = 5;
        resumo.detail.add<report::Label>(0, 0, 60, 4).text = "Resumo";
    }
    report::MemoryPipeline data{{"LINHA"}};
    report::Report r;
};

// Rows that stop with a server error halfway through the report.
struct FailingHalfway : report::MemoryPipeline {
    // The rows are moved out of the source, so a test that passes the sample's data must also
    // point the report at this object.
    explicit FailingHalfway(MemoryPipeline&& rows) : MemoryPipeline(std::move(rows)) {}
    void next() override {
        MemoryPipeline::next();
        if (position() >= 100) throw std::runtime_error("ORA-01013: operação cancelada");
    }
};

// Fixture in which a script answers the dialogs in place of a person. Errors that reach the
// application's handler are gathered in a list, which the tests compare with the exact messages
// expected, in order.
class Preview : public ::testing::Test {
protected:
    void SetUp() override {
        db::formatSettings() = db::FormatSettings{',', '.', "dd/mm/yyyy"};
        // Captures the fixture itself, so the handler must be cleared before the fixture goes
        // away.
        vcl::application().onException = [this](const std::exception& e) { errors.push_back(e.what()); };
    }
    void TearDown() override {
        vcl::application().onException = nullptr;
        // The hooks set by the printing tests refer to a file name local to the test body. That
        // name is gone by now, so the hook must not stay installed.
        report::setPrinterSetupHook({});
    }
    // Shows the window as Preview does and runs `body` while it is open;
    // then the person closes it (`then` = Cancel) or, with `then` = None,
    // `body` must have closed it.
    void withPreview(const std::function<void(TF_Preview&)>& body,
                     vcl::ModalResult then = vcl::ModalResult::Cancel, report::Report* r = nullptr) {
        // The handler runs inside Execute below, so the references it captures to the body and the
        // result are still valid when it is called.
        script.onForm = [&](vcl::Form& f) {
            // A cast to a reference throws when another kind of form appears, so the body never
            // runs on the wrong window.
            auto& p = dynamic_cast<TF_Preview&>(f);
            // Lets the queued focus and generation events run first. The bodies expect the first
            // page, or the first error, to be there already.
            QApplication::processEvents();
            body(p);
            return then;
        };
        // Each call makes a new window and frees it at the end, while the report, the script and
        // the error list carry over between calls in one test. Nothing in the window can be read
        // after this function returns.
        auto* form = vcl::application().createForm<TF_Preview>();
        form->Execute(r ? *r : sample.r);
        form->free();
    }
    // The key goes to the given widget whether or not it has the focus. Events are then processed,
    // so that queued effects are done before the next expectation.
    static void key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(w, k, m);
        QApplication::processEvents();
    }
    static QScrollBar* vbar(TF_Preview& p) { return p.ppViewer1->scrollArea()->verticalScrollBar(); }
    // The highest scroll position of the page now shown: a range of 1200 with 700 visible gives
    // 500. It changes with the page and the zoom, so it must be read again after either changes.
    static int bottom(TF_Preview& p) { return p.ppViewer1->verticalRange() - p.ppViewer1->visibleHeight(); }
    static void zoom(TF_Preview& p, const char* entry) {
        p.AdrockComboBox1->setCurrentText(QString::fromUtf8(entry));  // as chosen by the user
        QApplication::processEvents();
    }

    vcl::DialogScript script;
    std::vector<std::string> errors;
    FivePages sample;
};

TEST_F(Preview, OpeningGeneratesAndShowsPageOneAtPageWidth) {
    withPreview([&](TF_Preview& p) {
        EXPECT_EQ(p.caption(), "Visualização");
        EXPECT_TRUE(p.executed());
        EXPECT_EQ(QApplication::focusWidget(), p.NumEdit1);
        EXPECT_EQ(p.ppViewer1->absolutePageNo(), 1);
        EXPECT_EQ(p.ppViewer1->zoomSetting(), report::ZoomSetting::PageWidth);
        // The first entry of the zoom box is the page width, matching the viewer's setting checked
        // above.
        EXPECT_EQ(p.AdrockComboBox1->itemIndex(), 0);
        EXPECT_EQ(static_cast<int>(p.NumEdit1->value()), 1);
        while (p.ppViewer1->generating()) QApplication::processEvents();
        // The first page shows while later ones are still being generated, so the total can be
        // compared only after the loop above has run the generation to its end.
        EXPECT_EQ(p.L_Status->caption(), "Página 1 de 5");
    });
    EXPECT_TRUE(errors.empty());
    // Comparing the whole list also proves that no other form was shown along the way.
    EXPECT_EQ(script.formsShown, std::vector<std::string>{"F_Preview"});
}

TEST_F(Preview, TypedPageAndEnterShowsThatPage) {
    withPreview([&](TF_Preview& p) {
        // Nothing is selected first, so this relies on typing replacing the 1 in the newly focused
        // field. If the digit joined it, 13 or 31 would lead to the last page instead of page 3.
        QTest::keyClicks(p.NumEdit1, "3");
        key(p.NumEdit1, Qt::Key_Return);
        EXPECT_EQ(p.ppViewer1->absolutePageNo(), 3);
        EXPECT_EQ(static_cast<int>(p.NumEdit1->value()), 3);
        p.SpeedButton6->click();
        EXPECT_EQ(p.ppViewer1->absolutePageNo(), 5);
        EXPECT_EQ(static_cast<int>(p.NumEdit1->value()), 5) << "the field follows the viewer";
        // Selects the 5 now in the field so that 99 replaces it instead of being added to it.
        p.NumEdit1->selectAll();
        QTest::keyClicks(p.NumEdit1, "99");
        key(p.NumEdit1, Qt::Key_Return);
        EXPECT_EQ(p.ppViewer1->absolutePageNo(), 5);
        EXPECT_EQ(static_cast<int>(p.NumEdit1->value()), 5) << "a page beyond the last shows the last";
    });
}

TEST_F(Preview, PageDownAtTheBottomTurnsThePageAndPageUpComesBack) {
    // Pages of one height, then a tall portrait page followed by a landscape
    // one: Page Up must land at the bottom of the page it turns to.
    MixedHeights mixed;
    {
        // Generates the report once outside the window to prove that the layout is the one the
        // second case needs. The inner block ends this document before the window opens on the
        // same report.
        report::Document doc(mixed.r);
        doc.finish();
        ASSERT_EQ(doc.pageCount(), 3);
        ASSERT_GT(doc.page(2).height, doc.page(3).height) << "a taller page before a shorter one";
    }
    // Both cases turn from page 2 to page 3 and back. In the second, page 2 is the taller one, so
    // a bottom worked out from page 3 would stop short of the real one.
    struct Case { const char* name; report::Report* report; int from; } cases[] = {
        {"pages of one height", &sample.r, 2},
        {"a taller page before", &mixed.r, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        withPreview(
            [&](TF_Preview& p) {
                // At this zoom the page is taller than the window. Without a scroll range, the top
                // and the bottom would be the same position and the test would prove nothing.
                zoom(p, "150%");
                p.ppViewer1->gotoPage(c.from);
                // A failed assertion leaves only this lambda. The window is still closed and
                // freed, and the loop goes on with the next case.
                ASSERT_GT(bottom(p), 0) << "the page scrolls at 150%";
                // Kept in a variable because the bottom is worked out from the page shown, which
                // is about to change.
                const int fromBottom = bottom(p);
                vbar(p)->setValue(fromBottom);
                key(p.NumEdit1, Qt::Key_PageDown);
                EXPECT_EQ(p.ppViewer1->absolutePageNo(), c.from + 1);
                EXPECT_EQ(vbar(p)->value(), 0);
                key(p.NumEdit1, Qt::Key_PageUp);
                EXPECT_EQ(p.ppViewer1->absolutePageNo(), c.from);
                // Checked before the position: the scroll range must be that of the taller page
                // again, or the bottom reached would be the wrong one.
                EXPECT_EQ(bottom(p), fromBottom);
                EXPECT_EQ(vbar(p)->value(), fromBottom);
                const int step = vbar(p)->singleStep();
                key(p.NumEdit1, Qt::Key_PageUp);
                EXPECT_EQ(p.ppViewer1->absolutePageNo(), c.from);
                // Page Up moves ten single steps: with a step of 20, from 500 to 300. The exact
                // difference needs a page that scrolls at least ten steps, since a scroll bar
                // stops at its minimum.
                EXPECT_EQ(vbar(p)->value(), fromBottom - 10 * step) << "inside the page it scrolls";
            },
            vcl::ModalResult::Cancel, c.report);
    }
}

TEST_F(Preview, HomeEndAndArrows) {
    withPreview([&](TF_Preview& p) {
        zoom(p, "150%");
        QScrollBar* h = p.ppViewer1->scrollArea()->horizontalScrollBar();
        // The cases form one sequence, each starting where the one before ended, so their order
        // matters. The position is a function because the bottom must be worked out after the key
        // has changed the page.
        struct Case {
            const char* name;
            Qt::Key k;
            Qt::KeyboardModifiers m;
            int page;
            std::function<int()> position;
        } cases[] = {
            {"Ctrl+End: last page", Qt::Key_End, Qt::ControlModifier, 5, [&] { return 0; }},
            {"End: bottom of the page", Qt::Key_End, Qt::NoModifier, 5, [&] { return bottom(p); }},
            {"Up: one step", Qt::Key_Up, Qt::NoModifier, 5, [&] { return bottom(p) - vbar(p)->singleStep(); }},
            {"Ctrl+Shift+Home: only the top", Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier, 5, [&] { return 0; }},
            {"Down: one step", Qt::Key_Down, Qt::NoModifier, 5, [&] { return vbar(p)->singleStep(); }},
            {"Home: top of the page", Qt::Key_Home, Qt::NoModifier, 5, [&] { return 0; }},
            {"Ctrl+Home: first page", Qt::Key_Home, Qt::ControlModifier, 1, [&] { return 0; }},
        };
        for (const auto& c : cases) {
            key(p.NumEdit1, c.k, c.m);
            EXPECT_EQ(p.ppViewer1->absolutePageNo(), c.page) << c.name;
            EXPECT_EQ(vbar(p)->value(), c.position()) << c.name;
        }
        // Without a horizontal range the Right key could not move anything, and the next checks
        // would fail for the wrong reason.
        ASSERT_GT(h->maximum(), 0);
        key(p.NumEdit1, Qt::Key_Right);
        EXPECT_EQ(h->value(), h->singleStep());
        key(p.NumEdit1, Qt::Key_Left);
        EXPECT_EQ(h->value(), 0);
    });
}

TEST_F(Preview, ZoomEntries) {
    withPreview([&](TF_Preview& p) {
        // A percentage of -1 marks the two settings that fit the page to the window. Their
        // percentage depends on the window size, so it is not compared. The 50% between the two
        // entries that give 100 makes the second one a real change.
        struct Case { const char* entry; report::ZoomSetting setting; int percentage; } cases[] = {
            {"Tamanho Normal", report::ZoomSetting::Percentage, 100},
            {"50%", report::ZoomSetting::Percentage, 50},
            {"100%", report::ZoomSetting::Percentage, 100},
            {"Página Inteira", report::ZoomSetting::WholePage, -1},
            {"150%", report::ZoomSetting::Percentage, 150},
            {"Largura da Página", report::ZoomSetting::PageWidth, -1},
        };
        for (const auto& c : cases) {
            // Puts the focus in the box before each choice. Otherwise it could still be in the
            // page field from the previous case, and the last check would pass without the focus
            // having moved.
            p.AdrockComboBox1->setFocus();
            zoom(p, c.entry);
            EXPECT_EQ(p.ppViewer1->zoomSetting(), c.setting) << c.entry;
            if (c.percentage > 0) {
                EXPECT_EQ(p.ppViewer1->zoomPercentage(), c.percentage) << c.entry;
            }
            EXPECT_EQ(QApplication::focusWidget(), p.NumEdit1) << c.entry;
        }
    });
}

TEST_F(Preview, MenuShortcutsWorkFromEveryControl) {
    QTemporaryDir dir;
    const QString file = dir.filePath("preview.pdf");
    // Sends the output to a PDF file in the temporary directory, so printing needs no printer and
    // leaves a result that can be checked.
    report::setPrinterSetupHook([&](QPrinter& pr) {
        pr.setOutputFormat(QPrinter::PdfFormat);
        pr.setOutputFileName(file);
    });
    // Returning true accepts the print dialog, as if the person had confirmed it.
    script.onPrint = [](QPrinter&, const vcl::PrintRequest&) { return true; };
    withPreview([&](TF_Preview& p) {
        key(p.NumEdit1, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(QApplication::focusWidget(), p.AdrockComboBox1);
        // Sent to the zoom box, which has just received the focus, so the shortcuts are tried from
        // both controls.
        key(p.AdrockComboBox1, Qt::Key_G, Qt::ControlModifier);
        EXPECT_EQ(QApplication::focusWidget(), p.NumEdit1);
        key(p.NumEdit1, Qt::Key_P, Qt::ControlModifier);
        EXPECT_EQ(script.printDialogs, 1);
        EXPECT_TRUE(QFile::exists(file));
        EXPECT_TRUE(p.isVisible());
    });
}

TEST_F(Preview, EscClosesFromAnyControl) {
    for (int control = 0; control < 2; ++control) {
        bool closed = false;
        // The handler returns None here, so a Cancel result can only come from the Esc key. It is
        // read inside the body because the window is freed before the call returns.
        withPreview([&](TF_Preview& p) {
            // The cast gives both branches the common type QWidget*, since the two controls are of
            // different classes.
            QWidget* w = control == 0 ? static_cast<QWidget*>(p.NumEdit1) : p.AdrockComboBox1;
            w->setFocus();
            key(w, Qt::Key_Escape);
            closed = p.modalResult() == vcl::ModalResult::Cancel;
        }, vcl::ModalResult::None);
        EXPECT_TRUE(closed) << control;
    }
}

TEST_F(Preview, FailedGenerationIsTriedAgainAtTheNextFocus) {
    int attempts = 0;
    // Counts every generation and fails only the first, so the count tells a second try from a
    // repeated one.
    sample.r.beforePrint = [&](report::Report&) {
        if (++attempts == 1) throw std::runtime_error("ORA-00942: a tabela ou view não existe");
    };
    withPreview([&](TF_Preview& p) {
        EXPECT_EQ(errors, std::vector<std::string>{"ORA-00942: a tabela ou view não existe"});
        EXPECT_FALSE(p.executed());
        EXPECT_TRUE(p.isVisible());
        // Page 0 means that there is no page to show.
        EXPECT_EQ(p.ppViewer1->absolutePageNo(), 0);
        // The focus has to leave the field and come back, because setting it on a control that
        // already has it raises no new focus event.
        p.AdrockComboBox1->setFocus();
        p.NumEdit1->setFocus();
        QApplication::processEvents();
        EXPECT_TRUE(p.executed());
        EXPECT_EQ(p.ppViewer1->absolutePageNo(), 1);
        // The same round trip after a success must not generate again: the count stays at 2, one
        // failure and one success.
        p.AdrockComboBox1->setFocus();
        p.NumEdit1->setFocus();
        EXPECT_EQ(attempts, 2) << "generated once per showing";
    });
}

TEST_F(Preview, FailureAfterTheFirstPageReachesTheErrorHandling) {
    FailingHalfway failing(std::move(sample.data));
    sample.r.pipeline = &failing;
    withPreview([&](TF_Preview& p) {
        // The first page is already shown before the rows fail, because the rest is generated
        // while events are processed in the loop below.
        EXPECT_EQ(p.ppViewer1->absolutePageNo(), 1);
        while (p.ppViewer1->generating()) QApplication::processEvents();
        EXPECT_EQ(errors, std::vector<std::string>{"ORA-01013: operação cancelada"});
        EXPECT_TRUE(p.isVisible());
        // The last page button stops at page 2, since the rows failed while page 3 was being
        // filled. The complete pages can still be viewed.
        p.SpeedButton6->click();
        EXPECT_EQ(p.ppViewer1->absolutePageNo(), 2);
    });
}

// "&Imprime" never prints a report whose generation failed: it generates the
// report again and prints it whole, or the failure reaches the error handling
// and nothing is printed.
TEST_F(Preview, PrintAfterAFailedGenerationGeneratesAgainOrPrintsNothing) {
    QTemporaryDir dir;
    const QString file = dir.filePath("impresso.pdf");
    report::setPrinterSetupHook([&](QPrinter& pr) {
        pr.setOutputFormat(QPrinter::PdfFormat);
        pr.setOutputFileName(file);
    });
    script.onPrint = [](QPrinter&, const vcl::PrintRequest&) { return true; };

    // The first generation fails, the one that printing starts works.
    int attempts = 0;
    sample.r.beforePrint = [&](report::Report&) {
        if (++attempts == 1) throw std::runtime_error("ORA-00942: a tabela ou view não existe");
    };
    withPreview([&](TF_Preview& p) {
        ASSERT_FALSE(p.executed());
        key(p.NumEdit1, Qt::Key_P, Qt::ControlModifier);
        // Still the single error from opening: the generation started by printing added none.
        EXPECT_EQ(errors, std::vector<std::string>{"ORA-00942: a tabela ou view não existe"});
        EXPECT_EQ(script.printDialogs, 1);
        EXPECT_EQ(judges::pdfPages(file), 5);
        EXPECT_TRUE(p.executed());
        EXPECT_EQ(p.ppViewer1->absolutePageNo(), 1);
        p.AdrockComboBox1->setFocus();
        p.NumEdit1->setFocus();
        EXPECT_EQ(attempts, 2) << "printing generated it; the focus does not again";
    });

    // The rows fail after the first page, every time.
    QFile::remove(file);
    errors.clear();
    script.printDialogs = 0;
    sample.r.beforePrint = nullptr;
    FailingHalfway failing(std::move(sample.data));
    sample.r.pipeline = &failing;
    withPreview([&](TF_Preview& p) {
        while (p.ppViewer1->generating()) QApplication::processEvents();
        // This error comes from the generation in the window. Printing must add a second one,
        // because it generates again and the rows fail at the same place.
        ASSERT_EQ(errors.size(), 1u);
        key(p.NumEdit1, Qt::Key_P, Qt::ControlModifier);
        // Parentheses build two copies of the message: one from opening, one from printing.
        EXPECT_EQ(errors, std::vector<std::string>(2, "ORA-01013: operação cancelada"));
        EXPECT_EQ(script.printDialogs, 0) << "no printer is chosen for a report that cannot be generated";
        EXPECT_FALSE(QFile::exists(file));
        EXPECT_TRUE(p.isVisible());
    });
}

// Not a check: with ERP_SCREENSHOT_DIR set, saves the window at page width
// and at whole page as preview-page-width.png and preview-whole-page.png.
// Under Xvfb (one line):
//   ERP_SCREENSHOT_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x900x24"
//   build/bin/framework_test_preview --gtest_filter=Preview.Screenshots
TEST_F(Preview, Screenshots) {
    const QString dir = qEnvironmentVariable("ERP_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "ERP_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    // A receivables-like listing: groups by customer, money columns, totals.
    report::MemoryPipeline rows({"CLIENTE", "TITULO", "VENCIMENTO", "VALOR", "ABATIMENTO", "ATUALIZADO"});
    const char* clientes[] = {"ACME MATERIAIS DE CONSTRUÇÃO LTDA", "BETA DISTRIBUIDORA S/A", "CASA DAS FERRAGENS ME"};
    // Dividing by 20 gives each customer twenty rows in a run. Row 45, for example, is the third
    // customer, due on 18 March (1 + 45 % 28), with a value of 4 x 1234.5 = 4938.00 and, as 45
    // divides by 3, a rebate of 12.25. Rows not divisible by 3 have an empty rebate.
    for (int i = 0; i < 60; ++i)
        rows.addRow({clientes[i / 20], "NF-" + std::to_string(1000 + i), db::DateTime::fromDate(2024, 3, 1 + i % 28),
                     1234.5 * (i % 7 + 1), i % 3 ? db::Value() : db::Value(12.25), 1300.75 * (i % 7 + 1)});
    report::Report r;
    r.page.orientation = report::Orientation::Landscape;
    r.pipeline = &rows;
    // A fixed print time keeps the footer the same from one run to the next.
    r.printDateTime = db::DateTime::fromCivil({2024, 3, 15, 9, 45, 0, 0});
    // Read after the orientation is set, because the width depends on it. The lines and the
    // right-aligned fields below are placed with it.
    const double W = r.page.printableWidth();
    r.pageHeader.height = 24;
    auto& title = r.pageHeader.add<report::Label>(0, 3, W, 7);
    title.text = "Relatório Títulos a Receber por Data de Movimentação";
    title.font.sizePt = 14;
    title.font.bold = true;
    title.alignment = report::Align::Right;
    r.pageHeader.add<report::Line>(0, 12, W, 0);
    auto& filtro = r.pageHeader.add<report::Label>(0, 13, 150, 4);
    filtro.text = "Período: Emissão entre 01/03/2024 à 31/03/2024";
    filtro.font.sizePt = 7;
    filtro.font.italic = true;
    auto& chk = r.pageHeader.add<report::CheckBox>(160, 13, 3.4, 4.2);
    chk.checked = true;
    r.pageHeader.add<report::Label>(164.2, 13.5, 30, 4).text = "Em Aberto";
    // One entry describes a whole column: the loop below makes its caption, its detail field and,
    // for money columns, its totals, so all of them share the same left edge and width.
    struct Col { const char* caption; const char* field; double left, width; bool money; } cols[] = {
        {"Título", "TITULO", 0, 25, false},        {"Vencimento", "VENCIMENTO", 27, 20, false},
        {"Valor", "VALOR", 50, 25, true},         {"Abatimento", "ABATIMENTO", 78, 22, true},
        {"Atualizado", "ATUALIZADO", 103, 25, true},
    };
    report::Group& g = r.addGroup("CLIENTE");
    g.header.height = 5;
    auto& gv = g.header.add<report::DataText>(0, 0.5, 120, 4);
    gv.field = "CLIENTE";
    gv.font.bold = true;
    gv.font.sizePt = 7;
    g.footer.height = 6;
    g.footer.add<report::Line>(50, 0, 78, 0);
    r.detail.height = 4;
    r.summary.height = 8;
    r.summary.add<report::Line>(0, 0.5, W, 0);
    for (const Col& c : cols) {
        auto& cap = r.pageHeader.add<report::Label>(c.left, 19, c.width, 4);
        cap.text = c.caption;
        cap.font.bold = true;
        cap.font.sizePt = 6;
        cap.alignment = c.money ? report::Align::Right : report::Align::Left;
        auto& d = r.detail.add<report::DataText>(c.left, 0.3, c.width, 3.5);
        d.field = c.field;
        d.font.sizePt = 6;
        d.alignment = cap.alignment;
        // Text columns are complete here; only money columns get a number format and totals.
        if (!c.money) continue;
        d.displayFormat = "#,0.00;(#,0.00)";
        // Each money column is totalled twice. The sum in the group footer starts again for each
        // customer; the one in the summary has no reset group and covers all rows. For the first
        // customer the multipliers of VALOR add up to 77, giving 95,056.50.
        for (report::Band* b : {&g.footer, &r.summary}) {
            auto& sum = b->add<report::Sum>(c.left, b == &g.footer ? 0.8 : 1.5, c.width, 4);
            sum.field = c.field;
            sum.font.sizePt = 6;
            sum.font.bold = true;
            sum.alignment = report::Align::Right;
            if (b == &g.footer) sum.resetGroup = &g;
        }
    }
    r.pageHeader.add<report::Line>(0, 23.5, W, 0);
    r.pageFooter.height = 5.6;
    r.pageFooter.add<report::Line>(0, 0, W, 0);
    auto& maker = r.pageFooter.add<report::Label>(0, 1, 60, 4);
    maker.text = "TOLVENAR Software";
    maker.font.sizePt = 7;
    auto& when = r.pageFooter.add<report::SystemVariable>(150, 1, 40, 4);
    when.variable = report::SystemVar::PrintDateTime;
    when.font.sizePt = 7;
    auto& page = r.pageFooter.add<report::SystemVariable>(W - 50, 1, 50, 4);
    page.variable = report::SystemVar::PageNofM;
    page.font.sizePt = 7;
    page.alignment = report::Align::Right;

    // Sets the handler directly instead of using withPreview, because the window needs a fixed
    // size and two pictures taken while it is open.
    script.onForm = [&](vcl::Form& f) {
        auto& p = dynamic_cast<TF_Preview&>(f);
        // Leaves any maximised state first, so that the size set next takes effect.
        p.setWindowState(Qt::WindowNoState);
        p.resize(1240, 700);
        // Runs at least twenty rounds of events, and more while pages are still being generated,
        // so that layout, painting and the page total are settled before the picture is taken.
        for (int i = 0; i < 20 || p.ppViewer1->generating(); ++i) QApplication::processEvents();
        p.grab().save(dir + "/preview-page-width.png");
        zoom(p, "Página Inteira");
        // Generation has ended by now; these rounds only let the new zoom be laid out and painted.
        for (int i = 0; i < 20; ++i) QApplication::processEvents();
        p.grab().save(dir + "/preview-whole-page.png");
        return vcl::ModalResult::None;
    };
    auto* form = vcl::application().createForm<TF_Preview>();
    form->Execute(r);
    form->free();
    EXPECT_TRUE(QFile::exists(dir + "/preview-whole-page.png"));
}

}  // namespace
