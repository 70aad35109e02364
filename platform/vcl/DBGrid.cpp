#include "vcl/DBGrid.h"

#include <charconv>

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

#include "db/Format.h"
#include "vcl/Application.h"

namespace vcl {
namespace {

bool sameName(const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

// The value a check-box column writes, typed as its field: a numeric flag
// stays a number, so the row reads back as it would from the server.
db::Value typedValue(db::FieldType type, const std::string& text) {
    if (type == db::FieldType::Integer) {
        std::int64_t n = 0;
        const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        if (ec == std::errc() && p == text.data() + text.size()) return db::Value(n);
    }
    if (type == db::FieldType::Float) {
        if (auto d = db::textToFloat(text)) return db::Value(*d);
    }
    return db::Value(text);
}

}  // namespace

class DBGrid::Model : public QAbstractTableModel {
public:
    explicit Model(DBGrid* grid) : QAbstractTableModel(grid), grid_(grid) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        if (parent.isValid()) return 0;
        return grid_->seenActive_ ? std::max(grid_->seenRows_, 0) : 0;
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(grid_->columns_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (index.column() >= static_cast<int>(grid_->columns_.size())) return {};
        const GridColumn& c = grid_->columns_[static_cast<std::size_t>(index.column())];
        if (c.kind == ColumnKind::CheckBox) {
            if (role == Qt::CheckStateRole)
                return grid_->cellText(index.row(), c) == QString::fromStdString(c.checkedValue) ? Qt::Checked
                                                                                                 : Qt::Unchecked;
            if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
            return {};
        }
        if (role != Qt::DisplayRole) return {};
        const QString text = grid_->cellText(index.row(), c);
        return text.isNull() ? QVariant() : QVariant(text);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        if (index.isValid() && index.column() < static_cast<int>(grid_->columns_.size())) {
            const GridColumn& c = grid_->columns_[static_cast<std::size_t>(index.column())];
            if (c.kind == ColumnKind::CheckBox && !c.readOnly) f |= Qt::ItemIsUserCheckable;
        }
        return f;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::CheckStateRole || !(flags(index) & Qt::ItemIsUserCheckable)) return false;
        GridColumn& c = grid_->columns_[static_cast<std::size_t>(index.column())];
        const bool checked = value.toInt() == Qt::Checked;
        application().dispatch([&] { grid_->setCheck(index.row(), c, checked); });
        return true;
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || section < 0 || section >= static_cast<int>(grid_->columns_.size()))
            return QAbstractTableModel::headerData(section, o, role);
        const GridColumn& c = grid_->columns_[static_cast<std::size_t>(section)];
        if (role == Qt::DisplayRole) return QString::fromStdString(c.title);
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(c.titleAlignment);
        return {};
    }
    void reset(const std::function<void()>& change) {
        beginResetModel();
        change();
        endResetModel();
    }
    void rowChanged(int row) { emit dataChanged(index(row, 0), index(row, columnCount() - 1)); }

private:
    DBGrid* grid_;
};

// Draws cells itself where the grid asks for more than plain text: a
// cell-drawing handler, or a check box centred in its column.
class DBGrid::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(DBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index.column() >= static_cast<int>(grid_->columns_.size())) return;
        GridColumn& c = grid_->columns_[static_cast<std::size_t>(index.column())];
        if (!grid_->onCustomDrawCell && c.kind != ColumnKind::CheckBox) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        CellStyle style;
        style.selected = option.state & QStyle::State_Selected;
        const QPalette& pal = option.palette;
        style.font = pal.color(style.selected ? QPalette::HighlightedText : QPalette::Text);
        style.background = pal.color(style.selected ? QPalette::Highlight : QPalette::Base);
        if (grid_->onCustomDrawCell) application().dispatch([&] { grid_->onCustomDrawCell(c, index.row(), style); });
        painter->save();
        painter->fillRect(option.rect, style.background);
        if (c.kind == ColumnKind::CheckBox) {
            QStyleOptionViewItem box(option);
            QStyle* st = grid_->style();
            const int w = st->pixelMetric(QStyle::PM_IndicatorWidth, &option, grid_);
            const int h = st->pixelMetric(QStyle::PM_IndicatorHeight, &option, grid_);
            box.rect = QRect(option.rect.center().x() - w / 2, option.rect.center().y() - h / 2, w, h);
            box.state &= ~(QStyle::State_On | QStyle::State_Off | QStyle::State_Selected);
            box.state |= index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
            st->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, grid_);
        } else {
            painter->setPen(style.font);
            painter->setFont(option.font);
            const QRect r = option.rect.adjusted(3, 0, -3, 0);
            const QString text = option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, r.width());
            painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, text);
        }
        painter->restore();
    }

    // A click anywhere in an editable check cell, or Space on it, flips it.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (!(model->flags(index) & Qt::ItemIsUserCheckable)) return false;
        bool flip = false;
        switch (event->type()) {
        case QEvent::MouseButtonRelease: {
            auto* m = static_cast<QMouseEvent*>(event);
            flip = m->button() == Qt::LeftButton && option.rect.contains(m->position().toPoint());
            break;
        }
        case QEvent::MouseButtonDblClick: return false;  // the grid's double click, not a second flip
        case QEvent::KeyPress: {
            const int k = static_cast<QKeyEvent*>(event)->key();
            flip = k == Qt::Key_Space || k == Qt::Key_Select;
            break;
        }
        default: break;
        }
        if (!flip) return false;
        const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }

private:
    DBGrid* grid_;
};

// The title strip: clickable titles and, when asked, the one under the mouse
// drawn hot.
class DBGrid::Header : public QHeaderView {
public:
    explicit Header(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
        setMouseTracking(true);
        viewport()->setMouseTracking(true);
    }
    bool hotTrack = false;
    int hot = -1;

    void setHot(int section) {
        if (section == hot) return;
        const int old = hot;
        hot = section;
        if (old >= 0) updateSection(old);
        if (hot >= 0) updateSection(hot);
    }

protected:
    void mouseMoveEvent(QMouseEvent* e) override {
        QHeaderView::mouseMoveEvent(e);
        if (hotTrack) setHot(logicalIndexAt(e->position().toPoint()));
    }
    bool viewportEvent(QEvent* e) override {
        if (e->type() == QEvent::Leave) setHot(-1);
        return QHeaderView::viewportEvent(e);
    }
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        // The style may leave the painter clipped or transformed.
        painter->save();
        QHeaderView::paintSection(painter, rect, logicalIndex);
        painter->restore();
        if (!hotTrack || logicalIndex != hot || !rect.isValid()) return;
        painter->save();
        QColor tint = palette().color(QPalette::Highlight);
        tint.setAlpha(48);
        painter->fillRect(rect.adjusted(0, 0, -1, -1), tint);
        painter->fillRect(QRect(rect.left(), rect.bottom() - 2, rect.width(), 3), palette().color(QPalette::Highlight));
        painter->restore();
    }
};

DBGrid::DBGrid(QWidget* parent, const std::string& name)
    : Widget(parent, name), model_(new Model(this)), header_(new Header(this)) {
    setHorizontalHeader(header_);
    setModel(model_);
    setItemDelegate(new Delegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setFocusPolicy(Qt::StrongFocus);
    verticalHeader()->setDefaultSectionSize(18);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    QObject::connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        application().dispatch([&] {
            if (section < 0 || section >= static_cast<int>(columns_.size())) return;
            if (onTitleClick) onTitleClick(columns_[static_cast<std::size_t>(section)]);
        });
    });
    // A width the person drags stays when the query reopens.
    QObject::connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (applyingWidths_ || !declared_ || autoWidth_ || section >= static_cast<int>(columns_.size())) return;
        if (size > 0) columns_[static_cast<std::size_t>(section)].width = size;
    });
}

DBGrid::~DBGrid() = default;

void DBGrid::setQuery(db::Query* query) {
    query_ = query;
    refresh();
}

bool DBGrid::changed() const {
    if (bindingsChanged_) return true;
    const bool active = query_ && query_->active();
    if (active != seenActive_) return true;
    if (!active) return false;
    if (query_->recordCount() != seenRows_ || query_->fieldCount() != static_cast<int>(seenNames_.size())) return true;
    for (int i = 0; i < query_->fieldCount(); ++i)
        if (query_->field(i).fieldName() != seenNames_[static_cast<std::size_t>(i)]) return true;
    return false;
}

void DBGrid::bindFields() {
    const bool active = query_ && query_->active();
    for (GridColumn& c : columns_) {
        c.field = -1;
        if (!active) continue;
        if (!declared_) {
            c.field = c.index;
            continue;
        }
        if (c.fieldName.empty()) continue;
        for (int i = 0; i < query_->fieldCount(); ++i)
            if (sameName(query_->field(i).fieldName(), c.fieldName)) {
                c.field = i;
                break;
            }
    }
}

void DBGrid::refresh() {
    if (syncing_) return;
    syncing_ = true;
    if (changed()) {
        const int selected = currentIndex().column();
        model_->reset([&] {
            const bool active = query_ && query_->active();
            std::vector<std::string> names;
            if (active)
                for (int i = 0; i < query_->fieldCount(); ++i) names.push_back(query_->field(i).fieldName());
            // A closed query keeps its columns, so a reopening of the same
            // statement finds them as they were left.
            if (!declared_ && active && names != seenNames_) {
                columns_.clear();
                for (int i = 0; i < static_cast<int>(names.size()); ++i) {
                    GridColumn c;
                    c.grid = this;
                    c.index = i;
                    c.fieldName = names[static_cast<std::size_t>(i)];
                    c.title = query_->field(i).displayName();
                    columns_.push_back(c);
                }
            }
            if (active) seenNames_ = names;
            seenActive_ = active;
            seenRows_ = active ? query_->recordCount() : 0;
            bindFields();
            bindingsChanged_ = false;
        });
        for (const GridColumn& c : columns_) setColumnHidden(c.index, !c.visible);
        // A reset header forgets its sections' sizes.
        if (declared_) applyWidths();
        if (model_->rowCount() > 0 && selected >= 0) setCurrentIndex(model_->index(0, selected));
    }
    syncCurrentRow();
    viewport()->update();
    syncing_ = false;
}

QString DBGrid::cellText(int row, const GridColumn& c) const {
    db::Query* q = query_;
    if (!q || !q->active() || c.field < 0) return {};
    if (row < 0 || row >= q->recordCount() || c.field >= q->fieldCount()) return {};
    // Painting must never throw: a value without a text form shows blank.
    try {
        const db::Value& v = q->valueAt(row, c.field);
        if (v.isNull()) return {};
        if (v.kind() == db::ValueKind::Float) return QString::fromStdString(db::floatToText(v.asFloat()));
        if (v.kind() == db::ValueKind::Blob) return QStringLiteral("(BLOB)");
        return QString::fromStdString(v.asText());
    } catch (...) {
        return {};
    }
}

std::string DBGrid::displayText(int row, int column) const {
    if (column < 0 || column >= static_cast<int>(columns_.size())) return {};
    return cellText(row, columns_[static_cast<std::size_t>(column)]).toStdString();
}

void DBGrid::syncCurrentRow() {
    if (!query_ || !query_->active() || query_->isEmpty()) return;
    const int row = query_->recNo() - 1;
    if (row < 0 || row >= model_->rowCount()) return;
    int col = currentIndex().column();
    if (col < 0) {
        for (const GridColumn& c : columns_)
            if (c.visible) {
                col = c.index;
                break;
            }
    }
    if (col < 0) return;
    if (currentIndex().row() != row || currentIndex().column() != col) setCurrentIndex(model_->index(row, col));
}

int DBGrid::columnCount() {
    refresh();
    return static_cast<int>(columns_.size());
}

GridColumn& DBGrid::column(int index) {
    refresh();
    return columns_.at(static_cast<std::size_t>(index));
}

GridColumn* DBGrid::findColumn(const std::string& fieldName) {
    refresh();
    for (GridColumn& c : columns_)
        if (sameName(c.fieldName, fieldName)) return &c;
    return nullptr;
}

void DBGrid::setColumnVisible(int index, bool visible) {
    column(index).visible = visible;
    setColumnHidden(index, !visible);
}

int DBGrid::selectedIndex() {
    refresh();
    const int c = currentIndex().column();
    return c < 0 ? 0 : c;
}

void DBGrid::setSelectedIndex(int index) {
    refresh();
    if (index < 0 || index >= static_cast<int>(columns_.size())) return;
    const int row = std::max(currentIndex().row(), 0);
    if (model_->rowCount() == 0) return;
    setCurrentIndex(model_->index(row, index));
}

GridColumn& DBGrid::addColumn(const std::string& name, ColumnKind kind, int width) {
    if (!declared_) {
        // The columns built from a query give way to the declared ones.
        model_->reset([&] { columns_.clear(); });
        declared_ = true;
    }
    model_->reset([&] {
        GridColumn c;
        c.grid = this;
        c.index = static_cast<int>(columns_.size());
        c.name = name;
        c.kind = kind;
        c.width = width;
        columns_.push_back(c);
        bindFields();
    });
    applyWidths();
    return columns_.back();
}

void DBGrid::bindColumn(int index, const std::string& fieldName) {
    GridColumn& c = columns_.at(static_cast<std::size_t>(index));
    c.fieldName = fieldName;
    c.title = fieldName;
    bindingsChanged_ = true;
    refresh();
}

void DBGrid::setCellChecked(int row, int column, bool checked) {
    refresh();
    GridColumn& c = columns_.at(static_cast<std::size_t>(column));
    if (c.kind == ColumnKind::CheckBox) setCheck(row, c, checked);
}

void DBGrid::setCheck(int row, GridColumn& c, bool checked) {
    if (!query_ || !query_->active() || c.field < 0 || row < 0 || row >= query_->recordCount()) return;
    query_->moveTo(row);
    query_->edit();
    db::Field& f = query_->field(c.field);
    f.setValue(typedValue(f.dataType(), checked ? c.checkedValue : c.uncheckedValue));
    query_->post();
    model_->rowChanged(row);
}

void DBGrid::setTitlesBold(bool bold) {
    QFont f = horizontalHeader()->font();
    f.setBold(bold);
    horizontalHeader()->setFont(f);
}

void DBGrid::setTitleHotTrack(bool on) {
    header_->hotTrack = on;
    if (!on) header_->setHot(-1);
}

int DBGrid::hotTitle() const { return header_->hotTrack ? header_->hot : -1; }

void DBGrid::setRowSelect(bool on) {
    setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

void DBGrid::setAutoWidth(bool on) {
    autoWidth_ = on;
    applyWidths();
}

void DBGrid::applyWidths() {
    applyingWidths_ = true;
    QHeaderView* h = horizontalHeader();
    h->setStretchLastSection(false);
    for (GridColumn& c : columns_) {
        if (c.index >= model_->columnCount()) continue;
        // A check box keeps its width; text columns share what is left.
        const bool fixed = c.kind == ColumnKind::CheckBox;
        h->setSectionResizeMode(c.index, autoWidth_ && !fixed ? QHeaderView::Stretch
                                         : fixed             ? QHeaderView::Fixed
                                                             : QHeaderView::Interactive);
        if (declared_ && (!autoWidth_ || fixed)) setColumnWidth(c.index, std::max(c.width, c.minWidth));
    }
    applyingWidths_ = false;
}

void DBGrid::fitColumnsToContents() {
    refresh();
    for (GridColumn& c : columns_) {
        if (!c.visible || c.kind == ColumnKind::CheckBox) continue;
        resizeColumnToContents(c.index);
        c.width = std::max(columnWidth(c.index), c.minWidth);
        setColumnWidth(c.index, c.width);
    }
}

void DBGrid::paintEvent(QPaintEvent* e) {
    // The query changed behind the grid's back: catch up once the paint is over.
    if (!syncing_ && changed()) QTimer::singleShot(0, this, [this] { application().dispatch([&] { refresh(); }); });
    QTableView::paintEvent(e);
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (syncing_ || !current.isValid() || !query_ || !query_->active()) return;
    if (current.row() != query_->recNo() - 1 && current.row() < query_->recordCount())
        application().dispatch([&] { query_->moveTo(current.row()); });
}

}  // namespace vcl
