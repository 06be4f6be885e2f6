#pragma once
// The I/O monitor (pnlIOMonitor): the access events of the linked device,
// hidden over the lower part of the window until Show I/O View.
#include <QFrame>
#include <QStyledItemDelegate>

class QLineEdit;
class QPushButton;
class QTableView;
class TfrmModule;

namespace delk {

// Draws the I/O monitor's status column as its word where the status has one.
class IoStatusDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale& locale) const override;
};

} // namespace delk

class TIOMonitorPanel : public QFrame {
public:
    explicit TIOMonitorPanel(TfrmModule* window);

    QTableView* dbgIOMonitor = nullptr;
    QPushButton* btnFlashIOData = nullptr;
    // The holder of a double-clicked event, hidden until then.
    QFrame* pnlInvalidCardID = nullptr;
    QLineEdit* edtInvalidCardID = nullptr;
    QPushButton* SpeedButton13 = nullptr;
};
