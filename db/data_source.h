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
#include <QStringList>
#include <vector>

class QTableView;

// The longest text a column of this field can show (empty: not bounded).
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
    // The widths of the grid's first columns, in pixels.
    void SetColumnWidths(const QList<int>& widths);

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
    // Widens the bound grid's columns to their titles and longest values in
    // the grid's font (again after a language switch).
    void FitColumns();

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
    QList<int> widths_;
    QPointer<QTableView> grid_;
    bool syncing_ = false;
};
