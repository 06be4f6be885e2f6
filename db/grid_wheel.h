#pragma once
// Mouse-wheel handling of the database grids: one wheel event over a grid
// moves its query one row (towards the user: the next row, away: the prior
// one), whatever the distance turned, and then refresh shows the new current
// row where the grid's page shows it. The grid's own wheel scrolling does
// not happen; every other event keeps its normal handling.
#include <functional>

class QTableView;
class TDataSet;

void InstallWheelHook(QTableView* grid, TDataSet* query, std::function<void()> refresh = {});
