#pragma once
// The grid side of the data-access layer: a data source shows a query
// (db/dataset.h) in a grid, with the grid's current row kept in step with the
// query's.
#include "db/dataset.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QStringList>
#include <vector>

class QTableView;

// The longest text a column of this field can show, for the fields whose
// values have a fixed form (dates, times, status words, numbers); empty for
// the others, whose column is sized for the longest value the grid holds.
QString LongestColumnValue(const QString& field);

// Shows a query in a grid: one column per field name given (all fields when
// none), the grid's current row following the query's and the other way
// round. The column titles stay those the caption pass gave the grid.
class TDataSource : public QAbstractTableModel {
public:
    TDataSource(TDataSet* dataSet, const QStringList& fields, QObject* parent = nullptr);

    TDataSet* DataSet() const { return ds_; }
    // Shows the data set in grid (the data source becomes the grid's model).
    void Bind(QTableView* grid);
    // A ground colour for one column of the grid.
    void SetColumnColor(int column, const QColor& color) { colors_.insert(column, color); }
    // The alignment of one column's values (left by default).
    void SetColumnAlignment(int column, Qt::Alignment alignment) { alignments_.insert(column, alignment); }
    // The widths of the grid's first columns, in pixels.
    void SetColumnWidths(const QList<int>& widths);
    // A picture pictureWidth wide is drawn over the middle of the column's
    // cells: the column is sized so that the value stays visible left of it.
    void SetColumnPicture(int column, int pictureWidth) { pictures_.insert(column, pictureWidth); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // A paged data set (TDataSet::SetPageRows) reads on as the grid scrolls.
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role = Qt::EditRole) override;
    // The name of the data set field a grid column shows (empty when none).
    QString ColumnField(int column) const;
    // Sizes the bound grid's columns (again after every reset and language
    // switch): each at least its given width and room for its title as the
    // header draws it for a current row (bold, with its decoration) and for
    // the longest value it holds, in the fonts in use. Every column stays
    // within the grid's width (ColumnRoom): the given widths give way first;
    // where the values cannot all be whole, the titles stay whole and the
    // room beyond them makes whole as many values as it can, the card id
    // first, then the other values of a fixed form, then names.
    void FitColumns();
    // The width the columns have in the bound grid: inside its frame, less a
    // vertical scroll bar where the rows need one.
    int ColumnRoom() const;
    // The width a column needs for its title, and for its values.
    int TitleWidth(int column) const;
    int ValueWidth(int column) const;

private:
    void Reload();
    // Titles and widths of the bound grid, again after every reset.
    void ApplyColumns();
    void FollowDataSet(int row);
    void FollowGrid(int row);

    TDataSet* ds_;
    QStringList fields_;
    std::vector<int> map_;   // grid column -> data set field (-1: none)
    QHash<int, QString> titles_;
    QHash<int, QColor> colors_;
    QHash<int, Qt::Alignment> alignments_;
    QHash<int, int> pictures_;
    QList<int> widths_;
    QPointer<QTableView> grid_;
    // Draws a card id cut at its left (its leading zeros) where the cell is
    // too narrow, never at its end, where card ids differ.
    QStyledItemDelegate* cardIdCells_ = nullptr;
    bool syncing_ = false;
};
