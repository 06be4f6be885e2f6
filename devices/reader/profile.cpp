#include "devices/reader/profile.h"

#include "app/module.h"
#include "devices/identify/model_table.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

namespace reader {

namespace {

constexpr int MessageLedDefaultItem = 3;   // "Blue(Power) LED"
constexpr const char* TouchLevelDefault = "2";

void ShowAllTabs(QTabWidget* tabs)
{
    for (int i = 0; i < tabs->count(); ++i) tabs->setTabVisible(i, true);
}

} // namespace

void ApplyReaderProfile(TfrmModule* w, quint16 modelCode)
{
    if (!delk::FindModel(modelCode)) return;
    QTabWidget* pages = w->pcCommand;
    ShowAllTabs(pages);
    if (auto* device = pages->findChild<QWidget*>(QStringLiteral("pnCommDevice"))) device->setVisible(true);
    if (auto* cards = pages->findChild<QTabWidget*>(QStringLiteral("pnReaderCard"))) ShowAllTabs(cards);
    for (int n = 1; n <= 16; ++n) {
        const QString number = QString::number(n);
        for (const char* prefix : {"chkDI", "shDI", "lblDI", "chkDO", "chkDON", "chkLINK"})
            if (auto* box = pages->findChild<QWidget*>(QLatin1String(prefix) + number)) box->setVisible(true);
    }
    if (auto* led = pages->findChild<QComboBox*>(QStringLiteral("cmbMessageLed"))) led->setCurrentIndex(MessageLedDefaultItem);
    if (auto* touch = pages->findChild<QLineEdit*>(QStringLiteral("edTouchLevel")))
        touch->setText(QString::fromLatin1(TouchLevelDefault));
}

} // namespace reader
