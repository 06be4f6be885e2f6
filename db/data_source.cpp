#include "db/data_source.h"

#include "app/form_helpers.h"
#include "platform/error_display.h"

#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <algorithm>

using namespace delk;

namespace {

class LeftElidedCells : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->textElideMode = Qt::ElideLeft;
    }
};

bool IsCardIdField(const QString& field) { return field.compare(QStringLiteral("CardID"), Qt::CaseInsensitive) == 0; }

} // namespace

TDataSource::TDataSource(TDataSet* dataSet, const QStringList& fields, QObject* parent)
    : QAbstractTableModel(parent), ds_(dataSet), fields_(fields)
{
    QObject::connect(ds_, &TDataSet::AboutToChange, this, [this] { beginResetModel(); });
    QObject::connect(ds_, &TDataSet::Changed, this, [this] {
        Reload();
        endResetModel();
        ApplyColumns();
    });
    QObject::connect(ds_, &TDataSet::RowsAboutToBeAppended, this,
                     [this](int first, int last) { beginInsertRows({}, first, last); });
    QObject::connect(ds_, &TDataSet::RowsAppended, this, [this] { endInsertRows(); });
    QObject::connect(ds_, &TDataSet::CurrentRowChanged, this, [this](int row) { FollowDataSet(row); });
    Reload();
}

void TDataSource::Reload()
{
    map_.clear();
    if (fields_.isEmpty()) {
        for (int i = 0; i < ds_->FieldCount(); ++i) map_.push_back(i);
    } else {
        for (const QString& f : fields_) map_.push_back(ds_->FieldIndex(f));
    }
}

void TDataSource::Bind(QTableView* grid)
{
    grid_ = grid;
    grid->setModel(this);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->hide();
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                     [this](const QModelIndex& current) { FollowGrid(current.row()); });
    ApplyColumns();
}

void TDataSource::SetColumnWidths(const QList<int>& widths)
{
    widths_ = widths;
    ApplyColumns();
}

void TDataSource::ApplyColumns()
{
    if (!grid_) return;
    // A card id column cuts its ids at the left; another column that took
    // its place in a new query draws as the grid does.
    if (!cardIdCells_) cardIdCells_ = new LeftElidedCells(this);
    for (int i = 0; i < columnCount(); ++i) {
        if (IsCardIdField(ColumnField(i)))
            grid_->setItemDelegateForColumn(i, cardIdCells_);
        else if (grid_->itemDelegateForColumn(i) == cardIdCells_)
            grid_->setItemDelegateForColumn(i, nullptr);
    }
    // The titles, then the widths that fit them.
    ApplyGridColumnTitles(grid_);
}

QString LongestColumnValue(const QString& field)
{
    static const QString dateTime = QStringLiteral("2047/12/31 23:59:59");
    static const QHash<QString, QString> longest = {
        {QStringLiteral("effectivedate"), dateTime}, {QStringLiteral("expiredate"), dateTime},
        {QStringLiteral("iodate"), dateTime},     {QStringLiteral("iotime"), QStringLiteral("23:59:59")},
        {QStringLiteral("cardno"), QStringLiteral("10000")}, {QStringLiteral("fingerno"), QStringLiteral("9999")},
        {QStringLiteral("deviceno"), QStringLiteral("9999")}, {QStringLiteral("iostatus"), QStringLiteral("Invalid Date Range")},
    };
    return longest.value(field.toLower());
}

namespace {

// The held rows whose values are measured; beyond them a column keeps the
// width the rows measured gave it.
constexpr int MeasuredRows = 5000;
// Of the values of a column, the few longest by their characters (a wide
// character counting twice) are measured in the font.
constexpr int MeasuredValues = 8;

// The width of text as the sum of its characters' advances (no kerning),
// the advances kept in cache: enough to find the few widest of many values.
int RoughWidth(const QString& text, const QFontMetrics& metrics, QHash<char16_t, int>& cache)
{
    int width = 0;
    for (const QChar c : text) {
        auto it = cache.constFind(c.unicode());
        if (it == cache.constEnd()) it = cache.insert(c.unicode(), metrics.horizontalAdvance(c));
        width += *it;
    }
    return width;
}

} // namespace

int TDataSource::TitleWidth(int column) const
{
    QHeaderView* header = grid_->horizontalHeader();
    QStyleOptionHeader title;
    title.initFrom(header);
    title.orientation = Qt::Horizontal;
    title.section = column;
    // A current row makes the header draw its titles bold.
    QFont font = header->font();
    const QVariant own = headerData(column, Qt::Horizontal, Qt::FontRole);
    if (own.canConvert<QFont>()) font = own.value<QFont>();
    font.setBold(true);
    title.fontMetrics = QFontMetrics(font);
    title.text = headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    const QVariant decoration = headerData(column, Qt::Horizontal, Qt::DecorationRole);
    title.icon = decoration.value<QIcon>();
    if (title.icon.isNull()) title.icon = QIcon(decoration.value<QPixmap>());
    if (header->isSortIndicatorShown()) title.sortIndicator = QStyleOptionHeader::SortDown;
    return header->style()->sizeFromContents(QStyle::CT_HeaderSection, &title, QSize(), header).width();
}

int TDataSource::ValueWidth(int column) const
{
    QStyle* style = grid_->style();
    const int textMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid_) + 1;
    const QFontMetrics metrics = grid_->fontMetrics();
    QHash<char16_t, int> advances;
    QStringList values;
    const QString fixed = LongestColumnValue(ColumnField(column));
    if (!fixed.isEmpty()) {
        values << fixed;
    } else if (column < int(map_.size()) && map_[size_t(column)] >= 0 && ds_->Active()) {
        const int field = map_[size_t(column)];
        const int rows = std::min(ds_->HeldRows(), MeasuredRows);
        std::vector<std::pair<int, QString>> longest;   // rough width, text: the longest few
        for (int r = 0; r < rows; ++r) {
            QString text = DisplayText(ds_->Value(r, field));
            const int rough = RoughWidth(text, metrics, advances);
            if (int(longest.size()) == MeasuredValues && rough <= longest.back().first) continue;
            longest.emplace_back(rough, std::move(text));
            std::sort(longest.begin(), longest.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
            if (int(longest.size()) > MeasuredValues) longest.pop_back();
        }
        for (auto& [rough, text] : longest) values << text;
    }
    // Each value measured as the grid's cells lay it out (the style's own
    // size of an item with that text, its margins included), so that a value
    // measured whole is drawn whole.
    QStyleOptionViewItem item;
    item.initFrom(grid_);
    item.widget = grid_;
    item.font = grid_->font();
    item.features = QStyleOptionViewItem::HasDisplay;
    item.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    int width = 0;
    for (const QString& v : values) {
        if (v.isEmpty()) continue;
        item.text = v;
        width = std::max(width, style->sizeFromContents(QStyle::CT_ItemViewItem, &item, QSize(), grid_).width());
    }
    if (width == 0) return 0;
    // The cell is the section less the grid line.
    const int line = grid_->showGrid() ? 1 : 0;
    const int picture = pictures_.value(column, 0);
    // A picture over the middle of the cell: the value (textMargin in from
    // the cell's left) stands left of it.
    if (picture > 0) return 2 * (width - textMargin) + picture + line;
    return width + line;
}

namespace {

// Which values stay whole first where a grid cannot show them all: the card
// id (the key of every row), then the other values of a fixed form (dates,
// times, numbers, status words), then free text (names, holder numbers),
// whose length has no bound.
int WholeFirstRank(const QString& field)
{
    if (IsCardIdField(field)) return 0;
    return LongestColumnValue(field).isEmpty() ? 2 : 1;
}

} // namespace

int TDataSource::ColumnRoom() const
{
    int room = grid_->width() - 2 * grid_->frameWidth();
    // A vertical scroll bar takes its width only where the rows need one.
    const int rowsHigh = rowCount() * grid_->verticalHeader()->defaultSectionSize();
    const int viewHigh = grid_->height() - 2 * grid_->frameWidth() - grid_->horizontalHeader()->sizeHint().height();
    if (ds_->CanFetchMore() || rowsHigh > viewHigh) room -= grid_->verticalScrollBar()->sizeHint().width();
    return room;
}

void TDataSource::FitColumns()
{
    if (!grid_) return;
    QHeaderView* header = grid_->horizontalHeader();
    const int n = columnCount();
    const size_t count = static_cast<size_t>(std::max(n, 0));
    std::vector<int> title(count), need(count), want(count);
    long titles = 0, needed = 0, wanted = 0;
    for (int i = 0; i < n; ++i) {
        const size_t k = size_t(i);
        title[k] = TitleWidth(i);
        need[k] = std::max(title[k], ValueWidth(i));
        want[k] = std::max(need[k], i < widths_.size() ? widths_[i] : header->defaultSectionSize());
        titles += title[k];
        needed += need[k];
        wanted += want[k];
    }
    const int room = ColumnRoom();
    std::vector<int> width = want;
    if (wanted > room && needed <= room) {
        // The given widths give way first: every value stays whole, and the
        // room beyond the values is shared in proportion to what the given
        // widths asked beyond them.
        const long extra = room - needed, spread = wanted - needed;
        for (size_t k = 0; k < count; ++k) width[k] = need[k] + int((want[k] - need[k]) * extra / spread);
    } else if (wanted > room) {
        // The values cannot all be whole: the titles stay whole, and the room
        // beyond them makes whole as many values as it can, in the order of
        // WholeFirstRank and the fewest pixels short first; a value that
        // cannot be whole gets what is left.
        width = title;
        std::vector<int> order(count);
        for (size_t k = 0; k < count; ++k) order[k] = int(k);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const int ra = WholeFirstRank(ColumnField(a)), rb = WholeFirstRank(ColumnField(b));
            if (ra != rb) return ra < rb;
            return need[size_t(a)] - title[size_t(a)] < need[size_t(b)] - title[size_t(b)];
        });
        long left = std::max(0L, long(room) - titles);
        for (int i : order) {
            const size_t k = size_t(i);
            const long take = std::min(left, long(need[k] - title[k]));
            width[k] += int(take);
            left -= take;
        }
    }
    for (int i = 0; i < n; ++i) header->resizeSection(i, width[size_t(i)]);
}

int TDataSource::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !ds_->Active() ? 0 : ds_->HeldRows();
}

int TDataSource::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid()) return 0;
    return fields_.isEmpty() ? int(map_.size()) : int(fields_.size());
}

QVariant TDataSource::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= int(map_.size())) return QVariant();
    if (role == Qt::DisplayRole) return DisplayText(ds_->Value(index.row(), map_[size_t(index.column())]));
    if (role == Qt::BackgroundRole && colors_.contains(index.column())) return colors_.value(index.column());
    if (role == Qt::TextAlignmentRole && alignments_.contains(index.column()))
        return QVariant::fromValue(alignments_.value(index.column()));
    return QVariant();
}

bool TDataSource::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && ds_->CanFetchMore(); }

void TDataSource::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid()) RunGuarded([this] { ds_->FetchMore(); });
}

QVariant TDataSource::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    if (titles_.contains(section)) return titles_.value(section);
    if (!fields_.isEmpty()) return fields_.value(section);
    return ds_->FieldName(section);
}

bool TDataSource::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (orientation != Qt::Horizontal || role != Qt::EditRole) return false;
    titles_.insert(section, value.toString());
    emit headerDataChanged(orientation, section, section);
    return true;
}

QString TDataSource::ColumnField(int column) const
{
    if (column < 0 || column >= int(map_.size())) return QString();
    return ds_->FieldName(map_[size_t(column)]);
}

void TDataSource::FollowDataSet(int row)
{
    if (syncing_ || !grid_ || row < 0) return;
    syncing_ = true;
    const int column = std::max(0, grid_->currentIndex().column());
    grid_->selectionModel()->setCurrentIndex(index(row, std::min(column, std::max(0, columnCount() - 1))),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grid_->scrollTo(grid_->currentIndex());
    syncing_ = false;
}

void TDataSource::FollowGrid(int row)
{
    if (syncing_) return;
    syncing_ = true;
    ds_->MoveTo(row);
    syncing_ = false;
}
