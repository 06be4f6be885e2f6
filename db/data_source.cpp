#include "db/data_source.h"

#include "app/form_helpers.h"
#include "platform/error_display.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableView>

using namespace delk;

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
    // The titles, then the widths that fit them.
    if (grid_) ApplyGridColumnTitles(grid_);
}

QString LongestColumnValue(const QString& field)
{
    // A card id, and a holder number, which the I/O monitor fills with the
    // UID of a card no holder has: 16 hexadecimal digits.
    static const QString uid = QStringLiteral("DDDDDDDDDDDDDDDD");
    static const QString dateTime = QStringLiteral("2047/12/31 23:59:59");
    static const QHash<QString, QString> longest = {
        {QStringLiteral("cardid"), uid},          {QStringLiteral("holderno"), uid},
        {QStringLiteral("effectivedate"), dateTime}, {QStringLiteral("expiredate"), dateTime},
        {QStringLiteral("iodate"), dateTime},     {QStringLiteral("iotime"), QStringLiteral("23:59:59")},
        {QStringLiteral("cardno"), QStringLiteral("10000")}, {QStringLiteral("fingerno"), QStringLiteral("9999")},
        {QStringLiteral("deviceno"), QStringLiteral("9999")}, {QStringLiteral("iostatus"), QStringLiteral("Invalid Date Range")},
    };
    return longest.value(field.toLower());
}

void TDataSource::FitColumns()
{
    if (!grid_) return;
    // At least the given width, and room for the title and for the longest
    // value the column can hold, in the font in use (the widths given were
    // measured in another font).
    QHeaderView* header = grid_->horizontalHeader();
    QStyle* style = grid_->style();
    const int cellMargin = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid_) + 1) + 2;
    for (int i = 0; i < columnCount(); ++i) {
        int width = i < widths_.size() ? widths_[i] : header->sectionSize(i);
        QStyleOptionHeader title;
        title.initFrom(header);
        title.text = headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        title.fontMetrics = header->fontMetrics();
        width = qMax(width, style->sizeFromContents(QStyle::CT_HeaderSection, &title, QSize(), header).width());
        const QString value = LongestColumnValue(ColumnField(i));
        if (!value.isEmpty()) width = qMax(width, grid_->fontMetrics().horizontalAdvance(value) + cellMargin);
        header->resizeSection(i, width);
    }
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
