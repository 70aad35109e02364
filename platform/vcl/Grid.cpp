#include "vcl/Grid.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "db/Format.h"
#include "vcl/Application.h"

namespace vcl {

namespace {

bool isNumber(const db::Value& v) { return v.kind() == db::ValueKind::Integer || v.kind() == db::ValueKind::Float; }

QString cellString(const db::Value& v) {
    if (v.isNull()) return {};
    if (v.kind() == db::ValueKind::Float) return QString::fromStdString(db::floatToText(v.asFloat()));
    if (v.kind() == db::ValueKind::Blob) return QStringLiteral("(BLOB)");
    return QString::fromStdString(v.asText());
}

}  // namespace

class Grid::Model : public QAbstractTableModel {
public:
    explicit Model(Grid* grid) : QAbstractTableModel(grid), grid_(grid) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        if (parent.isValid()) return 0;
        return grid_->seenActive_ ? std::max(grid_->seenRows_, 0) : 0;
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : grid_->columnCount();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole && role != Qt::TextAlignmentRole) return {};
        const db::Value* v = value(index);
        if (!v) return {};
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignVCenter | (isNumber(*v) ? Qt::AlignRight : Qt::AlignLeft));
        // Painting must never throw: a value without a text form shows blank.
        try {
            return cellString(*v);
        } catch (...) {
            return {};
        }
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
        if (!q || !q->active() || index.column() >= static_cast<int>(grid_->fieldIndex_.size())) return nullptr;
        const int field = grid_->fieldIndex_[static_cast<std::size_t>(index.column())];
        if (field < 0 || field >= q->fieldCount() || index.row() >= q->recordCount()) return nullptr;
        return &q->valueAt(index.row(), field);
    }
    void reset(const std::function<void()>& change) {
        beginResetModel();
        change();
        endResetModel();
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
    QTableView::paintEvent(e);
}

void GridSite::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    db::Query* q = grid_->query_;
    if (grid_->syncing_ || !current.isValid() || !q || !q->active()) return;
    if (current.row() != q->recNo() - 1 && current.row() < q->recordCount())
        application().dispatch([&] { q->moveTo(current.row()); });
}

void GridSite::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    if (dx) grid_->footer_->update();
}

Grid::Grid(QWidget* parent, const std::string& name) : Widget(parent, name) {
    setFocusPolicy(Qt::NoFocus);
    setFrameStyle(QFrame::NoFrame);
    site_ = new GridSite(this);
    model_ = new Model(this);
    site_->setModel(model_);
    footer_ = new Footer(this);
    footer_->setVisible(false);
    setFocusProxy(site_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(site_, 1);
    layout->addWidget(footer_);
    auto repaintFooter = [this] { footer_->update(); };
    QObject::connect(site_->horizontalHeader(), &QHeaderView::sectionResized, footer_, repaintFooter);
    QObject::connect(site_->horizontalHeader(), &QHeaderView::geometriesChanged, footer_, repaintFooter);
}

Grid::~Grid() = default;

void Grid::setQuery(db::Query* query) {
    query_ = query;
    seenNames_.clear();
    seenRows_ = -1;
    refresh();
}

GridViewColumn& Grid::addColumn(GridViewColumn column) {
    model_->reset([&] {
        columns_.push_back(std::move(column));
        footerTexts_.resize(columns_.size());
        seenNames_.clear();  // field positions are looked up again
    });
    for (int i = 0; i < columnCount(); ++i) site_->horizontalHeader()->resizeSection(i, columns_[static_cast<std::size_t>(i)].width);
    refresh();
    return columns_.back();
}

void Grid::setFooterVisible(bool visible) { footer_->setVisible(visible); }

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

std::string Grid::cellText(int row, int column) {
    refresh();
    return model_->data(model_->index(row, column), Qt::DisplayRole).toString().toStdString();
}

int Grid::rowCount() {
    refresh();
    return model_->rowCount();
}

bool Grid::changed() const {
    const bool active = query_ && query_->active();
    if (active != seenActive_) return true;
    if (!active) return false;
    if (query_->recordCount() != seenRows_ || query_->fieldCount() != static_cast<int>(seenNames_.size())) return true;
    for (int i = 0; i < query_->fieldCount(); ++i)
        if (query_->field(i).fieldName() != seenNames_[static_cast<std::size_t>(i)]) return true;
    return false;
}

void Grid::refresh() {
    if (syncing_) return;
    syncing_ = true;
    if (changed()) {
        model_->reset([&] {
            const bool active = query_ && query_->active();
            seenActive_ = active;
            seenRows_ = active ? query_->recordCount() : 0;
            if (!active) return;
            seenNames_.clear();
            for (int i = 0; i < query_->fieldCount(); ++i) seenNames_.push_back(query_->field(i).fieldName());
            fieldIndex_.clear();
            for (const GridViewColumn& c : columns_) {
                const db::Field* f = query_->findField(c.fieldName);
                fieldIndex_.push_back(f ? f->index() : -1);
            }
        });
        computeSummaries();
        footer_->update();
    }
    syncCurrentRow();
    site_->viewport()->update();
    syncing_ = false;
}

void Grid::syncCurrentRow() {
    if (!query_ || !query_->active() || query_->isEmpty() || columns_.empty()) return;
    const int row = query_->recNo() - 1;
    if (row < 0 || row >= model_->rowCount()) return;
    const int col = std::max(site_->currentIndex().column(), 0);
    if (site_->currentIndex().row() != row) site_->setCurrentIndex(model_->index(row, col));
}

void Grid::computeSummaries() {
    std::fill(footerTexts_.begin(), footerTexts_.end(), std::string());
    const bool active = query_ && query_->active();
    for (const FooterSummary& s : summaries_) {
        if (s.column < 0 || s.column >= columnCount() || !active) continue;
        double value = 0;
        if (s.kind == SummaryKind::Count) {
            value = query_->recordCount();
        } else if (const db::Field* f = query_->findField(s.fieldName)) {
            for (int r = 0; r < query_->recordCount(); ++r) {
                const db::Value& v = query_->valueAt(r, f->index());
                if (isNumber(v)) value += v.asFloat();
            }
        }
        footerTexts_[static_cast<std::size_t>(s.column)] =
            s.format.empty() ? db::floatToText(value) : db::formatFloat(s.format, value);
    }
}

}  // namespace vcl
