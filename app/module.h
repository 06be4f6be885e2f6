#pragma once
// TfrmModule: the one main window. It owns every control and component and all
// of the program's event and timer handlers. Its members are declared here by
// subsystem: each fragment below belongs to the folder that defines those
// handlers, so every folder owns its part of the window.
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <future>
#include <memory>

class QAbstractButton;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSerialPort;
class QTabWidget;
class QTableView;
class QTcpSocket;
class QTimer;
class QUdpSocket;
class QWidget;
class TShape;

// The serial ports the system has, by the names a user knows (ttyUSB0, ttyS0).
QStringList SystemSerialPorts();

namespace delk {
class DeviceLink;
}
class TDataSet;
class TConnection;
class TDbModule;
class TAutoAddPanel;
class TCardViewPanel;
class THolderPanel;
class TFingerDataPanel;
class TTouchSensorPanel;
class TIOMonitorPanel;
class TCardFields;
class TFingerprintGroup;
class TIdentityGroup;
class TLogGroup;
class TPortPages;
class CardTransfer;
namespace reader {
struct ReaderPages;
}

class TfrmModule : public QMainWindow {
public:
    explicit TfrmModule(QWidget* owner = nullptr);
    ~TfrmModule() override;

#include "app/shell_members.h"
#include "link/link_members.h"

public:
    // The working database's components, and the panels that own their
    // controls and handlers; made once by the constructor, in this order.
    TDbModule* dbModule = nullptr;
    TAutoAddPanel* pnlAutoAddCard = nullptr;
    TCardViewPanel* pnlCardView = nullptr;
    THolderPanel* pnlAdd = nullptr;
    TFingerDataPanel* pnlFingerData = nullptr;
    TTouchSensorPanel* pnlIR = nullptr;
    TIOMonitorPanel* pnlIOMonitor = nullptr;
    // The controller's card fields: the hidden group gbCard, with its editors
    // in gbFingerprint and on the window.
    TCardFields* gbCard = nullptr;
    // The card transfers between the database and the controller, made after
    // the panels whose buttons they serve.
    CardTransfer* cardTransfer = nullptr;
    // Typed pointers to the reader pages on pcCommand.
    std::unique_ptr<reader::ReaderPages> readerPages;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
};

// The application's one main window.
extern TfrmModule* frmModule;
