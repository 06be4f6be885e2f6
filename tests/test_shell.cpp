// The window's frame: layout, clock, About box, languages and captions, the
// stored language flag, the two ways out and what a language switch does to
// an open port.
#include "app/form_helpers.h"
#include "app/module.h"
#include "app/module_texts.h"
#include "app/shape.h"
#include "db/logs/log_group.h"
#include "db/logs/log_state.h"
#include "devices/identify/identity_group.h"
#include "devices/reader/engine/settings_page.h"
#include "link/device_link.h"
#include "link/port_pages.h"
#include "platform/registry.h"
#include "support/emulator.h"
#include "support/panels.h"
#include "support/window_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QRegularExpression>
#include <QSettings>
#include <QTableView>
#include <QtTest>

using namespace delk;

// Each case builds its own window through a WindowFixture, works it by its actions and buttons,
// and then reads the result from the widgets, the link object or the stored settings. State can
// still pass between cases through globals such as LanguageIndex and LastLogTotal, so init resets
// the first and the cases that need the second set it themselves. Anything the window reads while
// it is being built, such as the stored language flag, has to be in place before Create. Cases
// that need a device start an Emulator first, because ConnectTcp takes its port number. The last
// case checks name tables against the real window instead of behaviour.
class TestShell : public QObject {
    Q_OBJECT

    // A control SetCaption gives a visible text: a plain widget that is no
    // tab page would only take a window title nobody sees.
    static bool ShowsCaption(QObject* c)
    {
        // qobject_cast gives null for another type, so this chain is a plain type test;
        // QAbstractButton covers push buttons, check boxes and radio buttons at once.
        if (qobject_cast<QAction*>(c) || qobject_cast<QMenu*>(c) || qobject_cast<QAbstractButton*>(c) ||
            qobject_cast<QLabel*>(c) || qobject_cast<QLineEdit*>(c) || qobject_cast<QPlainTextEdit*>(c) ||
            qobject_cast<QGroupBox*>(c))
            return true;
        // QTabWidget keeps its pages inside an internal stacked widget, so the tab widget is a
        // page's grandparent, not its parent. indexOf gives -1 for a widget that is no page, which
        // makes the answer false.
        auto* page = qobject_cast<QWidget*>(c);
        auto* stack = page ? page->parentWidget() : nullptr;
        auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
        return tabs && tabs->indexOf(page) >= 0;
    }

    // The kind of control each binding of a settings field reads and shows.
    static bool BindsTo(reader::Bind bind, QObject* c)
    {
        // The switch has no default, so a compiler can warn when a new Bind value lacks a case
        // here; the return after it covers a value outside the enumeration.
        switch (bind) {
        case reader::Bind::Combo: return qobject_cast<QComboBox*>(c);
        case reader::Bind::Check: return qobject_cast<QCheckBox*>(c);
        case reader::Bind::Radio: return qobject_cast<QRadioButton*>(c);
        case reader::Bind::Decimal:
        case reader::Bind::Hex: return qobject_cast<QLineEdit*>(c);
        case reader::Bind::Scroll: return qobject_cast<QScrollBar*>(c);
        // dynamic_cast works without a Q_OBJECT in the target class, which qobject_cast would
        // need.
        case reader::Bind::Lamp: return dynamic_cast<TShape*>(c);
        // A constant reads no control, so no control can be the right kind for it.
        case reader::Bind::Fixed: return false;
        }
        return false;
    }

    // Call this before Create, since the window takes its language from the store as it starts. A
    // failing QVERIFY by default returns from this helper only: the case is marked failed but its
    // next lines still run.
    static void StoreLanguage(const QString& flag)
    {
        TRegistry reg;
        QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\NARVO\\DELKCommandTools"), true));
        reg.WriteString(QStringLiteral("LanguageFlag"), flag);
    }

private slots:
    // Qt Test calls init before each case and each data row, so a language chosen by one row does
    // not carry over into the next.
    void init() { LanguageIndex = 0; }

    void layoutAndHiddenContainers()
    {
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        QCOMPARE(w->centralWidget()->size(), QSize(949, 850));
        // The containers tile the client area top to bottom.
        QCOMPARE(w->pnlTop->geometry().bottom() + 1, w->gbCommon->y());
        // QRect::bottom() is the last row inside the rectangle, hence the + 1: a panel with y 0
        // and height 100 has bottom 99, and its neighbour must start at 100. The last panel has to
        // end at 850, the client height checked above.
        QCOMPARE(w->gbLog->geometry().bottom() + 1, w->pnMessage->y());
        QCOMPARE(w->pnMessage->geometry().bottom() + 1, 850);
        // Children of a window that is not shown are never visible, so without this call the
        // checks below would pass for any control.
        w->show();
        for (const char* name : {"pcCommand", "grbNVTC", "pnFlags", "pnResp", "btnDefault", "btnAdv", "edMessage"}) {
            auto* c = w->findChild<QWidget*>(QString::fromLatin1(name));
            QVERIFY2(c, name);
            QVERIFY2(!c->isVisible(), name);
        }
    }

    // The step numbers of the fingerprint group stand clear of the controls
    // beside them (Add FingerPrint, Set Finger UID and the rest).
    void stepNumbersClearOfControls()
    {
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        const QStringList steps{"pnl1", "pnl2", "pnl3", "pnl4", "pnl5"};
        for (const QString& name : steps) {
            auto* step = w->findChild<QWidget*>(name);
            QVERIFY2(step, qPrintable(name));
            // Only direct children of the same parent are compared, because geometry() is relative
            // to the parent and rectangles from different parents would not share an origin.
            for (QWidget* other : step->parentWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                // The window is not shown here, so isVisible would be false for every control and
                // nothing would be compared; isHidden picks out those hidden in their own right.
                // The steps are skipped as a group, which also keeps a step from being compared
                // with itself.
                if (steps.contains(other->objectName()) || other->isHidden()) continue;
                // Rectangles intersect only if they share a pixel: a step ending at column 19
                // beside a control starting at column 20 passes.
                QVERIFY2(!other->geometry().intersects(step->geometry()),
                         qPrintable(name + QStringLiteral(" covers ") + other->objectName()));
            }
        }
    }

    void clockFormat()
    {
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        // Calling the timer's handler directly fills the field without waiting for the first tick.
        w->tmrClockTimer();
        const QString text = w->edClock->text();
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}$")).match(text).hasMatch());
        const QDateTime shown = QDateTime::fromString(text, QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        // The second may turn between the handler and this comparison, so a difference of one is
        // accepted.
        QVERIFY(qAbs(shown.secsTo(QDateTime::currentDateTime())) <= 1);
        QCOMPARE(w->tmrClock->interval(), 500);
        QVERIFY(w->tmrClock->isActive());
    }

    void aboutBoxFollowsLanguage_data() { AddLanguageRows(); }
    void aboutBoxFollowsLanguage()
    {
        QFETCH(int, language);
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        // Only the global changes, after the window has been built and without the language menu,
        // so the box must look its texts up when it opens.
        LanguageIndex = quint32(language);
        w->mnuAbout->trigger();
        QCOMPARE(fx.dialogs.boxes.size(), 1);
        QCOMPARE(fx.dialogs.boxes[0].text, ModuleTextIn(11, language));
        QCOMPARE(fx.dialogs.boxes[0].caption, ModuleTextIn(8, language));
        QCOMPARE(fx.dialogs.boxes[0].flags, 0);
    }

    void storedLanguageAtStart_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<int>("index");
        QTest::newRow("Traditional") << "ChineseBIG5" << 2;
        QTest::newRow("Simplified") << "ChineseGB" << 1;
        // The flag must match exactly. A different case or an incomplete name falls back to index
        // 0, English.
        QTest::newRow("other case") << "chinesegb" << 0;
        QTest::newRow("misspelt") << "Chinese" << 0;
    }
    void storedLanguageAtStart()
    {
        QFETCH(QString, flag);
        QFETCH(int, index);
        WindowFixture fx;
        fx.InstallLocalDatabase();
        StoreLanguage(flag);
        TfrmModule* w = fx.Create();
        QCOMPARE(int(LanguageIndex), index);
        // The flag text is kept as it was read even when it is not recognised: "Chinese" gives
        // index 0 while LanguageFlag still says "Chinese".
        QCOMPARE(LanguageFlag, flag);
        w->show();
        QCOMPARE(w->mnuEnglish->isChecked(), index == 0);
        QCOMPARE(w->mnuSimplified->isChecked(), index == 1);
        QCOMPARE(w->mnuTraditional->isChecked(), index == 2);
        QCOMPARE(w->gbCommon->btnGetClock->text(), ModuleTextIn(64, index));
    }

    void captionsInEachLanguage_data() { AddLanguageRows(); }
    void captionsInEachLanguage()
    {
        QFETCH(int, language);
        WindowFixture fx;
        fx.InstallLocalDatabase();
        TfrmModule* w = fx.Create();
        w->show();
        // The order follows the language index, so the row's number picks its menu item, and
        // likewise its font face and stored flag further down.
        QAction* items[] = {w->mnuEnglish, w->mnuSimplified, w->mnuTraditional};
        items[language]->trigger();
        QCOMPARE(int(LanguageIndex), language);
        auto caption = [w](const char* name) { return Caption(w->findChild<QObject*>(QString::fromLatin1(name))); };
        QCOMPARE(caption("btnGetClock"), ModuleTextIn(64, language));
        QCOMPARE(caption("btnSetClock"), ModuleTextIn(178, language));
        QCOMPARE(caption("btnGet86TouchSensor"), ModuleTextIn(132, language));
        QCOMPARE(caption("lblComPort"), ModuleTextIn(56, language) + QLatin1Char(':'));
        QCOMPARE(caption("tsCom"), ModuleTextIn(53, language));
        QCOMPARE(caption("gbLog"), ModuleTextIn(196, language));
        QCOMPARE(caption("mnuLanguage"), ModuleTextIn(4, language));
        // Each language menu item names its language in its own script.
        QCOMPARE(w->mnuEnglish->text(), QStringLiteral("&English"));
        QCOMPARE(w->mnuSimplified->text(), QString::fromUtf8("&Simplified Chinese(简体)"));
        QCOMPARE(w->mnuTraditional->text(), QString::fromUtf8("&Traditional Chinese(繁體)"));
        QCOMPARE(w->windowTitle(), QStringLiteral("DELK Management System V0109 [20180810 AM]"));
        // The grids' column titles follow the language too.
        auto* slotGrid = w->findChild<QTableView*>(QStringLiteral("dbgAutoAddCard"));
        // Both pointers are checked first so that a missing grid or model ends the case here and
        // is not dereferenced below.
        QVERIFY(slotGrid && slotGrid->model());
        // The title texts are numbered in column order: column 0 is 437, so column 3 is 437 + 3 =
        // 440.
        QCOMPARE(slotGrid->model()->headerData(0, Qt::Horizontal).toString(), ModuleTextIn(437, language));
        QCOMPARE(slotGrid->model()->headerData(3, Qt::Horizontal).toString(), ModuleTextIn(440, language));
        // The switch closes the port: the status reads "Port close" in the new language.
        QCOMPARE(w->edStatus->text(), ModuleTextIn(57, language));
        // The last two faces are written as UTF-8 bytes, so fromUtf8 is needed to turn them into
        // text. family() returns the requested name, so the comparison holds even where the font
        // is not installed.
        const char* faces[] = {"MS Sans Serif", "\xE5\xAE\x8B\xE4\xBD\x93", "\xE7\xB4\xB0\xE6\x98\x8E\xE9\xAB\x94"};
        QCOMPARE(w->font().family(), QString::fromUtf8(faces[language]));
        // The choice is stored.
        const char* flags[] = {"English", "ChineseGB", "ChineseBIG5"};
        // These are the spellings storedLanguageAtStart expects to be recognised, so a choice
        // written here is found again at the next start.
        TRegistry reg;
        QVERIFY(reg.OpenKeyReadOnly(QStringLiteral("\\Software\\NARVO\\DELKCommandTools")));
        QCOMPARE(reg.ReadString(QStringLiteral("LanguageFlag")), QString::fromLatin1(flags[language]));
    }

    void exportPanelExitHidesThePanel()
    {
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        auto* panel = w->findChild<QWidget*>(QStringLiteral("pnlExportCard"));
        auto* exit = w->findChild<QPushButton*>(QStringLiteral("btnExitPnl"));
        QVERIFY(panel && exit);
        QCOMPARE(exit->parentWidget(), panel);
        // The panel is shown first so that its hidden state afterwards can only come from the
        // click. isHidden is used since the window itself is not shown.
        panel->show();
        exit->click();
        QVERIFY(panel->isHidden());
    }

    // Both ways out close the port; only the Exit button first stores the
    // device's log position and hides the I/O monitor.
    void exitPaths_data()
    {
        // The column both picks the way out and serves as the expected result for the stored
        // position.
        QTest::addColumn<bool>("button");
        QTest::newRow("btnExit") << true;
        QTest::newRow("mnuExit") << false;
    }
    void exitPaths()
    {
        QFETCH(bool, button);
        // The emulator is declared before the fixture and therefore destroyed after it, so the
        // window goes before the device it is connected to.
        Emulator emu;
        QVERIFY(emu.Start());
        WindowFixture fx;
        fx.InstallLocalDatabase();
        TfrmModule* w = fx.Create();
        w->show();
        QVERIFY(fx.ConnectTcp(emu.TcpPort()));
        w->gbLog->btnShowIO->click();
        // Opening the monitor hides the button that opens it, so the button's hidden state stands
        // for an open monitor here and in the last check.
        QVERIFY(w->gbLog->btnShowIO->isHidden());
        LastLogTotal = 42;
        if (button) w->btnExit->click();
        else w->mnuExit->trigger();
        QVERIFY(!w->isVisible());
        QCOMPARE(w->Link->PortOpen, quint8(0));
        QVERIFY(!w->Link->TcpConnected());
        TRegistry reg;
        // When the key does not exist, && stops before the read and stored is false, as the menu
        // row expects. That row runs after the button row, so it passes only if the earlier 42 is
        // no longer in the store.
        const bool stored = reg.OpenKeyReadOnly(QStringLiteral("\\Software\\NARVO\\127.0.0.1"))
                            && reg.ReadString(QStringLiteral("LastRecord")) == QStringLiteral("42");
        QCOMPARE(stored, button);
        // After btnExit the monitor is closed and its button is back (hidden is false); after
        // mnuExit the button is still hidden.
        QCOMPARE(w->gbLog->btnShowIO->isHidden(), !button);
    }

    // A language switch with a port open closes it as the Close button does
    // (log position stored), says so in the new language and stores the flag.
    void languageSwitchClosesThePort()
    {
        Emulator emu;
        QVERIFY(emu.Start());
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        w->show();
        QVERIFY(fx.ConnectTcp(emu.TcpPort()));
        // Set after connecting, so it is the value current at the moment the switch closes the
        // port.
        LastLogTotal = 7;
        w->mnuSimplified->trigger();
        QCOMPARE(w->Link->PortOpen, quint8(0));
        QVERIFY(!w->Link->TcpConnected());
        // The wording is spelt out instead of fetched by number, so a wrong entry in the text
        // table would show as well.
        QCOMPARE(w->edStatus->text(), QStringLiteral("端口已关闭"));
        // The connect button is back, so the port page is ready for a new connection.
        QVERIFY(!w->pcPort->btnTcpServerConnect->isHidden());
        TRegistry reg;
        QVERIFY(reg.OpenKeyReadOnly(QStringLiteral("\\Software\\NARVO\\DELKCommandTools")));
        QCOMPARE(reg.ReadString(QStringLiteral("LanguageFlag")), QStringLiteral("ChineseGB"));
        QVERIFY(reg.OpenKeyReadOnly(QStringLiteral("\\Software\\NARVO\\127.0.0.1")));
        QCOMPARE(reg.ReadString(QStringLiteral("LastRecord")), QStringLiteral("7"));
    }

    // Every table that names controls on purpose names one control of the
    // kind it needs in the real window: a misspelt or retyped name would
    // otherwise send 0 or a fallback, or show nothing, without notice.
    void everyTableNameResolvesToItsControl()
    {
        WindowFixture fx;
        TfrmModule* w = fx.Create();

        // The caption table: one control that shows a caption.
        for (const QString& name : CaptionTableControlNames()) {
            // findChildren is used because findChild would quietly return the first of several
            // controls with the same name.
            const auto found = w->findChildren<QObject*>(name);
            QVERIFY2(found.size() == 1, qPrintable(name + QStringLiteral(": %1 found").arg(found.size())));
            QVERIFY2(ShowsCaption(found[0]), qPrintable(name + QStringLiteral(" shows no caption")));
        }
        for (const QString& name : GridTitleTableNames()) {
            // Searching by type means that a control with the right name but of another kind
            // counts as 0 grids.
            const auto found = w->findChildren<QTableView*>(name);
            QVERIFY2(found.size() == 1, qPrintable(name + QStringLiteral(": %1 grids found").arg(found.size())));
        }

        // The reader settings tables, resolved on their page as the engine does.
        int tables = 0;
        for (QWidget* child : w->pcCommand->findChildren<QWidget*>()) {
            auto* page = dynamic_cast<reader::SettingsPage*>(child);
            if (!page) continue;
            for (const reader::NamedGroup& table : page->Tables()) {
                ++tables;
                for (const reader::Field& f : table.group->fields) {
                    // The path names page, table and control in a failure message; "(none)" stands
                    // in for a null name, which the checks below have yet to examine.
                    const QString where = page->objectName() + QLatin1Char('/') + QLatin1String(table.name) +
                                          QLatin1Char('/') + QLatin1String(f.control ? f.control : "(none)");
                    if (f.bind == reader::Bind::Fixed) {
                        QVERIFY2(!f.control, qPrintable(where + QStringLiteral(": a constant names no control")));
                        continue;
                    }
                    QVERIFY2(f.control, qPrintable(where + QStringLiteral(": no control named")));
                    // The search starts at the page, not the window, so two pages may use the same
                    // control name but one page may not use it twice.
                    const auto found = page->findChildren<QObject*>(QLatin1String(f.control));
                    QVERIFY2(found.size() == 1, qPrintable(where + QStringLiteral(": %1 found").arg(found.size())));
                    // The kind is tested on what page->Control returns, so the page's own lookup
                    // is exercised along with the name.
                    QVERIFY2(BindsTo(f.bind, page->Control(f.control)),
                             qPrintable(where + QStringLiteral(": not the kind the field binds")));
                    // A radio field also names the other button of its pair. qobject_cast passes
                    // null through, so a missing button fails here just as one of the wrong type
                    // does.
                    if (f.bind == reader::Bind::Radio)
                        QVERIFY2(qobject_cast<QRadioButton*>(page->Control(f.other)),
                                 qPrintable(where + QStringLiteral(": the pair's first is no radio button")));
                }
            }
        }
        // If no settings page were found, the loops above would check nothing and the case would
        // pass; this line prevents that.
        QVERIFY(tables > 0);
    }
};

// With Qt Widgets in use, QTEST_MAIN creates a QApplication, which the windows need. The moc file
// is included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestShell)
#include "test_shell.moc"
