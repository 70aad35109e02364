#pragma once
// A grid of the grid-and-editor kind: a table view over a db::Query whose
// columns the form declares. Unlike DBGrid, whose columns are the query's
// fields, this view shows only what was declared, whatever the query does.
// Each column shows the field it is bound to by name (ignoring case; when
// declared, or later with bindColumn; an unbound or absent field shows
// blank). A column is text or a check box. Cells are read-only, except a
// check-box column that is not marked read-only: the person's click (or
// Space) writes its checked or unchecked value, typed as its field, into
// the row as a local edit of the query (nothing reaches the server unless
// the query's owner sends it). Optional: a footer of summaries under chosen
// columns, a cell-drawing handler for the colours of each cell, hot titles,
// a row indicator.
//
// The cell area, GridSite, is the control that takes the focus and gets the
// person's keys and double clicks; keyboard conventions tell this kind of
// grid apart from a DBGrid by that class. The view reads the query live;
// call refresh() after opening, closing or moving the query from code (the
// readers of rows, cells and footer refresh first, and painting picks
// changes up too).
//
// Errors: painting never throws (a value without a text form shows blank);
// a cell-drawing handler, a check-box edit and moving the current row run
// through the application's dispatcher.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <QColor>
#include <QFrame>
#include <QTableView>

#include "db/Query.h"
#include "vcl/Control.h"
#include "vcl/GridParts.h"

namespace vcl {

class Grid;

enum class ColumnKind { Text, CheckBox };

struct GridViewColumn {
    std::string name{};  // the column's component name
    std::string caption{};
    std::string fieldName{};  // empty: bound to no field
    int width = 64;  // pixels
    Qt::Alignment headerAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    ColumnKind kind = ColumnKind::Text;
    // A check box is checked when its field reads checkedValue; the person's
    // click writes one of the two.
    std::string checkedValue = "1", uncheckedValue = "0";
    bool readOnly = true;
    // The narrowest the grid lays the column out, fitted or not.
    int minWidth = 0;
    // The cells' horizontal alignment; none: numbers right, the rest left.
    Qt::Alignment alignment = {};
    // As declared; later through Grid::setColumnVisible.
    bool visible = true;
};

// How one cell is drawn; a cell-drawing handler may change the colours.
struct CellStyle {
    bool selected = false;
    QColor font;
    QColor background;
};

// Count: the records of the view; Sum: the total of a numeric field (nulls add nothing).
enum class SummaryKind { Count, Sum };

struct FooterSummary {
    int column = 0;  // shown under this column
    std::string fieldName;
    SummaryKind kind = SummaryKind::Count;
    std::string format;  // a number picture, literal text included ("Total:,0")
};

// The cell area: what has the focus while the person works in the grid.
class GridSite : public Widget<QTableView> {
public:
    explicit GridSite(Grid* grid);
    Grid* grid() const { return grid_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    Grid* grid_;
};

class Grid : public Widget<QFrame> {
public:
    explicit Grid(QWidget* parent, const std::string& name = {});
    ~Grid() override;

    void setQuery(db::Query* query);
    db::Query* query() const { return query_; }

    // Declares a column after the others; the reference stays valid for the
    // grid's life.
    GridViewColumn& addColumn(GridViewColumn column);
    int columnCount() const { return static_cast<int>(columns_.size()); }
    GridViewColumn& column(int index) { return columns_.at(static_cast<std::size_t>(index)); }
    const GridViewColumn& column(int index) const { return columns_.at(static_cast<std::size_t>(index)); }
    // Binds a column to a field of the results (empty: none) and captions it
    // with the field's name.
    void bindColumn(int index, const std::string& fieldName);
    void setColumnVisible(int index, bool visible);

    void setFooterVisible(bool visible);
    bool footerVisible() const;
    void addFooterSummary(FooterSummary summary);
    // The footer's text under a column, as shown ("" when none).
    std::string footerText(int column);

    GridSite* site() const { return site_; }
    // The text of a cell's value (row 0-based, a declared column; a check
    // box: its field's text); empty for a null or unbound cell. Called while
    // the grid paints (from a cell-drawing handler), it reads the rows as
    // the grid last saw them.
    std::string cellText(int row, int column);
    int rowCount();
    // Sets a check-box column of a row as the person's click would (a local
    // edit of the query); nothing when the column is bound to no field.
    void setCellChecked(int row, int column, bool checked);

    // Runs for every cell painted, before the cell is drawn with the style.
    std::function<void(GridViewColumn& column, int row, CellStyle& style)> onCustomDrawCell;

    // Widths. Automatic width on: the text columns share the grid's width
    // (check boxes keep theirs). Off (the default): each column keeps its
    // width, and the last one shown takes whatever is left unless
    // setLastColumnFills(false). A width the person drags stays when the
    // query reopens.
    void setAutoWidth(bool on);
    void setLastColumnFills(bool on);
    // Each text column shown as wide as its caption and contents, at least
    // its minimum width.
    void fitColumnsToContents();

    // The title under the mouse is drawn raised into a highlight.
    void setTitleHotTrack(bool on);
    // The column whose title is under the mouse; -1 when none or when
    // hot-tracking is off.
    int hotTitle() const;
    // A strip left of the rows, numbering them and marking the current one.
    void setIndicator(bool on);
    void setRowHeight(int pixels);

    // Re-reads the query: field positions, rows and summaries.
    void refresh();

private:
    class Model;
    class Delegate;
    class Footer;
    friend class GridSite;
    bool changed() const;
    void bindFields();
    void syncCurrentRow(int preferredColumn);
    void applyLayout();
    int lastShownColumn() const;
    void computeSummaries();
    QString text(int row, int column) const;
    void setCheck(int row, int column, bool checked);

    db::Query* query_ = nullptr;
    // A deque: references to columns outlive later additions.
    std::deque<GridViewColumn> columns_;
    std::vector<int> fieldIndex_;  // of each declared column in the query; -1 when absent
    std::vector<FooterSummary> summaries_;
    std::vector<std::string> footerTexts_;  // per declared column
    GridSite* site_;
    GridTitles* titles_;
    Model* model_;
    Footer* footer_;
    bool autoWidth_ = false;
    bool lastColumnFills_ = true;
    bool applyingLayout_ = false;
    // What the grid last saw of the query.
    SeenQuery seen_;
    bool bindingsChanged_ = false;
    bool syncing_ = false;
    bool painting_ = false;
};

}  // namespace vcl
