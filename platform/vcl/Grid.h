#pragma once
// A grid of the grid-and-editor kind: a table view over a db::Query whose
// columns the form declares (caption, field, width, header alignment), with
// an optional footer of summaries under chosen columns. Unlike DBGrid, whose
// columns are the query's fields, this view shows only what was declared.
//
// The cell area, GridSite, is the control that takes the focus; keyboard
// conventions tell this kind of grid apart from a DBGrid by that class.
// Read-only. The view reads the query live; call refresh() after opening,
// closing or moving the query from code (painting picks changes up too).
//
// Errors: painting never throws (a value without a text form shows blank);
// moving the current row reaches the query through the dispatcher.
#include <string>
#include <vector>

#include <QFrame>
#include <QTableView>

#include "db/Query.h"
#include "vcl/Control.h"

namespace vcl {

class Grid;

struct GridViewColumn {
    std::string name;  // the column's component name
    std::string caption;
    std::string fieldName;
    int width = 64;  // pixels; the last column takes whatever width is left
    Qt::Alignment headerAlignment = Qt::AlignLeft | Qt::AlignVCenter;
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

    GridViewColumn& addColumn(GridViewColumn column);
    int columnCount() const { return static_cast<int>(columns_.size()); }
    const GridViewColumn& column(int index) const { return columns_.at(static_cast<std::size_t>(index)); }

    void setFooterVisible(bool visible);
    bool footerVisible() const;
    void addFooterSummary(FooterSummary summary);
    // The footer's text under a column, as shown ("" when none).
    std::string footerText(int column);

    GridSite* site() const { return site_; }
    // The text a cell shows (row 0-based, a declared column).
    std::string cellText(int row, int column);
    int rowCount();

    // Re-reads the query: field positions, rows and summaries.
    void refresh();

private:
    class Model;
    class Footer;
    friend class GridSite;
    bool changed() const;
    void syncCurrentRow();
    void computeSummaries();

    db::Query* query_ = nullptr;
    std::vector<GridViewColumn> columns_;
    std::vector<int> fieldIndex_;  // of each declared column in the query; -1 when absent
    std::vector<FooterSummary> summaries_;
    std::vector<std::string> footerTexts_;  // per declared column
    GridSite* site_;
    Model* model_;
    Footer* footer_;
    bool seenActive_ = false;
    int seenRows_ = -1;
    std::vector<std::string> seenNames_;
    bool syncing_ = false;
};

}  // namespace vcl
