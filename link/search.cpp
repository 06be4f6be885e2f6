// The device search on the local network: the "ZAV" probe goes to the
// broadcast address of the host's /24, and every device that answers from the
// devices' port is listed in the TCP page's address box.
#include "link/port_pages.h"

#include "app/module.h"
#include "app/module_texts.h"
#include "link/search_address.h"
#include "platform/error_display.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

using namespace delk;

namespace {

const QByteArray ProbeWord = QByteArrayLiteral("ZAV");

// A search notice in the status field, in the language in force.
QString SearchNotice(const QString& text) { return ModuleText(RowSearchNotice).arg(text); }

// Opens the search socket, owned by the application so that it lives (and
// keeps hearing late answers) until the program ends. The devices' port is
// below 1024, which needs CAP_NET_BIND_SERVICE, and another program may hold
// it; the socket then takes a free port, where devices that answer to the
// sender's port are still heard. Null, with the reason, when neither works.
QUdpSocket* OpenSearchServer(const SearchSettings& cfg, QString* error)
{
    const auto mode = QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;
    for (const quint16 port : {cfg.listenPort, quint16(0)}) {
        auto* socket = new QUdpSocket(QCoreApplication::instance());
        socket->setObjectName(QStringLiteral("SearchServer"));
        if (socket->bind(cfg.bindAddress, port, mode)) return socket;
        *error = socket->errorString();
        delete socket;
    }
    return nullptr;
}

} // namespace

void TPortPages::btnSearchClick()
{
    w_->setEnabled(false);
    SearchIPList.clear();
    cmbTcpServerIP->clear();
    cmbTcpServerIP->clearEditText();
    // A notice of an earlier search no longer holds.
    if (w_->edStatus->text().startsWith(SearchNotice(QString()))) w_->edStatus->clear();
    const SearchSettings& cfg = SearchConfig();
    if (!SearchServer) {
        QString error;
        SearchServer = OpenSearchServer(cfg, &error);
        if (!SearchServer) {
            w_->edStatus->setText(SearchNotice(ModuleText(RowSearchNoSocket).arg(error)));
            w_->setEnabled(true);
            return;
        }
        connect(SearchServer, &QUdpSocket::readyRead, this, [this] { RunGuarded([this] { SearchUDPRead(); }); });
    }
    if (cfg.listenPort != 0 && SearchServer->localPort() != cfg.listenPort)
        w_->edStatus->setText(SearchNotice(ModuleText(RowSearchPortBusy).arg(cfg.listenPort)));
    tmeSearch->start();
}

void TPortPages::tmeSearchTimer()
{
    tmeSearch->stop();
    const SearchSettings& cfg = SearchConfig();
    const std::optional<QHostAddress> host = PickHostAddress(HostInterfaces(), cfg.interfaceName);
    if (!host) {
        w_->edStatus->setText(SearchNotice(ModuleText(RowSearchNoAddress)));
    } else if (SearchServer) {
        // Qt's UDP sockets may send to a broadcast address as they are.
        const QHostAddress target = SearchBroadcastAddress(*host);
        if (SearchServer->writeDatagram(ProbeWord, target, cfg.probePort) != ProbeWord.size())
            w_->edStatus->setText(SearchNotice(ModuleText(RowSearchProbeFailed).arg(SearchServer->errorString())));
    }
    w_->setEnabled(true);
}

void TPortPages::SearchUDPRead()
{
    if (!SearchServer) return;
    const int devicePort = SearchConfig().probePort;
    while (SearchServer->hasPendingDatagrams()) {
        const QNetworkDatagram answer = SearchServer->receiveDatagram();
        if (!answer.isValid()) break;
        const std::optional<QString> ip =
            SearchAnswerAddress(answer.senderAddress(), answer.senderPort(), answer.data(), devicePort);
        if (!ip || SearchIPList.contains(*ip)) continue;
        SearchIPList.append(*ip);
        cmbTcpServerIP->addItem(*ip);
        // The first device found stays the one shown, whatever answers later.
        cmbTcpServerIP->setCurrentIndex(0);
    }
}
