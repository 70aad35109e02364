/*
 * Drives the report viewer through a real window: showing pages while the rest are still being
 * generated, moving between them, zooming, scrolling, and the outline and thumbnail panes. The
 * fixture holds a 100-page report and a shown viewer; a test hands over a report with setReport,
 * starts it with printToDevices and, where it needs the finished document, pumps the event loop
 * until generation ends. Tests that use a report of their own detach it before returning, because
 * the fixture's viewer outlives their locals. The last two tests cover an error before the first
 * page and one in the background.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTreeWidget>

#include "SampleReport.h"
#include "report/Viewer.h"

using namespace report;

namespace {

class ViewerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // QApplication keeps references to argc and argv for its whole life, so they are static
        // and not locals of this function.
        static int argc = 1;
        static char arg0[] = "report_viewer";
        static char* argv[] = {arg0, nullptr};
        // Qt allows one application object per process, so one made by another suite is reused. It
        // is not deleted here and lasts until the process ends.
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
    void SetUp() override {
        sample::pinSettings();
        viewer.resize(1000, 700);
        viewer.show();
    }
    // Generation advances through the event loop, so the loop has to be pumped for it to end; the
    // 20 second limit keeps a stuck run from hanging. The ASSERT leaves this helper only, and the
    // calling test goes on with its failure recorded.
    void finishGeneration() {
        QElapsedTimer t;
        t.start();
        while (viewer.generating() && t.elapsed() < 20000) QApplication::processEvents();
        ASSERT_FALSE(viewer.generating());
    }
    // Members are destroyed in reverse order: the viewer first, then the report, then the rows the
    // report reads. Keep this order when adding members.
    std::unique_ptr<MemoryPipeline> data = sample::wide(4000, 21);  // 100 pages
    std::unique_ptr<Report> wide = sample::makeWide(*data, 21);
    Viewer viewer;
};

TEST_F(ViewerTest, FirstPageShowsAtOnceAndTheCountFillsIn) {
    viewer.setReport(wide.get());
    // The spy is attached after setReport, so it counts just the changes that come from printing
    // onwards.
    QSignalSpy status(&viewer, &Viewer::statusChanged);
    viewer.printToDevices();
    // No events have been processed yet, so page 1 must come from printToDevices itself while the
    // remaining pages are pending.
    EXPECT_EQ(viewer.absolutePageNo(), 1);
    EXPECT_TRUE(viewer.generating());
    EXPECT_TRUE(viewer.statusText().startsWith("Página 1")) << viewer.statusText().toStdString();
    finishGeneration();
    EXPECT_EQ(viewer.statusText(), "Página 1 de 100");
    EXPECT_GE(status.count(), 2);
}

TEST_F(ViewerTest, Navigation) {
    viewer.setReport(wide.get());
    viewer.printToDevices();
    QSignalSpy changed(&viewer, &Viewer::pageChanged);
    // The steps form a chain, each starting from the page the previous one left: prior gives 49
    // because the step before went to 50. Reordering them changes the expected pages.
    struct Case { const char* name; std::function<void()> act; int page; } cases[] = {
        {"next", [&] { viewer.nextPage(); }, 2},
        {"go to 50", [&] { viewer.gotoPage(50); }, 50},
        {"prior", [&] { viewer.priorPage(); }, 49},
        {"last", [&] { viewer.lastPage(); }, 100},
        {"next beyond the last", [&] { viewer.nextPage(); }, 100},
        {"first", [&] { viewer.firstPage(); }, 1},
        {"prior before the first", [&] { viewer.priorPage(); }, 1},
        {"go to 0", [&] { viewer.gotoPage(0); }, 1},
        {"go to 999", [&] { viewer.gotoPage(999); }, 100},
    };
    for (const auto& c : cases) {
        c.act();
        EXPECT_EQ(viewer.absolutePageNo(), c.page) << c.name;
    }
    // Six steps move to another page (2, 50, 49, 100, 1, 100). The other three, next at the end,
    // prior at the start and go to 0, stay where they are but still signal, which makes nine.
    EXPECT_EQ(changed.count(), 9) << "page changes, and pages asked for outside the report";
    EXPECT_EQ(viewer.statusText(), "Página 100 de 100");
}

TEST_F(ViewerTest, ZoomSettings) {
    viewer.setReport(wide.get());
    viewer.printToDevices();
    // The page size in millimetres, turned into pixels below by dividing by 25.4 and multiplying
    // by the screen's dots per inch.
    const double pageW = 297, pageH = 210;
    viewer.setZoomSetting(ZoomSetting::PageWidth);
    const int dead = viewer.deadSpace();
    const int contentW = viewer.horizontalRange();
    EXPECT_LE(contentW, viewer.scrollArea()->width());
    EXPECT_GT(contentW, viewer.scrollArea()->width() - 40) << "the page fills the width";

    viewer.setZoomSetting(ZoomSetting::WholePage);
    EXPECT_LE(viewer.verticalRange(), viewer.visibleHeight());
    EXPECT_LE(viewer.horizontalRange(), viewer.visibleWidth());
    EXPECT_EQ(viewer.scrollArea()->verticalScrollBar()->maximum(), 0);

    viewer.setZoomPercentage(100);
    EXPECT_EQ(viewer.zoomSetting(), ZoomSetting::Percentage);
    EXPECT_EQ(viewer.zoomPercentage(), 100);
    const int dpi = viewer.logicalDpiX();
    // At 96 dpi a 297 mm page is about 1122 pixels wide, plus the dead space on both sides. The
    // range never falls below the visible size, hence the max; 2 pixels are allowed for rounding.
    EXPECT_NEAR(viewer.horizontalRange(), std::max<double>(viewer.visibleWidth(), pageW * dpi / 25.4 + 2 * dead), 2);
    EXPECT_NEAR(viewer.verticalRange(), std::max<double>(viewer.visibleHeight(), pageH * dpi / 25.4 + 2 * dead), 2);
    viewer.setZoomPercentage(50);
    EXPECT_EQ(viewer.zoomPercentage(), 50);
}

TEST_F(ViewerTest, ScrollPositionGoesToTopOnAnotherPage) {
    viewer.setReport(wide.get());
    viewer.printToDevices();
    viewer.setZoomPercentage(150);
    QScrollBar* v = viewer.scrollArea()->verticalScrollBar();
    // Without something to scroll, the return to the top checked below would pass for nothing.
    ASSERT_GT(v->maximum(), 0);
    v->setValue(v->maximum());
    EXPECT_EQ(v->value(), viewer.verticalRange() - viewer.visibleHeight());
    viewer.nextPage();
    EXPECT_EQ(v->value(), 0);
}

TEST_F(ViewerTest, OutlineAndThumbnailsLeadToPages) {
    auto s = sample::makeSample(60.0);
    viewer.setReport(s->report.get());
    viewer.printToDevices();
    finishGeneration();
    QTreeWidget* tree = viewer.outlineView();
    ASSERT_EQ(tree->topLevelItemCount(), viewer.document()->pageCount());
    QTreeWidgetItem* first = tree->topLevelItem(0);
    EXPECT_EQ(first->text(0), "Página 1");
    ASSERT_GE(first->childCount(), 1);
    EXPECT_EQ(first->child(0)->text(0), "Alfa");
    // Items count from 0 and pages from 1: with n pages, item n - 2 is page n - 1, the last but
    // one. Emitting the signal stands for the click.
    QTreeWidgetItem* last = tree->topLevelItem(tree->topLevelItemCount() - 2);
    emit tree->itemClicked(last, 0);
    EXPECT_EQ(viewer.absolutePageNo(), tree->topLevelItemCount() - 1);

    QAbstractItemModel* m = viewer.thumbnailView()->model();
    ASSERT_EQ(m->rowCount(), viewer.document()->pageCount());
    const QImage thumb = m->data(m->index(1, 0), Qt::DecorationRole).value<QImage>();
    EXPECT_FALSE(thumb.isNull());
    emit viewer.thumbnailView()->clicked(m->index(1, 0));
    EXPECT_EQ(viewer.absolutePageNo(), 2);
    viewer.setReport(nullptr);
}

TEST_F(ViewerTest, FailedGenerationLeavesTheViewerEmptyAndCanRetry) {
    auto s = sample::makeSample();
    bool fail = true;
    // The handler reads the flag by reference, so clearing it later lets the same report succeed
    // on the second attempt.
    s->report->beforePrint = [&](Report&) {
        if (fail) throw std::runtime_error("falha de teste");
    };
    viewer.setReport(s->report.get());
    EXPECT_THROW(viewer.printToDevices(), std::runtime_error);
    EXPECT_EQ(viewer.document(), nullptr);
    EXPECT_EQ(viewer.absolutePageNo(), 0);
    fail = false;
    viewer.printToDevices();
    EXPECT_EQ(viewer.absolutePageNo(), 1);
    viewer.setReport(nullptr);  // the report goes before the viewer
}

TEST_F(ViewerTest, BackgroundFailureIsReportedAndThePagesStay) {
    // The 4000 rows make 100 pages, about 40 rows each, so a failure around row 200 falls on the
    // fifth page and four finished ones remain.
    sample::FailingPipeline failing(std::move(*sample::wide(4000, 21)), 200);
    auto r = sample::makeWide(failing, 21);
    viewer.setReport(r.get());
    QSignalSpy failed(&viewer, &Viewer::generationFailed);
    viewer.printToDevices();
    finishGeneration();
    ASSERT_EQ(failed.count(), 1);
    // Taking the error also clears it, so the second call further down gives a null pointer.
    std::exception_ptr e = viewer.takeGenerationError();
    ASSERT_TRUE(e);
    EXPECT_THROW(std::rethrow_exception(e), std::runtime_error);
    EXPECT_FALSE(viewer.takeGenerationError());
    viewer.lastPage();
    EXPECT_EQ(viewer.absolutePageNo(), 4) << "the page being laid out when it failed is left out";
    EXPECT_EQ(viewer.statusText(), "Página 4 de 4 (geração interrompida por um erro)");
    viewer.setReport(nullptr);
}

}  // namespace
