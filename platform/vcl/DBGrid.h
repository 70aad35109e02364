#pragma once
// A grid over a db::Query: the current row following the query's, a selected
// column, title clicks and double clicks. The grid reads the query live; call
// refresh() after opening, closing or moving it from code (every accessor
// below refreshes first, and painting picks changes up on its own).
//
// Columns come in two kinds of layout. By default the grid has no columns of
// its own: one per field, titled with the field's display name, rebuilt when
// the field names change. A form may instead declare its columns
// (addColumn): they stay whatever the query does, each showing the field it
// is bound to by name (ignoring case; an unbound or absent field shows
// blank). Cells are read-only, except a check-box column that is not marked
// read-only: the person's click (or Space) writes its checked or unchecked
// value into the current row as a local edit of the query (nothing reaches
// the server unless the query's owner sends it).
//
// Errors: painting never throws; a cell-drawing handler runs through the
// application's dispatcher like every other event.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QColor>
#include <QTableView>

#include "db/Query.h"
#include "vcl/Control.h"

namespace vcl {

class DBGrid;

enum class ColumnKind { Text, CheckBox };

struct GridColumn {
    DBGrid* grid = nullptr;
    int index = 0;
    std::string fieldName;
    std::string title;
    bool visible = true;
    // Declared columns only (addColumn).
    std::string name;
    ColumnKind kind = ColumnKind::Text;
    std::string checkedValue = "1", uncheckedValue = "0";
    bool readOnly = true;
    int width = 64;
    int minWidth = 0;
    Qt::Alignment titleAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    // The position of the bound field in the open result; -1 when none.
    int field = -1;
};

// How one cell is drawn; a cell-drawing handler may change the colours.
struct CellStyle {
    bool selected = false;
    QColor font;
    QColor background;
};

class DBGrid : public Widget<QTableView> {
public:
    explicit DBGrid(QWidget* parent, const std::string& name = {});
    ~DBGrid() override;

    void setQuery(db::Query* query);
    db::Query* query() const { return query_; }

    // Re-reads the query: columns are rebuilt when its field names change
    // (so settings such as a hidden column survive a reopening of the same
    // statement), rows whenever anything changed.
    void refresh();

    int columnCount();
    GridColumn& column(int index);
    GridColumn* findColumn(const std::string& fieldName);
    void setColumnVisible(int index, bool visible);
    // Number of columns (fields) shown by the grid.
    int fieldCount() { return columnCount(); }
    int selectedIndex();
    void setSelectedIndex(int index);

    // Declares a column (the grid then keeps exactly the declared ones); the
    // reference stays valid for the grid's life.
    GridColumn& addColumn(const std::string& name, ColumnKind kind = ColumnKind::Text, int width = 64);
    // Binds a declared column to a field of the results (empty: none) and
    // titles it with the field's name.
    void bindColumn(int index, const std::string& fieldName);
    // The text the cell shows (a check box: its value as text); empty for a
    // null or unbound cell. Reads the rows as the grid last saw them, so a
    // cell-drawing handler may call it.
    std::string displayText(int row, int column) const;
    // Sets a check-box column of a row as the person's click would (a local
    // edit of the query); nothing when the column is bound to no field.
    void setCellChecked(int row, int column, bool checked);

    // The title of a column was clicked.
    std::function<void(GridColumn& column)> onTitleClick;
    // Runs for every cell painted, before the cell is drawn with the style.
    std::function<void(GridColumn& column, int row, CellStyle& style)> onCustomDrawCell;

    void setTitlesBold(bool bold);
    // The title under the mouse is drawn raised into a highlight.
    void setTitleHotTrack(bool on);
    // The column whose title is under the mouse; -1 when none or when
    // hot-tracking is off.
    int hotTitle() const;
    // The whole current row is selected (drawn highlighted), not one cell.
    void setRowSelect(bool on);
    // On: the columns share the grid's width. Off: each keeps its width.
    void setAutoWidth(bool on);
    // Each visible column as wide as its title and contents, at least its
    // minimum width.
    void fitColumnsToContents();

protected:
    void paintEvent(QPaintEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    class Model;
    class Delegate;
    class Header;
    friend class Model;
    friend class Delegate;
    bool changed() const;
    void bindFields();
    void syncCurrentRow();
    void applyWidths();
    QString cellText(int row, const GridColumn& column) const;
    void setCheck(int row, GridColumn& column, bool checked);

    db::Query* query_ = nullptr;
    Model* model_;
    Header* header_;
    // A deque: references to columns outlive later additions.
    std::deque<GridColumn> columns_;
    bool declared_ = false;
    bool autoWidth_ = false;
    bool applyingWidths_ = false;
    // What the grid last saw of the query.
    bool seenActive_ = false;
    int seenRows_ = -1;
    std::vector<std::string> seenNames_;
    bool bindingsChanged_ = false;
    bool syncing_ = false;
};

}  // namespace vcl
