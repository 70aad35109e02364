/*
 * Shows the records of a db::Query as a table and keeps view and query in step both ways. refresh
 * compares the query with the snapshot in seen_, rebuilds the model when they differ, then puts
 * the view's current cell on the query's record; in turn, moving the current cell in GridSite
 * moves the query. The model reads cell values live but takes its row count from the snapshot. The
 * delegate draws cells and turns clicks into check-state writes, which setCheck carries out as
 * edits of the query. syncing_ and painting_ mark the times when a refresh must not start.
 */
#include "vcl/Grid.h"

#include <charconv>

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include "db/Format.h"
#include "vcl/Application.h"
#include "vcl/GridParts.h"

namespace vcl {

namespace {

// Decides both right alignment in the model and what a Sum adds up; a value of another kind, null
// included, counts as no number.
bool isNumber(const db::Value& v) { return v.kind() == db::ValueKind::Integer || v.kind() == db::ValueKind::Float; }

// Field names as the form writes them: without regard to case, accented
// letters included.
bool sameName(const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

// Returns the position of the first field that matches, so with duplicate names the later ones are
// never reached; -1 when there is none.
int fieldPosition(db::Query& q, const std::string& name) {
    // An unbound column has an empty name; leaving here keeps it from matching a field whose own
    // name is empty.
    if (name.empty()) return -1;
    for (int i = 0; i < q.fieldCount(); ++i)
        if (sameName(q.field(i).fieldName(), name)) return i;
    return -1;
}

// The value a check-box column writes, typed as its field: a numeric flag
// stays a number, so the row reads back as it would from the server.
db::Value typedValue(db::FieldType type, const std::string& text) {
    if (type == db::FieldType::Integer) {
        std::int64_t n = 0;
        // The whole text must be consumed: "12" becomes the integer 12, while "12a" stops at the
        // letter and falls through to be written as text.
        const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        if (ec == std::errc() && p == text.data() + text.size()) return db::Value(n);
    }
    if (type == db::FieldType::Float) {
        if (auto d = db::textToFloat(text)) return db::Value(*d);
    }
    return db::Value(text);
}

}  // namespace

// The table model over the grid's declared columns. It stores no cells: rows are counted from
// seen_, values come from the query on demand, and changes to the row or column count have to go
// through reset.
class Grid::Model : public QAbstractTableModel {
public:
    explicit Model(Grid* grid) : QAbstractTableModel(grid), grid_(grid) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        if (parent.isValid()) return 0;
        // Counted from the snapshot, not the live query, because a view must not see its row count
        // change outside a model reset.
        return grid_->seen_.rowCount();
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : grid_->columnCount();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (index.column() >= grid_->columnCount()) return {};
        const GridViewColumn& c = grid_->column(index.column());
        if (c.kind == ColumnKind::CheckBox) {
            // The comparison is on text and exact, case included. With a checkedValue of "1", a
            // cell whose text is "0" or blank is unchecked, and so is any other text.
            if (role == Qt::CheckStateRole)
                return grid_->text(index.row(), index.column()) == QString::fromStdString(c.checkedValue) ? Qt::Checked
                                                                                                          : Qt::Unchecked;
            if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
            // No display text for a check column, so its field's raw value is not drawn beside the
            // box.
            return {};
        }
        if (role == Qt::DisplayRole) {
            const QString text = grid_->text(index.row(), index.column());
            return text.isNull() ? QVariant() : QVariant(text);
        }
        if (role == Qt::TextAlignmentRole) {
            // A declared horizontal alignment wins over the one derived from the value. Its
            // vertical bits are dropped, since cells are centred vertically in either case.
            if (c.alignment & Qt::AlignHorizontal_Mask)
                return QVariant::fromValue((c.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
            const db::Value* v = value(index);
            if (!v) return {};
            return QVariant::fromValue(Qt::AlignVCenter | (isNumber(*v) ? Qt::AlignRight : Qt::AlignLeft));
        }
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        if (index.isValid() && index.column() < grid_->columnCount()) {
            const GridViewColumn& c = grid_->column(index.column());
            // This flag is what makes a cell editable by the person: both setData and the
            // delegate's editorEvent test it before they change anything.
            if (c.kind == ColumnKind::CheckBox && !c.readOnly) f |= Qt::ItemIsUserCheckable;
        }
        return f;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::CheckStateRole || !(flags(index) & Qt::ItemIsUserCheckable)) return false;
        const bool checked = value.toInt() == Qt::Checked;
        // The write runs through the dispatcher because the call comes from inside Qt's event
        // handling, where an exception must not pass through.
        application().dispatch([&] { grid_->setCheck(index.row(), index.column(), checked); });
        return true;
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || section < 0 || section >= grid_->columnCount())
            return QAbstractTableModel::headerData(section, o, role);
        const GridViewColumn& c = grid_->column(section);
        if (role == Qt::DisplayRole) return QString::fromStdString(c.caption);
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(c.headerAlignment);
        return {};
    }
    const db::Value* value(const QModelIndex& index) const {
        db::Query* q = grid_->query_;
        // fieldIndex_ is filled by bindFields and holds one entry for each declared column, -1 for
        // a column without a field.
        if (!q || !q->active() || index.column() >= static_cast<int>(grid_->fieldIndex_.size())) return nullptr;
        const int field = grid_->fieldIndex_[static_cast<std::size_t>(index.column())];
        // Row and field are checked against the query as it is now: it may have lost records or
        // fields since the last refresh, while the view still asks for the old rows.
        if (field < 0 || field >= q->fieldCount() || index.row() < 0 || index.row() >= q->recordCount()) return nullptr;
        // Points into the query's own data, so use it at once and don't keep it across a change to
        // the query.
        return &q->valueAt(index.row(), field);
    }
    // Runs change between the begin and end of a model reset. The view drops its current index and
    // selection here, which is why refresh notes the column beforehand and restores the position
    // afterwards.
    void reset(const std::function<void()>& change) {
        beginResetModel();
        change();
        endResetModel();
    }
    void rowChanged(int row) { emit dataChanged(index(row, 0), index(row, columnCount() - 1)); }

private:
    Grid* grid_;
};

// Draws cells itself where the grid asks for more than plain text: a
// cell-drawing handler, or a check box centred in its column.
class Grid::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(Grid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index.column() >= grid_->columnCount()) return;
        GridViewColumn& c = grid_->column(index.column());
        // Without a handler, a text cell keeps the standard drawing. Once a handler is set, every
        // cell takes the path below, whether or not the handler changes its colours.
        if (!grid_->onCustomDrawCell && c.kind != ColumnKind::CheckBox) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        CellStyle style;
        style.selected = option.state & QStyle::State_Selected;
        const QPalette& pal = option.palette;
        style.font = pal.color(style.selected ? QPalette::HighlightedText : QPalette::Text);
        style.background = pal.color(style.selected ? QPalette::Highlight : QPalette::Base);
        // The style already holds the palette's colours for the cell's selection state, so a
        // handler that changes nothing leaves the usual look. The handler runs before the
        // painter's state is saved or anything is drawn.
        if (grid_->onCustomDrawCell) application().dispatch([&] { grid_->onCustomDrawCell(c, index.row(), style); });
        painter->save();
        painter->fillRect(option.rect, style.background);
        QWidget* site = grid_->site();
        if (c.kind == ColumnKind::CheckBox) {
            QStyleOptionViewItem box(option);
            QStyle* st = site->style();
            const int w = st->pixelMetric(QStyle::PM_IndicatorWidth, &option, site);
            const int h = st->pixelMetric(QStyle::PM_IndicatorHeight, &option, site);
            // Centres the box in the cell. For a cell 64 wide and 19 high at 0,0 the centre is
            // 31,9; a 13 by 13 indicator then starts at 25,3 and covers 25 to 37 across.
            box.rect = QRect(option.rect.center().x() - w / 2, option.rect.center().y() - h / 2, w, h);
            // The old on and off bits are cleared first so that exactly one is set below. The
            // selected bit goes too, as the background fill already shows the selection.
            box.state &= ~(QStyle::State_On | QStyle::State_Off | QStyle::State_Selected);
            box.state |= index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
            st->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, site);
        } else {
            painter->setPen(style.font);
            painter->setFont(option.font);
            // Three pixels stay free on each side, so a 64 pixel cell leaves 58 for text; longer
            // text ends in an ellipsis.
            const QRect r = option.rect.adjusted(3, 0, -3, 0);
            Qt::Alignment a = index.data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask;
            // An unbound column gives no alignment at all, which reads as zero here.
            if (!a) a = Qt::AlignLeft;
            const QString text = option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, r.width());
            painter->drawText(r, a | Qt::AlignVCenter, text);
        }
        painter->restore();
    }

    // A click anywhere in an editable check cell, or Space on it, flips it.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        // Read-only check boxes and text columns stop here, so their events go on to the view's
        // own handling.
        if (!(model->flags(index) & Qt::ItemIsUserCheckable)) return false;
        bool flip = false;
        switch (event->type()) {
        case QEvent::MouseButtonRelease: {
            auto* m = static_cast<QMouseEvent*>(event);
            // The flip happens on release, and only if the left button comes up inside the cell;
            // dragging out of it first cancels the click.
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
        // The new state is the opposite of what the cell shows now. It goes through the model, so
        // Model::setData and Grid::setCheck do the writing.
        return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }

private:
    Grid* grid_;
};

// The summaries, each drawn under its column and following the columns as
// they are resized or scrolled.
class Grid::Footer : public QWidget {
public:
    explicit Footer(Grid* grid) : QWidget(grid), grid_(grid) {
        setFixedHeight(fontMetrics().height() + 8);
        setAutoFillBackground(true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, 0, width(), 0);
        p.setPen(palette().color(QPalette::WindowText));
        GridSite* site = grid_->site_;
        QHeaderView* h = site->horizontalHeader();
        // Section positions count from the view's viewport, but the footer starts at the grid's
        // left edge, so the frame and any visible row strip are added. With a frame of 1, no strip
        // and a section at 64 that is 100 wide, the text starts at 68 and has 94 pixels.
        const int left = site->frameWidth() + (site->verticalHeader()->isVisible() ? site->verticalHeader()->width() : 0);
        for (int c = 0; c < grid_->columnCount(); ++c) {
            const std::string& text = grid_->footerTexts_[static_cast<std::size_t>(c)];
            if (text.empty() || h->isSectionHidden(c)) continue;
            const QRect r(left + h->sectionViewportPosition(c) + 3, 1, h->sectionSize(c) - 6, height() - 2);
            p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft, QString::fromStdString(text));
        }
    }

private:
    Grid* grid_;
};

GridSite::GridSite(Grid* grid) : Widget(grid, "GridSite"), grid_(grid) {
    // Installed before the header settings below, which would otherwise go to the header it
    // replaces. The Grid constructor also relies on its type when it casts the header to
    // GridTitles.
    setHorizontalHeader(new GridTitles(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setFocusPolicy(Qt::StrongFocus);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(19);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
}

void GridSite::paintEvent(QPaintEvent* e) {
    // The query changed behind the grid's back: catch up once the paint is over.
    if (!grid_->syncing_ && grid_->changed())
        QTimer::singleShot(0, this, [this] { application().dispatch([&] { grid_->refresh(); }); });
    // A cell-drawing handler may read cells; nothing is re-read meanwhile.
    struct Painting {
        bool& flag;
        explicit Painting(bool& f) : flag(f) { flag = true; }
        ~Painting() { flag = false; }
    } painting(grid_->painting_);
    QTableView::paintEvent(e);
}

void GridSite::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    db::Query* q = grid_->query_;
    // While refresh runs, the view is following the query; moving the query from here would send
    // the change back to where it came from.
    if (grid_->syncing_ || !current.isValid() || !q || !q->active()) return;
    // recNo counts from 1 and view rows from 0, so row 4 matches record 5. An equal position
    // causes no move, and a row past the live record count is ignored.
    if (current.row() != q->recNo() - 1 && current.row() < q->recordCount())
        application().dispatch([&] { q->moveTo(current.row()); });
}

void GridSite::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    // The footer's texts sit under the columns, so only sideways scrolling shifts them.
    if (dx) grid_->footer_->update();
}

Grid::Grid(QWidget* parent, const std::string& name) : Widget(parent, name) {
    setFocusPolicy(Qt::NoFocus);
    setFrameStyle(QFrame::NoFrame);
    site_ = new GridSite(this);
    titles_ = static_cast<GridTitles*>(site_->horizontalHeader());
    model_ = new Model(this);
    site_->setModel(model_);
    site_->setItemDelegate(new Delegate(this));
    footer_ = new Footer(this);
    footer_->setVisible(false);
    // The frame itself takes no focus; giving the focus to the grid hands it to the cell area.
    setFocusProxy(site_);
    auto* layout = new QVBoxLayout(this);
    // With no margins or spacing, the site and the footer share a left edge, which the footer's
    // column positions depend on.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(site_, 1);
    layout->addWidget(footer_);
    auto repaintFooter = [this] { footer_->update(); };
    QObject::connect(titles_, &QHeaderView::sectionResized, footer_, repaintFooter);
    QObject::connect(titles_, &QHeaderView::geometriesChanged, footer_, repaintFooter);
    // A width the person drags stays when the query reopens (a stretched
    // section's width is the grid's doing, not the person's).
    QObject::connect(titles_, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        // Resizes made by applyLayout or by automatic width are not the person's choice and must
        // not overwrite the declared widths. A size of 0 comes from hiding a section; storing it
        // would lose the width to use when the column is shown again.
        if (applyingLayout_ || autoWidth_ || size <= 0 || section < 0 || section >= columnCount()) return;
        if (lastColumnFills_ && section == lastShownColumn()) return;
        columns_[static_cast<std::size_t>(section)].width = size;
    });
}

Grid::~Grid() = default;

void Grid::setQuery(db::Query* query) {
    query_ = query;
    seen_.names.clear();
    // No real record count is -1, and bindingsChanged_ is set as well, so the refresh below
    // rebuilds even if the new query resembles the old one. The grid keeps a plain pointer and
    // does not own the query.
    seen_.rows = -1;
    bindingsChanged_ = true;
    refresh();
}

GridViewColumn& Grid::addColumn(GridViewColumn column) {
    // The column, its footer text and its field position are added together inside one reset,
    // because the model and the footer index all three by column number.
    model_->reset([&] {
        columns_.push_back(std::move(column));
        footerTexts_.resize(columns_.size());
        bindFields();
    });
    applyLayout();
    // If refresh returns early, as during a paint, this flag stays set and a later refresh or
    // paint picks the new column up.
    bindingsChanged_ = true;
    refresh();
    return columns_.back();
}

void Grid::bindColumn(int index, const std::string& fieldName) {
    GridViewColumn& c = column(index);
    c.fieldName = fieldName;
    // The caption is replaced along with the binding, so a caption of your own has to be set after
    // this call; an empty field name leaves an empty title. The reset that follows makes the
    // header read it.
    c.caption = fieldName;
    bindingsChanged_ = true;
    refresh();
}

void Grid::setColumnVisible(int index, bool visible) {
    column(index).visible = visible;
    // Another column may now be the last shown.
    applyLayout();
    footer_->update();
}

void Grid::setFooterVisible(bool visible) { footer_->setVisible(visible); }

// Asks whether the footer was hidden, not whether it is on screen, so the answer is right before
// the form is first shown.
bool Grid::footerVisible() const { return !footer_->isHidden(); }

void Grid::addFooterSummary(FooterSummary summary) {
    summaries_.push_back(std::move(summary));
    computeSummaries();
    footer_->update();
}

std::string Grid::footerText(int column) {
    refresh();
    return footerTexts_.at(static_cast<std::size_t>(column));
}

QString Grid::text(int row, int column) const {
    // Does not refresh, unlike the public readers, since the model calls it for each cell while
    // the view is painting.
    const db::Value* v = model_->value(model_->index(row, column));
    return v ? cellString(*v) : QString();
}

std::string Grid::cellText(int row, int column) {
    refresh();
    return text(row, column).toStdString();
}

int Grid::rowCount() {
    refresh();
    return model_->rowCount();
}

void Grid::setCellChecked(int row, int column, bool checked) {
    refresh();
    // Nothing happens on a text column. readOnly is not tested here: it governs the person's
    // clicks, through Model::flags.
    if (this->column(column).kind == ColumnKind::CheckBox) setCheck(row, column, checked);
}

void Grid::setCheck(int row, int column, bool checked) {
    const int field = fieldIndex_.at(static_cast<std::size_t>(column));
    if (!query_ || !query_->active() || field < 0 || field >= query_->fieldCount() || row < 0 ||
        row >= query_->recordCount())
        return;
    const GridViewColumn& c = this->column(column);
    // field() names no row, so the query has to stand on the row before edit. The edited row
    // therefore becomes the query's current record.
    query_->moveTo(row);
    query_->edit();
    db::Field& f = query_->field(field);
    // The text is converted to the field's own type: a checked value of "1" goes into an integer
    // field as the number 1 and into a text field as "1".
    f.setValue(typedValue(f.dataType(), checked ? c.checkedValue : c.uncheckedValue));
    query_->post();
    // The row count and fields are the same as before, so repainting the row and recomputing the
    // totals is enough; no model reset is needed.
    model_->rowChanged(row);
    computeSummaries();
    footer_->update();
}

void Grid::setAutoWidth(bool on) {
    // The columns' stored widths are left alone while automatic width is on, so switching it off
    // brings them back.
    autoWidth_ = on;
    applyLayout();
}

void Grid::setLastColumnFills(bool on) {
    lastColumnFills_ = on;
    applyLayout();
}

void Grid::fitColumnsToContents() {
    refresh();
    for (int i = 0; i < columnCount(); ++i) {
        GridViewColumn& c = column(i);
        if (!c.visible || c.kind == ColumnKind::CheckBox) continue;
        site_->resizeColumnToContents(i);
        // Stored here explicitly because the resize handler skips a last column that fills the
        // grid. Contents 40 wide with a minWidth of 60 give 60.
        c.width = std::max(site_->columnWidth(i), c.minWidth);
        site_->setColumnWidth(i, c.width);
    }
}

void Grid::setTitleHotTrack(bool on) { titles_->setHotTrack(on); }

int Grid::hotTitle() const { return titles_->hotTitle(); }

void Grid::setIndicator(bool on) { site_->verticalHeader()->setVisible(on); }

void Grid::setRowHeight(int pixels) { site_->verticalHeader()->setDefaultSectionSize(pixels); }

int Grid::lastShownColumn() const {
    // Asks the view rather than the column's visible flag, so the answer matches the section the
    // header is really stretching; -1 when all are hidden.
    for (int i = columnCount() - 1; i >= 0; --i)
        if (!site_->isColumnHidden(i)) return i;
    return -1;
}

void Grid::applyLayout() {
    // Tells the resize handler that the widths set below are the grid's own.
    applyingLayout_ = true;
    titles_->setStretchLastSection(!autoWidth_ && lastColumnFills_);
    // The header may have fewer sections than there are declared columns, and setting the mode of
    // a missing section is not allowed.
    for (int i = 0; i < columnCount() && i < titles_->count(); ++i) {
        const GridViewColumn& c = column(i);
        site_->setColumnHidden(i, !c.visible);
        // A check box keeps its width; text columns share what is left.
        const bool fixed = c.kind == ColumnKind::CheckBox;
        titles_->setSectionResizeMode(i, autoWidth_ && !fixed ? QHeaderView::Stretch
                                         : fixed             ? QHeaderView::Fixed
                                                             : QHeaderView::Interactive);
        // Stretched sections get their size from the header, so they are skipped. Otherwise a
        // width of 30 with a minWidth of 50 is laid out at 50, while the stored 30 stays.
        if (!autoWidth_ || fixed) titles_->resizeSection(i, std::max(c.width, c.minWidth));
    }
    applyingLayout_ = false;
}

bool Grid::changed() const { return bindingsChanged_ || seen_.differs(query_); }

void Grid::bindFields() {
    // Every column starts as unbound, so with no open query no old position survives to point at
    // the wrong field.
    fieldIndex_.assign(columns_.size(), -1);
    if (!query_ || !query_->active()) return;
    for (std::size_t i = 0; i < columns_.size(); ++i) fieldIndex_[i] = fieldPosition(*query_, columns_[i].fieldName);
}

void Grid::refresh() {
    // Stops re-entry: changing the current cell below can lead back here, and a reset must not
    // happen during a paint.
    if (syncing_ || painting_) return;
    syncing_ = true;
    int column = -1;
    if (changed()) {
        // Read before the reset clears the current index. It stays -1 when nothing is rebuilt, and
        // syncCurrentRow then uses the view's own column.
        column = site_->currentIndex().column();
        model_->reset([&] {
            const bool active = query_ && query_->active();
            // The snapshot changes inside the reset, because Model::rowCount answers from it.
            seen_.active = active;
            seen_.rows = active ? query_->recordCount() : 0;
            seen_.names = active ? fieldNames(*query_) : std::vector<std::string>();
            bindFields();
            bindingsChanged_ = false;
        });
        // What a reset may have dropped: hidden columns and widths.
        applyLayout();
        computeSummaries();
        footer_->update();
    }
    syncCurrentRow(column);
    // Repaints even without a rebuild: values may have been edited while the rows and field names
    // stayed the same.
    site_->viewport()->update();
    syncing_ = false;
}

void Grid::syncCurrentRow(int preferredColumn) {
    if (!query_ || !query_->active() || query_->isEmpty()) return;
    // From the query's count, which starts at 1, to the view's, which starts at 0: record 3 is row
    // 2.
    const int row = query_->recNo() - 1;
    if (row < 0 || row >= model_->rowCount()) return;
    int col = preferredColumn >= 0 ? preferredColumn : site_->currentIndex().column();
    // With no usable column, as after the first load, the first visible one is taken. If every
    // column is hidden, the current cell is left as it is.
    if (col < 0 || col >= columnCount()) {
        col = -1;
        for (int i = 0; i < columnCount() && col < 0; ++i)
            if (column(i).visible) col = i;
    }
    if (col < 0) return;
    const QModelIndex current = site_->currentIndex();
    if (current.row() != row || current.column() != col) site_->setCurrentIndex(model_->index(row, col));
}

void Grid::computeSummaries() {
    // All texts are cleared first, so a closed query or a summary for a column that doesn't exist
    // leaves its place blank.
    std::fill(footerTexts_.begin(), footerTexts_.end(), std::string());
    const bool active = query_ && query_->active();
    for (const FooterSummary& s : summaries_) {
        if (s.column < 0 || s.column >= columnCount() || !active) continue;
        double value = 0;
        if (s.kind == SummaryKind::Count) {
            value = query_->recordCount();
        } else if (const int f = fieldPosition(*query_, s.fieldName); f >= 0) {
            for (int r = 0; r < query_->recordCount(); ++r) {
                const db::Value& v = query_->valueAt(r, f);
                // Values that are not numbers are passed over: 2, null and 3.5 give 5.5. A Sum
                // whose field is absent shows zero rather than a blank.
                if (isNumber(v)) value += v.asFloat();
            }
        }
        // Each column has one text, so of two summaries under the same column the one added later
        // is shown.
        footerTexts_[static_cast<std::size_t>(s.column)] =
            s.format.empty() ? db::floatToText(value) : db::formatFloat(s.format, value);
    }
}

}  // namespace vcl
