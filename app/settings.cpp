// Start-up defaults and the stored port and language settings.
#include "app/globals.h"
#include "app/module.h"
#include "app/module_texts.h"
#include "link/link_state.h"
#include "link/mode_text.h"
#include "link/port_pages.h"
#include "platform/errors.h"
#include "platform/registry.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QSerialPortInfo>
#include <QTabWidget>

using namespace delk;

QString ComPortName;
QString ComBaudRate;
QString NetIP;
QString NetPort;

const QString PortSettingsKey = QStringLiteral("\\Software\\NARVO\\DELKCommandTools");

// The serial ports the system has, by the names a user knows (ttyUSB0, ttyS0).
QStringList SystemSerialPorts()
{
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) names << info.portName().trimmed();
    return names;
}

void TfrmModule::ReadStoredLanguage()
{
    LanguageFlag = QStringLiteral("English");
    LanguageIndex = 0;
    try {
        TRegistry reg;
        if (reg.OpenKeyReadOnly(PortSettingsKey) && reg.ValueExists(QStringLiteral("LanguageFlag"))) {
            LanguageFlag = reg.ReadString(QStringLiteral("LanguageFlag"));
            LanguageIndex = LanguageFlag == QLatin1String("ChineseGB") ? 1 : LanguageFlag == QLatin1String("ChineseBIG5") ? 2 : 0;
        }
    } catch (const DelkError&) {
        // An unreadable settings file never stops the start: English stands.
    }
}

void TfrmModule::FormCreate()
{
    ComPortName = QStringLiteral("COM1");
    ComBaudRate = QStringLiteral("19200,E,8,1");
    NetPort = QStringLiteral("5001");
    NetIP = QStringLiteral("192.168.1.101");
    // The language was read before the controls were made (ReadStoredLanguage).
    int portType = 0;

    pcPort->move(2, pcPort->y());
    pnStop->move(2, 2);
    pnStop->hide();

    try {
        TRegistry reg;
        if (reg.OpenKeyReadOnly(PortSettingsKey)) {
            portType = reg.ValueExists(QStringLiteral("TYPE")) ? reg.ReadInteger(QStringLiteral("TYPE")) : 0;
            ComBaudRate = reg.ValueExists(QStringLiteral("ComBaudRate")) ? reg.ReadString(QStringLiteral("ComBaudRate"))
                                                                          : QStringLiteral("19200,E,8,1");
            ComPortName = reg.ValueExists(QStringLiteral("ComPortName")) ? reg.ReadString(QStringLiteral("ComPortName"))
                                                                          : QStringLiteral("COM1");
            NetIP = reg.ValueExists(QStringLiteral("NetIP")) ? reg.ReadString(QStringLiteral("NetIP"))
                                                              : QStringLiteral("192.168.1.101");
            NetPort = reg.ValueExists(QStringLiteral("NetPort")) ? reg.ReadString(QStringLiteral("NetPort"))
                                                                  : QStringLiteral("5003");
            reg.CloseKey();
        }
    } catch (const DelkError&) {
        // An unreadable settings file never stops the start: what was read stands.
    }

    pcPort->cmbComPort->clear();
    pcPort->cmbComPort->addItems(serialPorts_.valid() ? serialPorts_.get() : SystemSerialPorts());
    if (pcPort->cmbComPort->count() == 0)
        for (int i = 1; i <= 16; ++i) pcPort->cmbComPort->addItem(QStringLiteral("COM%1").arg(i));
    pcPort->cmbComPort->setCurrentIndex(0);
    const int stored = pcPort->cmbComPort->findText(ComPortName);
    if (stored >= 0) pcPort->cmbComPort->setCurrentIndex(stored);

    const ModeTextIndexes idx = ModeTextToIndexes(ComBaudRate);
    const int baud = pcPort->cmbComBaud->findText(idx.baud);
    if (baud >= 0) pcPort->cmbComBaud->setCurrentIndex(baud);
    pcPort->cmbComParity->setCurrentIndex(idx.parity);
    pcPort->cmbComData->setCurrentIndex(idx.data);
    pcPort->cmbComStop->setCurrentIndex(idx.stop);

    pcPort->cmbTcpServerIP->setEditText(NetIP);
    pcPort->edTcpServerPort->setText(NetPort);
    pcPort->setCurrentWidget(portType != 0 ? pcPort->tsTcpServer : pcPort->tsCom);
    VrsInitDecryptKey(*Link);
    // The key schedule of encrypted replies is ready before any port can open.
    AesSetKey(*Link);
}

void TfrmModule::SavePortSettings()
{
    try {
        TRegistry reg;
        if (!reg.OpenKey(PortSettingsKey, true)) return;
        const bool tcp = pcPort->currentWidget() == pcPort->tsTcpServer;
        if (pcPort->currentWidget() == pcPort->tsCom) {
            // The name as the port was opened with it (btnComOpenClick trims it).
            ComPortName = pcPort->cmbComPort->currentText().trimmed();
            ComBaudRate = ModeTextFromIndexes(pcPort->cmbComBaud->currentText(), pcPort->cmbComParity->currentIndex(),
                                              pcPort->cmbComData->currentIndex(), pcPort->cmbComStop->currentIndex());
        } else if (tcp) {
            NetIP = pcPort->cmbTcpServerIP->currentText();
            NetPort = pcPort->edTcpServerPort->text();
        }
        reg.WriteInteger(QStringLiteral("TYPE"), tcp ? 1 : 0);
        reg.WriteString(QStringLiteral("NetPort"), NetPort);
        reg.WriteString(QStringLiteral("NetIP"), NetIP);
        reg.WriteString(QStringLiteral("ComBaudRate"), ComBaudRate);
        reg.WriteString(QStringLiteral("ComPortName"), ComPortName);
        reg.CloseKey();
    } catch (const DelkError&) {
        // A settings file that cannot be written never stops the program.
    }
}

void TfrmModule::SaveLanguageFlag()
{
    try {
        TRegistry reg;
        if (!reg.OpenKey(PortSettingsKey, true)) return;
        reg.WriteString(QStringLiteral("LanguageFlag"), LanguageFlag);
        reg.CloseKey();
    } catch (const DelkError&) {
        // A settings file that cannot be written keeps the language for this run only.
    }
}
