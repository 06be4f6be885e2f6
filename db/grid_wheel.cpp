/*
 * Turns wheel events on a grid's viewport into single steps of its dataset through an event filter
 * that the grid owns as its child; the dataset is only pointed to and must outlive the grid.
 */
#include "db/grid_wheel.h"

#include "db/dataset.h"
#include "platform/error_display.h"

#include <QEvent>
#include <QTableView>
#include <QWheelEvent>

namespace {

class WheelHook : public QObject {
public:
    WheelHook(QTableView* grid, TDataSet* query, std::function<void()> refresh)
        : QObject(grid), query_(query), refresh_(std::move(refresh))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel) return QObject::eventFilter(watched, event);
        // Only the sign counts: -120 and -360 both move one row on, and 0, as from a purely
        // sideways turn, moves none but still refreshes.
        const int distance = static_cast<QWheelEvent*>(event)->angleDelta().y();
        RunGuarded([&] {
            if (distance < 0) query_->Next();
            else if (distance > 0) query_->Prior();
            if (refresh_) refresh_();
        });
        return true;
    }

private:
    TDataSet* query_;
    std::function<void()> refresh_;
};

} // namespace

void InstallWheelHook(QTableView* grid, TDataSet* query, std::function<void()> refresh)
{
    grid->viewport()->installEventFilter(new WheelHook(grid, query, std::move(refresh)));
}
