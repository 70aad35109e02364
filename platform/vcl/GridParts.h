#pragma once
// What the two grids (DBGrid and Grid) share: how a value reads in a cell,
// what a grid last saw of its query, and their title strip, which can draw
// the title under the mouse hot.
//
// Errors: none; cellString never throws (a value without a text form reads
// blank), so painting can call it.
#include <algorithm>
#include <string>
#include <vector>

#include <QHeaderView>
#include <QString>

#include "db/Query.h"
#include "db/Value.h"

namespace vcl {

// The text a cell shows for a value: a null QString for null, floats in the
// session's format, "(BLOB)" for binary data.
QString cellString(const db::Value& value);

// The field names of a query, in order.
std::vector<std::string> fieldNames(db::Query& query);

// What a grid last saw of its query: whether it was open, its rows and its
// field names. The grid rebuilds when the query no longer matches.
struct SeenQuery {
    bool active = false;
    int rows = -1;
    std::vector<std::string> names;

    // The query (null: none) is no longer as seen.
    bool differs(db::Query* query) const;
    // The rows the grid shows.
    int rowCount() const { return active ? std::max(rows, 0) : 0; }
};

// A horizontal title strip. With hot-tracking on, the title under the mouse
// is drawn with a highlight tint and a bar along its bottom edge.
class GridTitles : public QHeaderView {
public:
    explicit GridTitles(QWidget* parent);

    void setHotTrack(bool on);
    // The title under the mouse; -1 when none or when hot-tracking is off.
    int hotTitle() const { return hotTrack_ ? hot_ : -1; }

protected:
    void mouseMoveEvent(QMouseEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    void setHot(int section);
    bool hotTrack_ = false;
    int hot_ = -1;
};

}  // namespace vcl
