#pragma once
// A read-only grid over a db::Query: one column per field (titled with the
// field's display name, rebuilt when the field names change), the current
// row following the query's, a selected column, title clicks and double
// clicks, and the title under the mouse drawn hot when asked. The grid reads
// the query live; call refresh() after opening, closing or moving it from
// code (every accessor below refreshes first, and painting picks changes up
// on its own). A grid whose columns the form declares is a Grid.
//
// Errors: painting never throws (a value without a text form shows blank);
// title clicks and moving the current row reach their handlers and the query
// through the application's dispatcher.
#include <functional>
#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QTableView>

#include "db/Query.h"
#include "vcl/Control.h"
#include "vcl/GridParts.h"

namespace vcl {

class DBGrid;

struct GridColumn {
    DBGrid* grid = nullptr;
    int index = 0;
    std::string fieldName;
    std::string title;
    bool visible = true;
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

    // The title of a column was clicked.
    std::function<void(GridColumn& column)> onTitleClick;

    void setTitlesBold(bool bold);
    // The title under the mouse is drawn raised into a highlight.
    void setTitleHotTrack(bool on);
    // The column whose title is under the mouse; -1 when none or when
    // hot-tracking is off.
    int hotTitle() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    class Model;
    bool changed() const;
    void syncCurrentRow();

    db::Query* query_ = nullptr;
    Model* model_;
    GridTitles* titles_;
    std::vector<GridColumn> columns_;
    // What the grid last saw of the query.
    SeenQuery seen_;
    bool syncing_ = false;
};

}  // namespace vcl
