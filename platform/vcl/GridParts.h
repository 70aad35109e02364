#pragma once
// What the two grids (DBGrid and Grid) share: how a value reads in a cell,
// and their title strip, which can draw the title under the mouse hot.
//
// Errors: none; cellString never throws (a value without a text form reads
// blank), so painting can call it.
#include <QHeaderView>
#include <QString>

#include "db/Value.h"

namespace vcl {

// The text a cell shows for a value: a null QString for null, floats in the
// session's format, "(BLOB)" for binary data.
QString cellString(const db::Value& value);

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
