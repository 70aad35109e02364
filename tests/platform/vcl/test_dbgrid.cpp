// The data grid's declared columns: binding by name, check-box columns that
// write local edits typed as their field, cell drawing, title hot-tracking.
#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

#include "RowsDriver.h"
#include "db/Database.h"
#include "vcl/DBGrid.h"
#include "vcl/DialogScript.h"
#include "vcl/Form.h"

namespace {

// A three-column grid over a three-row query, built afresh for each test. The columns are declared
// before the query is attached and are bound to fields by name once it is open.
class GradeDeclarada : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testgrid::registerDriver("GRIDDECL"); }
    // The driver's table is shared by the whole process and one test renames a column in it, so
    // columns, rows and the statement log are set again here.
    void SetUp() override {
        auto& t = testgrid::table();
        t.columns = {{"SEL", db::FieldType::Integer}, {"CODIGO", db::FieldType::Integer},
                     {"Descrição", db::FieldType::Text}};
        t.rows = {{0, 10, "Dez"}, {1, 20, db::Value()}, {0, 30, "Trinta"}};
        t.executed.clear();
        database = std::make_unique<db::Database>();
        database->setDatabaseName("Data_Base");
        database->driverName = "GRIDDECL";
        form = vcl::makeForm<vcl::Form>();
        form->setClientSize(400, 200);
        grid = new vcl::DBGrid(form.get(), "cxGrid1");
        grid->setBounds(0, 0, 400, 200);
        marca = &grid->addColumn("Marca", vcl::ColumnKind::CheckBox, 41);
        // Cleared so that clicks and the space key can flip the box; a test below sets it back to
        // see the click ignored.
        marca->readOnly = false;
        texto = &grid->addColumn("Texto");
        livre = &grid->addColumn("Livre");
        query.setSql({"SELECT * FROM T"});
        grid->setQuery(&query);
        query.open();
        grid->bindColumn(0, "sel");  // names compare without regard to case
        grid->bindColumn(1, "DESCRIÇÃO");
        form->showForm();
    }
    // The cell's rectangle is in viewport coordinates, so the click is sent to the viewport and
    // not to the grid itself. The row counts from 0.
    void clicaMarca(int linha) {
        const QRect r = grid->visualRect(grid->model()->index(linha, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    }

    // Destruction runs backwards: the form goes before the query its grid is attached to, and the
    // query before the database.
    std::unique_ptr<db::Database> database;
    db::Query query;
    vcl::FormPtr<vcl::Form> form;
    vcl::DBGrid* grid = nullptr;
    // Plain pointers to columns held by the grid, good for as long as those columns stay in place.
    vcl::GridColumn *marca = nullptr, *texto = nullptr, *livre = nullptr;
};

TEST_F(GradeDeclarada, ShowsTheBoundFieldsAndKeepsItsColumnsWhateverTheQuery) {
    ASSERT_EQ(grid->columnCount(), 3);
    EXPECT_EQ(grid->displayText(2, 1), "Trinta");
    EXPECT_EQ(grid->displayText(1, 1), "") << "a null shows blank";
    EXPECT_EQ(grid->displayText(0, 2), "") << "an unbound column shows blank";
    EXPECT_EQ(grid->model()->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // Other field names: the declared columns stay, bound by name.
    testgrid::table().columns[2].name = "NOME";
    // Reopening runs the statement again, and so picks up the renamed column.
    query.close();
    query.open();
    grid->refresh();
    EXPECT_EQ(grid->columnCount(), 3);
    EXPECT_EQ(&grid->column(1), texto) << "references to declared columns stay valid";
    EXPECT_EQ(grid->displayText(2, 1), "") << "its field is gone";
    // The third column had no field until now. Once bound it shows CODIGO, 30 in the last row, and
    // its heading is the field's name and no longer Livre.
    grid->bindColumn(2, "CODIGO");
    EXPECT_EQ(grid->displayText(2, 2), "30");
    EXPECT_EQ(grid->model()->headerData(2, Qt::Horizontal).toString(), QString("CODIGO"));
}

TEST_F(GradeDeclarada, ACheckBoxFlipsByClickOrSpaceAsATypedLocalEdit) {
    const std::size_t executados = testgrid::table().executed.size();
    clicaMarca(0);
    // The click also makes its row current: row 0 is record 1.
    EXPECT_EQ(query.recNo(), 1);
    EXPECT_EQ(query.field(0).value(), db::Value(1)) << "an integer field gets the integer 1";
    grid->setFocus();
    // From row 0, Down reaches row 1, where SEL is 1, and Space turns it into 0. Row 2 must keep
    // its own 0.
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(query.valueAt(1, 0), db::Value(0));
    EXPECT_EQ(query.valueAt(2, 0), db::Value(0));
    EXPECT_EQ(testgrid::table().executed.size(), executados) << "nothing reaches the server";
    // Read-only, or a text column: no flip.
    marca->readOnly = true;
    clicaMarca(2);
    EXPECT_EQ(query.valueAt(2, 0), db::Value(0));
    // Checked and unchecked values of the column's own, into a text field.
    marca->readOnly = false;
    marca->checkedValue = "S";
    marca->uncheckedValue = "N";
    grid->bindColumn(0, "Descrição");
    // The cell holds Trinta, which is not the checked value, so it counts as unchecked and the
    // click writes S.
    clicaMarca(2);
    EXPECT_EQ(query.valueAt(2, 2), db::Value("S"));
    grid->setCellChecked(2, 0, false);
    EXPECT_EQ(query.valueAt(2, 2), db::Value("N"));
}

TEST_F(GradeDeclarada, CellDrawingDecidesTheColoursOfEachCell) {
    // With row selection the text column of the current row is reported as selected too, which the
    // list of drawn cells relies on.
    grid->setRowSelect(true);
    std::vector<std::pair<int, bool>> vistos;
    grid->onCustomDrawCell = [&](vcl::GridColumn& c, int linha, vcl::CellStyle& s) {
        // Comparing addresses keeps the text column alone, so each entry stands for one row.
        if (&c == texto) vistos.emplace_back(linha, s.selected);
        if (linha == 2) s.background = QColor(0, 160, 0);
    };
    query.moveTo(1);
    grid->refresh();
    // Grabbing the viewport paints it, and that is what calls the handler and fills the list.
    const QImage img = grid->viewport()->grab().toImage();
    const QRect verde = grid->visualRect(grid->model()->index(2, 1));
    // One pixel in from the corner, to read the background and not the text.
    EXPECT_EQ(img.pixelColor(verde.left() + 1, verde.top() + 1), QColor(0, 160, 0));
    const QRect outra = grid->visualRect(grid->model()->index(0, 1));
    EXPECT_NE(img.pixelColor(outra.left() + 1, outra.top() + 1), QColor(0, 160, 0));
    EXPECT_NE(std::find(vistos.begin(), vistos.end(), std::pair{1, true}), vistos.end()) << "the current row";
    EXPECT_NE(std::find(vistos.begin(), vistos.end(), std::pair{0, false}), vistos.end());
}

TEST_F(GradeDeclarada, FittingWidthsKeepsMinimumsAndAutoWidthFillsTheGrid) {
    // Wider than any text in the column, so fitting to the contents has to stop at the minimum.
    texto->minWidth = 150;
    grid->setAutoWidth(false);
    grid->fitColumnsToContents();
    EXPECT_EQ(grid->columnWidth(1), 150);
    EXPECT_EQ(grid->columnWidth(0), 41) << "the check box keeps its width";
    grid->setAutoWidth(true);
    // With the third column hidden, the text column must take up what the fixed 41 pixels leave; 2
    // pixels of slack are allowed.
    grid->setColumnVisible(2, false);
    EXPECT_EQ(grid->columnWidth(0), 41);
    EXPECT_GE(grid->columnWidth(0) + grid->columnWidth(1), grid->viewport()->width() - 2);
    // The widths survive a reopening.
    grid->setAutoWidth(false);
    // Below the minimum of 150 on purpose or not, a width set directly is kept as given: the
    // minimum is seen to act on fitting.
    grid->setColumnWidth(1, 123);
    query.close();
    query.open();
    grid->refresh();
    EXPECT_EQ(grid->columnWidth(1), 123);
}

TEST_F(GradeDeclarada, HotTrackingIsOffUnlessAsked) {
    QWidget* titulos = grid->horizontalHeader()->viewport();
    // Ten pixels into the title of column 1, in the coordinates of the header's viewport.
    const QPoint meio(grid->horizontalHeader()->sectionViewportPosition(1) + 10, 5);
    QMouseEvent mov(QEvent::MouseMove, meio, titulos->mapToGlobal(meio), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers at once and does not take the event over, so the same object on the stack
    // can be sent again.
    QApplication::sendEvent(titulos, &mov);
    EXPECT_EQ(grid->hotTitle(), -1);
    grid->setTitleHotTrack(true);
    QApplication::sendEvent(titulos, &mov);
    EXPECT_EQ(grid->hotTitle(), 1);
    grid->setTitleHotTrack(false);
    // Switching off also forgets the title that was hot, with no further mouse move.
    EXPECT_EQ(grid->hotTitle(), -1);
}

}  // namespace
