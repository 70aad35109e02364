// The grid-and-editor kind's columns bound at run time: binding by name,
// check-box columns that write local edits typed as their field, cell
// drawing, widths; title hot-tracking in both grids.
#include <functional>

#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

#include "RowsDriver.h"
#include "db/Database.h"
#include "vcl/Application.h"
#include "vcl/DBGrid.h"
#include "vcl/DialogScript.h"
#include "vcl/Form.h"
#include "vcl/Grid.h"

namespace {

// The same three columns and rows as a DBGrid would show, here in a vcl::Grid. Its cells live in a
// separate widget reached through site(), so indexes, rectangles, clicks and keys go there, while
// columns and bindings are set on the grid.
class GradeDeclarada : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Called before any test builds a form, since widgets need the application to exist.
        vcl::application();
        testgrid::registerDriver("GRIDDECL");
    }
    void SetUp() override {
        // This table outlives each test, so whatever a test changed in it, such as a renamed
        // column, is put back here.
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
        grid = new vcl::Grid(form.get(), "cxGrid1");
        grid->setBounds(0, 0, 400, 200);
        // Designated initializers must follow the order in which the struct declares its members;
        // those left out take their defaults.
        marca = &grid->addColumn({.name = "Marca", .width = 41, .kind = vcl::ColumnKind::CheckBox, .readOnly = false});
        texto = &grid->addColumn({.name = "Texto"});
        livre = &grid->addColumn({.name = "Livre"});
        query.setSql({"SELECT * FROM T"});
        grid->setQuery(&query);
        query.open();
        // Binding comes after the open, when the query's fields are known. The third column is
        // left unbound for the tests to use.
        grid->bindColumn(0, "sel");  // names compare without regard to case
        grid->bindColumn(1, "DESCRIÇÃO");
        form->showForm();
    }
    void clicaMarca(int linha) {
        vcl::GridSite* celulas = grid->site();
        const QRect r = celulas->visualRect(celulas->model()->index(linha, 0));
        QTest::mouseClick(celulas->viewport(), Qt::LeftButton, {}, r.center());
    }

    // The order matters at the end of a test: members go in reverse, so the form and its grid are
    // gone before the query, and the query before the database.
    std::unique_ptr<db::Database> database;
    db::Query query;
    vcl::FormPtr<vcl::Form> form;
    vcl::Grid* grid = nullptr;
    vcl::GridViewColumn *marca = nullptr, *texto = nullptr, *livre = nullptr;
};

TEST_F(GradeDeclarada, ShowsTheBoundFieldsAndKeepsItsColumnsWhateverTheQuery) {
    ASSERT_EQ(grid->columnCount(), 3);
    EXPECT_EQ(grid->cellText(2, 1), "Trinta");
    EXPECT_EQ(grid->cellText(1, 1), "") << "a null shows blank";
    EXPECT_EQ(grid->cellText(0, 2), "") << "an unbound column shows blank";
    EXPECT_EQ(grid->site()->model()->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // Other field names: the declared columns stay, bound by name.
    testgrid::table().columns[2].name = "NOME";
    query.close();
    // The statement runs again and answers with NOME, so the text column's binding to Descrição
    // finds no field.
    query.open();
    grid->refresh();
    EXPECT_EQ(grid->columnCount(), 3);
    EXPECT_EQ(&grid->column(1), texto) << "references to declared columns stay valid";
    EXPECT_EQ(grid->cellText(2, 1), "") << "its field is gone";
    grid->bindColumn(2, "CODIGO");
    EXPECT_EQ(grid->cellText(2, 2), "30");
    EXPECT_EQ(grid->site()->model()->headerData(2, Qt::Horizontal).toString(), QString("CODIGO"));
    // The role's value also carries the vertical alignment; the mask leaves the horizontal part to
    // compare.
    const auto alinhamento = [&](int coluna) {
        return grid->site()->model()->index(2, coluna).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
               Qt::AlignHorizontal_Mask;
    };
    EXPECT_EQ(alinhamento(2), Qt::AlignRight) << "a number reads from the right";
    // An alignment set on the column wins over the one that follows from the field's type, and the
    // model shows it at once.
    livre->alignment = Qt::AlignLeft;
    EXPECT_EQ(alinhamento(2), Qt::AlignLeft) << "unless its column says otherwise";
}

TEST_F(GradeDeclarada, ACheckBoxFlipsByClickOrSpaceAsATypedLocalEdit) {
    // Taken after the opening statement has run, so that any growth would come from the edits.
    const std::size_t executados = testgrid::table().executed.size();
    clicaMarca(0);
    EXPECT_EQ(query.recNo(), 1);
    EXPECT_EQ(query.field(0).value(), db::Value(1)) << "an integer field gets the integer 1";
    grid->setFocus();
    // Keys are sent to the cells' widget. Down goes from row 0, made current by the click, to row
    // 1, and Space flips its SEL from 1 to 0.
    QTest::keyClick(grid->site(), Qt::Key_Down);
    QTest::keyClick(grid->site(), Qt::Key_Space);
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
    // Trinta differs from the checked value S, so the box counts as unchecked and the click writes
    // S over it.
    clicaMarca(2);
    EXPECT_EQ(query.valueAt(2, 2), db::Value("S"));
    // Setting the state from code writes the column's own unchecked value, as a click would.
    grid->setCellChecked(2, 0, false);
    EXPECT_EQ(query.valueAt(2, 2), db::Value("N"));
}

TEST_F(GradeDeclarada, CellDrawingDecidesTheColoursOfEachCell) {
    std::vector<std::pair<int, bool>> vistos;
    grid->onCustomDrawCell = [&](vcl::GridViewColumn& c, int linha, vcl::CellStyle& s) {
        // The column's address picks out one column, giving one entry per row drawn. Row selection
        // is not asked for here, yet the current row must come as selected.
        if (&c == texto) vistos.emplace_back(linha, s.selected);
        if (linha == 2) s.background = QColor(0, 160, 0);
    };
    // moveTo counts from 0, so row 1 is the one expected as selected below and row 0 as not.
    query.moveTo(1);
    grid->refresh();
    const QImage img = grid->site()->viewport()->grab().toImage();
    const QRect verde = grid->site()->visualRect(grid->site()->model()->index(2, 1));
    EXPECT_EQ(img.pixelColor(verde.left() + 1, verde.top() + 1), QColor(0, 160, 0));
    const QRect outra = grid->site()->visualRect(grid->site()->model()->index(0, 1));
    EXPECT_NE(img.pixelColor(outra.left() + 1, outra.top() + 1), QColor(0, 160, 0));
    EXPECT_NE(std::find(vistos.begin(), vistos.end(), std::pair{1, true}), vistos.end()) << "the current row";
    EXPECT_NE(std::find(vistos.begin(), vistos.end(), std::pair{0, false}), vistos.end());

    // A handler that reads another cell of its row, as a flag column is
    // read for the row's colour, sees the row and asks for no new paint.
    std::vector<std::string> lidos;
    // Replaces the colouring handler. It calls back into the grid during painting, which must not
    // move anything that would schedule another paint.
    grid->onCustomDrawCell = [&](vcl::GridViewColumn& c, int linha, vcl::CellStyle&) {
        if (&c == texto) lidos.push_back(grid->cellText(linha, 1));
    };
    grid->site()->viewport()->repaint();
    // Lets paints still pending from the earlier steps run out before the list is cleared. The
    // second round then has nothing of its own to draw, so any entry in the list would come from a
    // paint that asked for another.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    lidos.clear();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_TRUE(lidos.empty()) << lidos.size() << " cells drawn again with nothing changed";
    grid->site()->viewport()->repaint();
    // One forced paint reads each row once, from top to bottom. The current record is still row 1,
    // whose text is null, so reading it in place of the row being drawn would give three blanks.
    EXPECT_EQ(lidos, (std::vector<std::string>{"Dez", "", "Trinta"}));
}

TEST_F(GradeDeclarada, FittingWidthsKeepsMinimumsAndAutoWidthFillsTheGrid) {
    vcl::GridSite* celulas = grid->site();
    // Total width of the columns shown, to be compared with the width of the viewport.
    const auto larguraMostrada = [&] {
        int soma = 0;
        for (int c = 0; c < grid->columnCount(); ++c)
            if (!celulas->isColumnHidden(c)) soma += celulas->columnWidth(c);
        return soma;
    };
    // Switched off first, as the last column would otherwise take the space that is expected to
    // stay empty below.
    grid->setLastColumnFills(false);
    texto->minWidth = 150;
    grid->setAutoWidth(false);
    grid->fitColumnsToContents();
    EXPECT_EQ(celulas->columnWidth(1), 150);
    EXPECT_EQ(celulas->columnWidth(0), 41) << "the check box keeps its width";
    EXPECT_LT(larguraMostrada(), celulas->viewport()->width() - 2) << "what is left stays empty";
    grid->setAutoWidth(true);
    // Leaves the check box and the text column. The box stays at 41, so the text column has to
    // stretch.
    grid->setColumnVisible(2, false);
    EXPECT_EQ(celulas->columnWidth(0), 41);
    EXPECT_GE(larguraMostrada(), celulas->viewport()->width() - 2);
    // The widths survive a reopening.
    grid->setAutoWidth(false);
    // Set on the cells' widget, as a user dragging the title would, and under the column's minimum
    // of 150. It must come back unchanged after the query reopens.
    celulas->setColumnWidth(1, 123);
    query.close();
    query.open();
    grid->refresh();
    EXPECT_EQ(celulas->columnWidth(1), 123);
    // The default: the last column shown takes what is left, the others
    // keep their widths.
    grid->setLastColumnFills(true);
    EXPECT_EQ(celulas->columnWidth(0), 41);
    // With the third column hidden, the text column is the last one shown: in a viewport 398
    // pixels wide it would get 357.
    EXPECT_EQ(celulas->columnWidth(1), celulas->viewport()->width() - 41);
    // The third column becomes the last again and takes the remainder. The text column returns to
    // its own 123, raised to its minimum of 150.
    grid->setColumnVisible(2, true);
    EXPECT_EQ(celulas->columnWidth(1), 150) << "its own width again, no less than its minimum";
    EXPECT_EQ(larguraMostrada(), celulas->viewport()->width());
}

// Both grids share the title strip: hot-tracking is off until asked.
TEST_F(GradeDeclarada, HotTrackingIsOffUnlessAskedInBothGrids) {
    // A second grid on the same form and query, so both kinds go through the same steps.
    auto* dados = new vcl::DBGrid(form.get(), "DBGrid1");
    dados->setBounds(0, 0, 400, 200);
    dados->setQuery(&query);
    // The form is already on screen, and Qt does not show a child added to a visible parent by
    // itself.
    dados->show();
    // What the loop needs from either grid: the table view that owns the titles, a switch and a
    // reading of the hot title.
    struct Caso {
        const char* nome;
        QTableView* celulas;
        std::function<void(bool)> liga;
        std::function<int()> quente;
    };
    const Caso casos[] = {
        {"Grid", grid->site(), [&](bool on) { grid->setTitleHotTrack(on); }, [&] { return grid->hotTitle(); }},
        {"DBGrid", dados, [&](bool on) { dados->setTitleHotTrack(on); }, [&] { return dados->hotTitle(); }},
    };
    for (const Caso& c : casos) {
        // Adds the grid's name to any failure in this pass of the loop.
        SCOPED_TRACE(c.nome);
        QHeaderView* h = c.celulas->horizontalHeader();
        QWidget* titulos = h->viewport();
        // A point inside the title of column 1, which is why 1 is the hot title expected once
        // tracking is on.
        const QPoint meio(h->sectionViewportPosition(1) + 10, 5);
        QMouseEvent mov(QEvent::MouseMove, meio, titulos->mapToGlobal(meio), Qt::NoButton, Qt::NoButton,
                        Qt::NoModifier);
        QApplication::sendEvent(titulos, &mov);
        EXPECT_EQ(c.quente(), -1);
        c.liga(true);
        // The same move as before, so the switch alone accounts for the different answer.
        QApplication::sendEvent(titulos, &mov);
        EXPECT_EQ(c.quente(), 1);
        c.liga(false);
        // Turning tracking off clears the hot title at once, without waiting for the mouse to
        // leave.
        EXPECT_EQ(c.quente(), -1);
    }
}

}  // namespace
