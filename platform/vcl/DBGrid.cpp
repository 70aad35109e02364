/*
 * Shows the rows of a db::Query in a Qt table view without copying them. The inner model draws its
 * cells straight from the query, while its row and column counts come from seen_ and columns_, the
 * grid's last picture of it. refresh() compares that picture with the query, resets the model when
 * they differ, then puts the current cell on the query's record. In the other direction,
 * currentChanged() moves the query when the current row changes. syncing_ marks the first
 * direction so that it doesn't set off the second.
 */
#include "vcl/DBGrid.h"

#include <QTimer>

#include "vcl/Application.h"
#include "vcl/GridParts.h"

namespace vcl {

// The counts come from the grid's stored picture, not from the query, because Qt needs a model
// whose shape changes only between beginResetModel and endResetModel.
class DBGrid::Model : public QAbstractTableModel {
public:
    explicit Model(DBGrid* grid) : QAbstractTableModel(grid), grid_(grid) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        if (parent.isValid()) return 0;
        return grid_->seen_.rowCount();
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(grid_->columns_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        db::Query* q = grid_->query_;
        if (role != Qt::DisplayRole || !q || !q->active()) return {};
        // The query may have shrunk since the last refresh, so the index is checked against its
        // live counts. If the grid saw 10 rows and 7 remain, rows 7 to 9 come out blank.
        if (index.row() >= q->recordCount() || index.column() >= q->fieldCount()) return {};
        const QString text = cellString(q->valueAt(index.row(), index.column()));
        return text.isNull() ? QVariant() : QVariant(text);
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, o, role);
        if (section < 0 || section >= static_cast<int>(grid_->columns_.size())) return {};
        return QString::fromStdString(grid_->columns_[static_cast<std::size_t>(section)].title);
    }
    // Whatever alters seen_ or columns_ belongs inside the change callback, so that the view drops
    // its old indexes around it. The current cell is lost in the process and the caller has to set
    // it again.
    void reset(const std::function<void()>& change) {
        beginResetModel();
        change();
        endResetModel();
    }

private:
    DBGrid* grid_;
};

DBGrid::DBGrid(QWidget* parent, const std::string& name)
    : Widget(parent, name), model_(new Model(this)), titles_(new GridTitles(this)) {
    setHorizontalHeader(titles_);
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setFocusPolicy(Qt::StrongFocus);
    verticalHeader()->setDefaultSectionSize(18);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QObject::connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        application().dispatch([&] {
            if (section < 0 || section >= static_cast<int>(columns_.size())) return;
            if (onTitleClick) onTitleClick(columns_[static_cast<std::size_t>(section)]);
        });
    });
}

DBGrid::~DBGrid() = default;

void DBGrid::setQuery(db::Query* query) {
    query_ = query;
    refresh();
}

// Compares the stored picture with the query, so it is also the test for whether a model reset is
// needed.
bool DBGrid::changed() const { return seen_.differs(query_); }

void DBGrid::refresh() {
    // Setting the current cell below calls back into currentChanged(), and handlers may use
    // accessors that refresh. The flag makes such a nested call return at once.
    if (syncing_) return;
    syncing_ = true;
    if (changed()) {
        // Read before the reset, which clears the current index.
        const int selected = currentIndex().column();
        model_->reset([&] {
            const bool active = query_ && query_->active();
            std::vector<std::string> names = active ? fieldNames(*query_) : std::vector<std::string>();
            // A closed query keeps its columns, so a reopening of the same
            // statement finds them as they were left.
            if (active && names != seen_.names) {
                // New columns start visible, and references or pointers to the old GridColumn
                // objects become invalid here.
                columns_.clear();
                for (int i = 0; i < static_cast<int>(names.size()); ++i) {
                    GridColumn c;
                    c.grid = this;
                    c.index = i;
                    c.fieldName = names[static_cast<std::size_t>(i)];
                    c.title = query_->field(i).displayName();
                    columns_.push_back(c);
                }
                seen_.names = names;
            }
            seen_.active = active;
            seen_.rows = active ? query_->recordCount() : 0;
        });
        // Carries the visible flags over to the header, whose sections know nothing of GridColumn.
        for (const GridColumn& c : columns_) setColumnHidden(c.index, !c.visible);
        // Row 0 only holds the column until syncCurrentRow() finds the real row. If column 5 was
        // selected and the new statement has three fields, the index is invalid and
        // syncCurrentRow() falls back to the first visible column.
        if (model_->rowCount() > 0 && selected >= 0) setCurrentIndex(model_->index(0, selected));
    }
    syncCurrentRow();
    viewport()->update();
    syncing_ = false;
}

void DBGrid::syncCurrentRow() {
    if (!query_ || !query_->active() || query_->isEmpty()) return;
    // recNo() counts from 1 and model rows from 0, so record 3 is row 2. A result outside the
    // model's rows leaves the current cell alone.
    const int row = query_->recNo() - 1;
    if (row < 0 || row >= model_->rowCount()) return;
    int col = currentIndex().column();
    // With no column selected yet the first visible one is taken; if all are hidden, no cell
    // becomes current.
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

// An index out of range throws std::out_of_range. The reference holds until a refresh rebuilds the
// columns.
GridColumn& DBGrid::column(int index) {
    refresh();
    return columns_.at(static_cast<std::size_t>(index));
}

// Ignores case and returns the first match, or nullptr. The pointer lasts no longer than a
// reference from column().
GridColumn* DBGrid::findColumn(const std::string& fieldName) {
    refresh();
    for (GridColumn& c : columns_)
        if (QString::fromStdString(c.fieldName).compare(QString::fromStdString(fieldName), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

void DBGrid::setColumnVisible(int index, bool visible) {
    // Stored in the column as well as in the view, because refresh() reapplies this flag after a
    // reset.
    column(index).visible = visible;
    setColumnHidden(index, !visible);
}

// Gives 0, not -1, when no cell is current.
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

void DBGrid::setTitlesBold(bool bold) {
    QFont f = horizontalHeader()->font();
    f.setBold(bold);
    horizontalHeader()->setFont(f);
}

void DBGrid::setTitleHotTrack(bool on) { titles_->setHotTrack(on); }

int DBGrid::hotTitle() const { return titles_->hotTitle(); }

void DBGrid::paintEvent(QPaintEvent* e) {
    // The query changed behind the grid's back: catch up once the paint is over.
    if (!syncing_ && changed()) QTimer::singleShot(0, this, [this] { application().dispatch([&] { refresh(); }); });
    // This paint still uses the old counts, which data() tolerates; a model reset in the middle of
    // painting would pull the indexes from under the view.
    QTableView::paintEvent(e);
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // During a refresh the new row came from the query, so it must not be sent back to it.
    if (syncing_ || !current.isValid() || !query_ || !query_->active()) return;
    // A move to another column of the same record, such as row 4 while recNo() is 5, leaves the
    // query where it is.
    if (current.row() != query_->recNo() - 1 && current.row() < query_->recordCount())
        application().dispatch([&] { query_->moveTo(current.row()); });
}

}  // namespace vcl
