// The card-holder area in the window: panel switching, holders, departments,
// the card views and the validity editing, run on a SQLite file and once more
// on the PostgreSQL server of the test run (the window's working connection
// pointed at a database with the working schema).
#include "app/form_helpers.h"
#include "app/module.h"
#include "app/module_texts.h"
#include "app/shape.h"
#include "db/db_dates.h"
#include "db/repo/cards.h"
#include "db/dataset.h"
#include "db/schema.h"
#include "platform/dialogs.h"
#include "support/emulator.h"
#include "support/working_db.h"
#include "support/panels.h"
#include "support/window_fixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QtTest>

using namespace delk;

namespace {

// findChild searches the whole tree below the window, so controls on nested panels are found by
// object name alone. An unknown name or a wrong type ends the program through qFatal, and callers
// can use the result without a null check.
template <class T = QAbstractButton>
T* Find(TfrmModule* w, const char* name)
{
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    if (!c) qFatal("no control %s", name);
    return c;
}

// click() also works on a button that is hidden, so a test can press one on a panel that is not
// shown. On a disabled button it does nothing.
void Click(TfrmModule* w, const char* button) { Find(w, button)->click(); }

QStringList Items(const QComboBox* c)
{
    QStringList items;
    for (int i = 0; i < c->count(); ++i) items << c->itemText(i);
    return items;
}

// The texts come from the model's display data in its present row order, so sorting, filtering and
// refreshing show up in the result. column counts the model's columns from 0.
QStringList GridColumn(TfrmModule* w, const char* grid, int column)
{
    QAbstractItemModel* m = Find<QTableView>(w, grid)->model();
    QStringList values;
    for (int r = 0; r < m->rowCount(); ++r) values << m->index(r, column).data().toString();
    return values;
}

void SelectRow(TfrmModule* w, const char* grid, int row)
{
    auto* g = Find<QTableView>(w, grid);
    // setCurrentIndex alone does not emit clicked, which a user's mouse click does. The signal is
    // therefore sent by hand, after the current row has moved, because it passes that row on.
    g->setCurrentIndex(g->model()->index(row, 0));
    emit g->clicked(g->currentIndex());
}

// The window on a working database of the given engine holding the seed rows
// and every card slot.
struct Area {
    // The window first starts on the fixture's local database, which must be installed before
    // Create, or the start reports that there is none. Only then is it pointed at db.
    Area(bool postgres, const QStringList& seed) : db(postgres)
    {
        fx.InstallLocalDatabase();
        w = fx.Create();
        w->show();
        db.Exec(seed);
        // This runs after the seed, so the slots the seed wrote keep their cards and just the
        // missing numbers are added, up to CardSlotCount.
        repo::FillMissingCardSlots(db.conn);
        // From here on the window works on db. What it loaded while starting came from the other
        // database, so the two calls below read the department lists and the slot list again.
        w->dbModule->adoConn->SetTarget(db.conn.Target());
        w->pnlAdd->pnlDeptAdd->RefillDepartmentLists();
        w->pnlAutoAddCard->btnAutoAddClick();
    }
    // The fixture records message boxes instead of waiting for a user. The list grows over the
    // whole test unless it is cleared, so comparing it also shows that no further box came up.
    QStringList Boxes() const { return fx.dialogs.Texts(); }
    int Count(const QString& fromWhere) { return db.Value(QStringLiteral("SELECT COUNT(*) FROM ") + fromWhere).toInt(); }

    // Members are built in this order and destroyed in reverse, so db goes before the fixture that
    // made the window. w is a plain pointer that Area does not delete.
    WindowFixture fx;
    WorkingDatabase db;
    TfrmModule* w = nullptr;
};

// Departments 1 Sales and 2 Stores; holders 0001 Ann (1), 0012 Bob (2) and
// 0003 Cy (1, not listed); slot 1 holds Ann's card, slot 2 Bob's.
const QStringList kSeed = {
    QStringLiteral("INSERT INTO DepartmentData VALUES ('1', 'Sales'), ('2', 'Stores')"),
    QStringLiteral("INSERT INTO HolderData VALUES ('0001', 'Ann', '1', 1), ('0012', 'Bob', '2', 1), ('0003', 'Cy', '1', 0)"),
    QStringLiteral("INSERT INTO CardData (CardNo, CardID, HolderNo, CardFlag, CardStopUse) VALUES "
                   "(1, '00000000000000A1', '0001', '1', '0'), (2, '00000000000000A2', '0012', '1', '0')"),
};

// Rows for each engine in a table with further columns: add(prefix, postgres).
template <class Add>
void ForBothEngines(Add&& add)
{
    add("sqlite: ", false);
    add("postgres: ", true);
}

} // namespace

// Each test builds its own window and database in its body, so the tests do not depend on their
// order. Tests with a postgres column run once per engine; the others use SQLite.
class TestHoldersWindow : public QObject {
    Q_OBJECT
private slots:
    // Qt calls init before each test and each data row. LanguageIndex is global and one test below
    // uses the language menu, so without the reset later text comparisons could depend on what ran
    // before.
    void init() { LanguageIndex = 0; }

    void panelSwitching_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<int>("top");
        QTest::addColumn<bool>("pollingStops");
        QTest::newRow("auto add") << "btnAutoAdd" << "pnlAutoAddCard" << 21 << true;
        QTest::newRow("card view") << "btnCardView" << "pnlCardView" << 21 << true;
        QTest::newRow("holders") << "btnAdd" << "pnlAdd" << 20 << true;
        // The touch sensor is the one area of the four that leaves the log polling on.
        QTest::newRow("touch sensor") << "btnTouchSensor" << "pnlIR" << 21 << false;
    }
    void panelSwitching()
    {
        QFETCH(QString, button);
        QFETCH(QString, panel);
        QFETCH(int, top);
        QFETCH(bool, pollingStops);
        // One window serves all four passes. The list of starting panels contains the target as
        // well, so pressing the button of the panel already open is covered too.
        Area a(false, kSeed);
        // Every switch from every other panel.
        for (const char* from : {"btnAdd", "btnCardView", "btnTouchSensor", "btnAutoAdd"}) {
            Click(a.w, from);
            // Polling is switched on after the starting panel is open, because opening that panel
            // may have stopped it. If the timer is stopped afterwards, the button under test did
            // it.
            Click(a.w, "btnRealTimeOn");
            QVERIFY(a.w->gbLog->tmChkLogC->isActive());
            Click(a.w, qPrintable(button));
            int shown = 0;
            for (const char* p : {"pnlAutoAddCard", "pnlCardView", "pnlAdd", "pnlFingerData", "pnlIR"})
                shown += Find<QWidget>(a.w, p)->isVisible() ? 1 : 0;
            // Counting the visible panels catches an old panel left open under the new one, which
            // a look at the expected panel alone would miss.
            QCOMPARE(shown, 1);
            QVERIFY(Find<QWidget>(a.w, qPrintable(panel))->isVisible());
            QCOMPARE(Find<QWidget>(a.w, qPrintable(panel))->geometry(), QRect(5, top, 933, 220));
            QCOMPARE(a.w->grbCardHolder->title(), Find(a.w, qPrintable(button))->text());
            QCOMPARE(a.w->gbLog->tmChkLogC->isActive(), !pollingStops);
            // The colour of the shape has to agree with the timer: one value for stopped polling,
            // the other for running.
            QCOMPARE(a.w->gbLog->shpGreen->BrushColor(), BgrColor(pollingStops ? 0x0000FF : 0x00FF00));
        }
        QVERIFY(a.Boxes().isEmpty());
    }

    // A panel that opens over another one paints its own ground: what the
    // user sees in its place is the panel alone, not the controls below it.
    void panelsOverOthersAreOpaque_data()
    {
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("panel");
        // The area's button comes first, since the opener and its panel lie on that area's panel.
        QTest::newRow("departments") << "btnAdd" << "btnDept" << "pnlDeptAdd";
        QTest::newRow("card export") << "btnCardView" << "btnActiveExport" << "pnlExportCard";
    }
    void panelsOverOthersAreOpaque()
    {
        QFETCH(QString, area);
        QFETCH(QString, opener);
        QFETCH(QString, panel);
        Area a(false, kSeed);
        Click(a.w, qPrintable(area));
        Click(a.w, qPrintable(opener));
        auto* p = Find<QWidget>(a.w, qPrintable(panel));
        QVERIFY(p->isVisible());
        const QImage alone = p->grab().toImage();
        // The same rectangle is taken from the whole window. mapTo turns the panel's corner into
        // window coordinates, as the panel is nested. Where the panel left its ground unpainted,
        // the controls below would appear in this picture and not in the first.
        const QImage seen = a.w->grab(QRect(p->mapTo(a.w, QPoint(0, 0)), p->size())).toImage();
        // The two pictures may come in different pixel formats, and images of different formats do
        // not compare equal, so one is converted first.
        QCOMPARE(seen.convertToFormat(alone.format()), alone);
    }

    // Saving new holders: the stored form of the number, the refusal of a
    // duplicate with the proposal, and the number offered next.
    void addHolder_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<QStringList>("holders");   // HolderNo values already there
        QTest::addColumn<QString>("proposed");      // number edit after Add Holder ("-" kept "-")
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");        // empty: nothing stored
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("after");         // number edit after Save
        ForBothEngines([](const char* name, bool e) {
            const QByteArray n(name);
            // With no holders there is nothing to propose and the edit keeps its "-". "1" is
            // stored as 0001, and the number offered next is 0002.
            QTest::newRow(n + "first holder") << e << QStringList() << "-" << "1" << "0001" << QStringList() << "0002";
            // "12" becomes 0012, which exists. The first box quotes the number as typed, the
            // second proposes 0013, one above the greatest number, and the edit takes that
            // proposal over.
            QTest::newRow(n + "duplicate after padding")
                << e << QStringList{"0012", "0005"} << "0013" << "12" << ""
                << QStringList{"Dupliated HolderNo ->12", "New HolderNo ->0013"} << "0013";
            // 0006 would still be free, yet the edit keeps a12 after saving: a number with letters
            // has no next number to offer.
            QTest::newRow(n + "letters kept, no next number")
                << e << QStringList{"0005"} << "0006" << "a12" << "a12" << QStringList() << "a12";
            // B002 is the one holder, so there is no plain number to count up from. The second box
            // with a proposal is left out and the typed text stays.
            QTest::newRow(n + "duplicate ignores letter case")
                << e << QStringList{"B002"} << "-" << "b002" << "" << QStringList{"Dupliated HolderNo ->b002"} << "b002";
            // Numbers compare as numbers: 10000 is greater than 9999.
            QTest::newRow(n + "proposal past 9999")
                << e << QStringList{"9999", "10000"} << "10001" << "10000" << ""
                << QStringList{"Dupliated HolderNo ->10000", "New HolderNo ->10001"} << "10001";
        });
    }
    void addHolder()
    {
        QFETCH(bool, postgres);
        QFETCH(QStringList, holders);
        QFETCH(QString, proposed);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QStringList, boxes);
        QFETCH(QString, after);
        // The check for the server comes before Area is built, because its constructor already
        // opens the database of the chosen engine.
        if (postgres) REQUIRE_PG();
        QStringList seed{QStringLiteral("INSERT INTO DepartmentData VALUES ('1', 'Sales'), ('2', 'Stores')")};
        for (const QString& h : holders)
            seed << QStringLiteral("INSERT INTO HolderData VALUES ('%1', 'H%1', '2', 1)").arg(h);
        // In the seed above, arg replaces both places marked %1, so 0012 gives a holder named
        // H0012. The department comes first in the seed, then the holders.
        Area a(postgres, seed);
        TfrmModule* w = a.w;
        Click(w, "btnAdd");
        QVERIFY(w->pnlAdd->edtHolderNo->isReadOnly() && !w->pnlAdd->cmbDept->isEnabled());
        QCOMPARE(GroundColor(w->pnlAdd->edtHolderName), BgrColor(0xF0CAA6));
        // The "-" is a marker. If it is still there after Add Holder, no number was proposed;
        // otherwise the proposal has replaced it.
        w->pnlAdd->edtHolderNo->setText(QStringLiteral("-"));
        Click(w, "btnAddHolder");
        QCOMPARE(w->pnlAdd->edtHolderNo->text(), proposed);
        QVERIFY(!w->pnlAdd->edtHolderNo->isReadOnly() && w->pnlAdd->cmbDept->isEnabled() && w->pnlAdd->btnAddHolder->isHidden());
        w->pnlAdd->edtHolderNo->setText(typed);
        // The name is typed with blanks on both sides, and the query below looks for 'New', so
        // saving must trim it.
        w->pnlAdd->edtHolderName->setText(QStringLiteral(" New "));
        // Index 1 is "2 : Stores"; the key before the separator is what gets stored as
        // DepartmentNo.
        w->pnlAdd->cmbDept->setCurrentIndex(1);
        Click(w, "btnAddHolderConfirm");
        QCOMPARE(a.Boxes(), boxes);
        QCOMPARE(w->pnlAdd->edtHolderNo->text(), after);
        QVERIFY(w->pnlAdd->btnAddHolder->isHidden());   // still adding
        if (!stored.isEmpty()) {
            QCOMPARE(a.Count(QStringLiteral("HolderData WHERE HolderNo = '%1' AND HolderName = 'New' AND DepartmentNo = '2' "
                                               "AND PunchCard = 1").arg(stored)),
                     1);
            // The grid has to show the new holder without a further click, and the name edit is
            // emptied for the next one.
            QVERIFY(GridColumn(w, "dbgHolder", 0).contains(stored));
            QCOMPARE(w->pnlAdd->edtHolderName->text(), QString());
        } else {
            // After a refusal the table holds exactly the seeded holders, so nothing was inserted
            // or replaced.
            QCOMPARE(a.Count(QStringLiteral("HolderData")), holders.size());
        }
        // Cancel returns to view mode.
        Click(w, "SpeedButton6");
        QVERIFY(!w->pnlAdd->btnAddHolder->isHidden() && w->pnlAdd->edtHolderNo->isReadOnly());
    }

    void numberThatIsNoWholeNumber()
    {
        Area a(false, kSeed);
        Click(a.w, "btnAdd");
        Click(a.w, "btnAddHolder");
        a.w->pnlAdd->edtHolderNo->setText(QStringLiteral("12-3"));
        a.w->pnlAdd->edtHolderName->setText(QStringLiteral("Odd"));
        Click(a.w, "btnAddHolderConfirm");
        // The size is compared first, because the next line reads the first box and a failed
        // comparison leaves the test here.
        QCOMPARE(a.Boxes().size(), 1);
        QVERIFY2(a.Boxes()[0].contains(QStringLiteral("12-3")), qPrintable(a.Boxes()[0]));
        QCOMPARE(a.Count(QStringLiteral("HolderData")), 3);
    }

    void showEditDeleteSearch_data() { AddEngineRows(); }
    void showEditDeleteSearch()
    {
        QFETCH(bool, postgres);
        if (postgres) REQUIRE_PG();
        Area a(postgres, kSeed);
        TfrmModule* w = a.w;
        Click(w, "btnAdd");
        // Cy has PunchCard 0 and does not appear, so row 0 is Ann and row 1 is Bob in the
        // selections below.
        QCOMPARE(GridColumn(w, "dbgHolder", 0), (QStringList{"0001", "0012"}));
        // The first holder is shown with its cards and department.
        QCOMPARE(w->pnlAdd->edtHolderNo->text(), QStringLiteral("0001"));
        QCOMPARE(GridColumn(w, "dbgGetCards", 0), QStringList{"1"});
        QCOMPARE(w->pnlAdd->cmbDept->currentText(), QStringLiteral("1 : Sales"));
        // The free slots beside it.
        QCOMPARE(w->pnlAdd->edtAddCardID->text(), QString::fromLatin1(EmptyCardID));
        // Of all slots two hold the seeded cards; the rest are offered as free.
        QCOMPARE(w->pnlAdd->dbgCard->model()->rowCount(), CardSlotCount - 2);

        // Search by part of a name, any case: the grid moves, the editors stay.
        w->pnlAdd->edtKeyWord->setText(QStringLiteral(" bO "));
        // The blanks around the key are dropped and letter case is ignored, so " bO " finds Bob.
        // Just the current row of the data set moves; the editors still show Ann.
        Click(w, "btnHolderSearch");
        QCOMPARE(w->dbModule->adoHolder->FieldByName(QStringLiteral("HolderNo")).AsString(), QStringLiteral("0012"));
        QCOMPARE(w->pnlAdd->edtHolderNo->text(), QStringLiteral("0001"));
        w->pnlAdd->edtKeyWord->setText(QStringLiteral("Cy"));   // not listed
        // The name search does find unlisted holders, but Cy has no row in the grid, so the
        // current row must stay on 0012.
        Click(w, "btnHolderSearch");
        QCOMPARE(w->dbModule->adoHolder->FieldByName(QStringLiteral("HolderNo")).AsString(), QStringLiteral("0012"));

        // Edit Bob: the shown holder is written, whatever row is current.
        SelectRow(w, "dbgHolder", 1);
        QCOMPARE(w->pnlAdd->cmbDept->currentText(), QStringLiteral("2 : Stores"));
        Click(w, "btnEditHolder");
        QVERIFY(w->pnlAdd->edtHolderNo->isReadOnly() && !w->pnlAdd->edtHolderName->isReadOnly() && w->pnlAdd->cmbDept->isEnabled());
        // The current row is moved to Ann while Bob is being edited. Saving has to go by the
        // number shown in the editor; going by the current row would rename Ann, which the count
        // for 'Ann' below would reveal.
        w->dbModule->adoHolder->First();
        w->pnlAdd->edtHolderName->setText(QStringLiteral("Robert"));
        w->pnlAdd->cmbDept->setCurrentIndex(0);
        Click(w, "btnEditHolderConfirm");
        QCOMPARE(a.Count(QStringLiteral("HolderData WHERE HolderNo = '0012' AND HolderName = 'Robert' AND DepartmentNo = '1'")), 1);
        QCOMPARE(a.Count(QStringLiteral("HolderData WHERE HolderName = 'Ann'")), 1);
        // A successful save leads back to view mode, with the edits locked and the Edit button in
        // place again.
        QVERIFY(w->pnlAdd->edtHolderName->isReadOnly() && !w->pnlAdd->cmbDept->isEnabled() && !w->pnlAdd->btnEditHolder->isHidden());

        // A holder named by a card is kept; one without cards goes.
        SelectRow(w, "dbgHolder", 0);
        // Slot 1 names 0001, so the delete is refused with one box and all three holders stay.
        Click(w, "btnDelHolder");
        QCOMPARE(a.Boxes(), QStringList{ModuleText(395)});
        QCOMPARE(a.Count(QStringLiteral("HolderData")), 3);
        // The slot is released behind the window's back. The second delete must therefore ask the
        // database again and not rely on the cards shown in the grid.
        a.db.Exec({QStringLiteral("UPDATE CardData SET CardFlag = '0', HolderNo = '' WHERE CardNo = 1")});
        Click(w, "btnDelHolder");
        QCOMPARE(a.Count(QStringLiteral("HolderData WHERE HolderNo = '0001'")), 0);
        // After the delete the editors move on to a remaining holder, 0012. The box count stays at
        // 1, so deleting showed no box of its own.
        QCOMPARE(w->pnlAdd->edtHolderNo->text(), QStringLiteral("0012"));
        QCOMPARE(a.Boxes().size(), 1);
    }

    // The panel opens on the first holder with its own department in the box;
    // Edit Holder and Save without a change store nothing new, also for a
    // department the box does not list.
    void editSavedUnchanged_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<QString>("dept");
        QTest::addColumn<QString>("shown");
        ForBothEngines([](const char* engine, bool postgres) {
            QTest::newRow(qPrintable(QString::fromLatin1(engine) + "listed department")) << postgres << "2" << "2 : Stores";
            // Department 9 is not in the seed, so the box has no entry for it and shows an empty
            // text.
            QTest::newRow(qPrintable(QString::fromLatin1(engine) + "department not listed")) << postgres << "9" << "";
        });
    }
    void editSavedUnchanged()
    {
        QFETCH(bool, postgres);
        QFETCH(QString, dept);
        QFETCH(QString, shown);
        if (postgres) REQUIRE_PG();
        QStringList seed = kSeed;
        // The name gets a trailing blank on purpose. Typed names are trimmed when saved, so the
        // blank shows whether an unchanged save writes the name again.
        seed << QStringLiteral("UPDATE HolderData SET DepartmentNo = '%1', HolderName = 'Ann ' WHERE HolderNo = '0001'").arg(dept);
        Area a(postgres, seed);
        TfrmModule* w = a.w;
        Click(w, "btnAdd");
        QCOMPARE(w->pnlAdd->edtHolderNo->text(), QStringLiteral("0001"));
        QCOMPARE(w->pnlAdd->cmbDept->currentText(), shown);
        Click(w, "btnEditHolder");
        QCOMPARE(w->pnlAdd->cmbDept->currentText(), shown);
        Click(w, "btnEditHolderConfirm");
        // Both the trailing blank and the department must survive. Writing the box's empty text as
        // the department would lose the 9.
        QCOMPARE(a.Count(QStringLiteral("HolderData WHERE HolderNo = '0001' AND HolderName = 'Ann ' AND DepartmentNo = '%1'").arg(dept)), 1);
        QVERIFY(a.Boxes().isEmpty());
        // A change is saved, the department kept when the box lists none.
        Click(w, "btnEditHolder");
        w->pnlAdd->edtHolderName->setText(QStringLiteral("Anne"));
        Click(w, "btnEditHolderConfirm");
        // A real change is written, but with nothing chosen in the box the department in the row
        // stays, here 9 in the second case.
        QCOMPARE(a.Count(QStringLiteral("HolderData WHERE HolderNo = '0001' AND HolderName = 'Anne' AND DepartmentNo = '%1'").arg(dept)), 1);
    }

    // Holder edits where panels meet. A department added while a holder is
    // in Edit leaves the holder's department in the box, and Save keeps it.
    // Holders whose numbers differ only in letter case (files of earlier
    // versions) are two holders: Delete Holder acts on the one shown, and
    // the card view's holder filter lists only that one's cards.
    void holderEditsWherePanelsMeet_data() { AddEngineRows(); }
    void holderEditsWherePanelsMeet()
    {
        QFETCH(bool, postgres);
        if (postgres) REQUIRE_PG();
        // b7 owns slot 7 and B7 owns none. A comparison that ignores letter case anywhere on the
        // way would mix the two up in the steps below.
        QStringList seed = kSeed;
        seed << QStringLiteral("INSERT INTO HolderData VALUES ('b7', 'Bea', '1', 1), ('B7', 'Ben', '2', 1)")
             << QStringLiteral("INSERT INTO CardData (CardNo, CardID, HolderNo, CardFlag, CardStopUse) VALUES "
                               "(7, '00000000000000B7', 'b7', '1', '0')");
        Area a(postgres, seed);
        TfrmModule* w = a.w;
        Click(w, "btnAdd");
        SelectRow(w, "dbgHolder", 1);   // 0012 Bob, department 2
        Click(w, "btnEditHolder");
        QCOMPARE(w->pnlAdd->cmbDept->currentText(), QStringLiteral("2 : Stores"));
        Click(w, "btnDept");
        w->pnlAdd->pnlDeptAdd->edtDeptName->setText(QStringLiteral("Works"));
        // Adding a department refills the box that the holder edit is using. The choice has to be
        // put back afterwards, or the save below would store another department for Bob.
        Click(w, "btnDeptAdd");
        QCOMPARE(Items(w->pnlAdd->cmbDept), (QStringList{"1 : Sales", "2 : Stores", "3 : Works"}));
        QCOMPARE(w->pnlAdd->cmbDept->currentText(), QStringLiteral("2 : Stores"));
        w->pnlAdd->edtHolderName->setText(QStringLiteral("Robert"));
        Click(w, "btnEditHolderConfirm");
        QCOMPARE(a.Count(QStringLiteral("HolderData WHERE HolderNo = '0012' AND HolderName = 'Robert' AND DepartmentNo = '2'")), 1);

        // B7 has no card; b7 has one.
        const QStringList holders = GridColumn(w, "dbgHolder", 0);
        // The row is looked up because the order of b7 and B7 is not assumed to be the same on
        // both engines. indexOf compares with letter case, so it finds exactly B7.
        SelectRow(w, "dbgHolder", int(holders.indexOf(QStringLiteral("B7"))));
        QCOMPARE(w->pnlAdd->edtHolderNo->text(), QStringLiteral("B7"));
        Click(w, "btnDelHolder");
        // Had the check for cards ignored letter case, slot 7 of b7 would have blocked this delete
        // with a box.
        QVERIFY(a.Boxes().isEmpty());
        QCOMPARE(a.Count(QStringLiteral("HolderData WHERE HolderNo = 'B7'")), 0);
        QCOMPARE(a.Count(QStringLiteral("HolderData WHERE HolderNo = 'b7'")), 1);
        SelectRow(w, "dbgHolder", int(GridColumn(w, "dbgHolder", 0).indexOf(QStringLiteral("b7"))));
        // The same button on b7 must refuse, since slot 7 names it. Together with the delete above
        // this shows that both the check and the delete go by the exact number.
        Click(w, "btnDelHolder");
        QCOMPARE(a.Boxes(), QStringList{ModuleText(395)});
        QCOMPARE(a.Count(QStringLiteral("HolderData WHERE HolderNo = 'b7'")), 1);

        // The card view's filter on one of two such holders.
        a.db.Exec({QStringLiteral("INSERT INTO HolderData VALUES ('B7', 'Ben', '2', 1)")});
        // B7 was put back directly in the database, so opening the card view has to read the
        // holder list again for the entry to be there.
        Click(w, "btnCardView");
        const QStringList entries = Items(w->pnlCardView->cmbCardHolder);
        w->pnlCardView->cmbCardHolder->setCurrentIndex(int(entries.indexOf(QStringLiteral("B7 : Ben"))));
        // B7 is selected and has no card, so the list is empty; the card of b7 must not appear
        // under it.
        QCOMPARE(w->pnlCardView->dbgShow->model()->rowCount(), 0);
        w->pnlCardView->cmbCardHolder->setCurrentIndex(int(entries.indexOf(QStringLiteral("b7 : Bea"))));
        QCOMPARE(GridColumn(w, "dbgShow", 0), QStringList{"7"});
    }

    void departments_data() { AddEngineRows(); }
    void departments()
    {
        QFETCH(bool, postgres);
        if (postgres) REQUIRE_PG();
        Area a(postgres, kSeed);
        TfrmModule* w = a.w;
        Click(w, "btnAdd");
        Click(w, "btnDept");
        QVERIFY(w->pnlAdd->pnlDeptAdd->isVisible());
        w->pnlAdd->pnlDeptAdd->edtDeptName->setText(QStringLiteral("   "));
        // A name of blanks alone adds nothing, and the two seeded departments remain.
        Click(w, "btnDeptAdd");
        QCOMPARE(a.Count(QStringLiteral("DepartmentData")), 2);
        w->pnlAdd->pnlDeptAdd->edtDeptName->setText(QStringLiteral(" Works "));
        // The name is trimmed and gets number 3, one above the greatest. The panel closes after a
        // successful add.
        Click(w, "btnDeptAdd");
        QVERIFY(!w->pnlAdd->pnlDeptAdd->isVisible());
        QCOMPARE(Items(w->pnlAdd->cmbDept), (QStringList{"1 : Sales", "2 : Stores", "3 : Works"}));
        QCOMPARE(Items(w->pnlFingerData->cmbFingerDept).first(), QStringLiteral("All : All Users"));
        // The list of numbers kept in the data module has to follow the same refill as the boxes,
        // in the same order.
        QCOMPARE(*w->dbModule->DeptNoList, (QStringList{"1", "2", "3"}));

        // A department in use stays; a free one goes from every list.
        Click(w, "btnDept");
        // The box for deleting is editable. Here it gets a full entry, further down just "3"; in
        // both cases the part before the separator is the number.
        w->pnlAdd->pnlDeptAdd->cmbDeptDel->setEditText(QStringLiteral("2 : Stores"));
        Click(w, "btnDeptDel");
        // Bob belongs to department 2, so it stays. The panel remains open after the refusal,
        // whereas it closes after the successful delete below.
        QCOMPARE(a.Boxes(), QStringList{ModuleText(398)});
        QCOMPARE(a.fx.dialogs.boxes[0].flags, Dialogs::MbYesNo | Dialogs::MbIconQuestion);
        QVERIFY(w->pnlAdd->pnlDeptAdd->isVisible());
        w->pnlAdd->pnlDeptAdd->cmbDeptDel->setEditText(QStringLiteral("3"));
        Click(w, "btnDeptDel");
        // This box starts with an entry for all departments and the delete box does not, so index
        // 2 here is "2 : Stores".
        QCOMPARE(Items(w->pnlCardView->cmbCardDept), (QStringList{"All : All Users", "1 : Sales", "2 : Stores"}));
        QCOMPARE(Items(w->pnlAdd->pnlDeptAdd->cmbDeptDel), (QStringList{"1 : Sales", "2 : Stores"}));
        QVERIFY(!w->pnlAdd->pnlDeptAdd->isVisible());

        // The card view's filters.
        Click(w, "btnCardView");
        // The first entry is blank and stands for no holder filter. Cy is offered although the
        // holder grid does not list him.
        QCOMPARE(Items(w->pnlCardView->cmbCardHolder), (QStringList{"", "0001 : Ann", "0003 : Cy", "0012 : Bob"}));
        QCOMPARE(GridColumn(w, "dbgShow", 0), (QStringList{"1", "2"}));
        // 77 is a marker that shows whether choosing a filter writes this edit.
        w->pnlCardView->pnlExportCard->edCardNoE->setText(QStringLiteral("77"));
        w->pnlCardView->cmbCardDept->setCurrentIndex(2);   // 2 : Stores
        QCOMPARE(GridColumn(w, "dbgShow", 0), QStringList{"2"});
        // The edit gets the number of rows in the view, not a slot number: Bob's card is in slot
        // 2, yet the value is 1. With both cards listed at the end it is 2.
        QCOMPARE(w->pnlCardView->pnlExportCard->edCardNoE->text(), QStringLiteral("1"));
        // Choosing a department puts the holder box back to its blank entry, so the two filters do
        // not add up.
        QCOMPARE(w->pnlCardView->cmbCardHolder->currentIndex(), 0);
        w->pnlCardView->pnlExportCard->edCardNoE->setText(QStringLiteral("77"));
        a.db.Exec({QStringLiteral("INSERT INTO DepartmentData VALUES ('9', 'Empty')")});
        // The department was inserted directly, so the lists have to be refilled by hand before it
        // can be chosen. It has no holders and gives an empty view.
        w->pnlAdd->pnlDeptAdd->RefillDepartmentLists();
        w->pnlCardView->cmbCardDept->setEditText(QStringLiteral("9 : Empty"));
        QCOMPARE(w->pnlCardView->dbgShow->model()->rowCount(), 0);
        QCOMPARE(w->pnlCardView->pnlExportCard->edCardNoE->text(), QStringLiteral("77"));   // unchanged by an empty view
        // The department box was last set to 9. Ann belongs to 1, so her card can appear only if
        // the holder filter replaces the department filter.
        w->pnlCardView->cmbCardHolder->setCurrentIndex(1);   // 0001 : Ann
        QCOMPARE(GridColumn(w, "dbgShow", 0), QStringList{"1"});
        // The blank entry lifts the holder filter and lists both assigned cards again; department
        // 9 does not come back into force.
        w->pnlCardView->cmbCardHolder->setCurrentIndex(0);
        QCOMPARE(GridColumn(w, "dbgShow", 0), (QStringList{"1", "2"}));
        w->pnlCardView->cmbCardDept->setCurrentIndex(0);   // All
        QCOMPARE(GridColumn(w, "dbgShow", 0), (QStringList{"1", "2"}));
        QCOMPARE(w->pnlCardView->pnlExportCard->edCardNoE->text(), QStringLiteral("2"));
    }

    void slotLists()
    {
        Area a(false, kSeed);
        TfrmModule* w = a.w;
        QCOMPARE(w->pnlAutoAddCard->dbgAutoAddCard->model()->rowCount(), CardSlotCount);
        Click(w, "btnUsedCard");
        // Column 3 holds the holder's name. The names follow the slot order, and the first row
        // fills the fingerprint fields checked next.
        QCOMPARE(GridColumn(w, "dbgAutoAddCard", 3), (QStringList{"Ann", "Bob"}));
        QCOMPARE(w->gbFingerprint->edFingerUID->text(), QStringLiteral("00000000000000A1"));
        QCOMPARE(w->gbFingerprint->labHolderName->text(), QStringLiteral("Ann"));
        // The holder's name stands beside her card's UID only: another UID
        // typed clears it, hers in another form brings it back.
        QTest::keyClick(w->gbFingerprint->edFingerUID, Qt::Key_Backspace);
        QCOMPARE(w->gbFingerprint->labHolderName->text(), QString());
        w->gbFingerprint->edFingerUID->setText(QStringLiteral("00000000000000B2"));
        QCOMPARE(w->gbFingerprint->labHolderName->text(), QString());
        // "a1" is the short lower-case form of 00000000000000A1. The two must be compared in one
        // common form, not as typed, for the name to return.
        w->gbFingerprint->edFingerUID->setText(QStringLiteral("a1"));
        QCOMPARE(w->gbFingerprint->labHolderName->text(), QStringLiteral("Ann"));
        Click(w, "btnUnusedCard");
        QCOMPARE(w->pnlAutoAddCard->dbgAutoAddCard->model()->rowCount(), CardSlotCount - 2);
        Click(w, "btnAllCardData");
        QCOMPARE(w->pnlAutoAddCard->dbgAutoAddCard->model()->rowCount(), CardSlotCount);
        // Title clicks: descending first, then each click flips.
        QHeaderView* header = w->pnlAutoAddCard->dbgAutoAddCard->horizontalHeader();
        // The header's signal is emitted directly, as a click on the title would do. Column 1 is
        // the card id, and descending order puts A2 before A1 and the free slots.
        emit header->sectionClicked(1);
        QCOMPARE(GridColumn(w, "dbgAutoAddCard", 1).first(), QStringLiteral("00000000000000A2"));
        // The previous sort was descending, so changing to column 0 gives ascending order. The
        // slots come as 1, 2, 3, so they sort as numbers; text order would put 10 after 1.
        emit header->sectionClicked(0);
        QCOMPARE(GridColumn(w, "dbgAutoAddCard", 0).mid(0, 3), (QStringList{"1", "2", "3"}));
        emit header->sectionClicked(0);
        // The second click on the same title turns the order round. As numbers 10000 is the
        // greatest, while text order would begin with 9999.
        QCOMPARE(GridColumn(w, "dbgAutoAddCard", 0).first(), QStringLiteral("10000"));
        QVERIFY(a.Boxes().isEmpty());
    }

    // Update One writes the slot the user selected, found by its number, even
    // when free slots share its card id.
    void validityOfOneCard_data() { AddEngineRows(); }
    void validityOfOneCard()
    {
        QFETCH(bool, postgres);
        if (postgres) REQUIRE_PG();
        Area a(postgres, kSeed);
        TfrmModule* w = a.w;
        // Rows count from 0 and slots from 1, so row 4 is slot 5.
        SelectRow(w, "dbgAutoAddCard", 4);   // slot 5, free
        // Date and time sit in separate controls and are joined when saving: 1 March 2024 with
        // 07:15, and 31 December 2031 with 18:40.
        w->gbCard->dtpCardAddStart->setDate(QDate(2024, 3, 1));
        w->gbCard->mdCardAddStartTime->setText(QStringLiteral("07:15"));
        w->gbCard->dtpCardAddEnd->setDate(QDate(2031, 12, 31));
        w->gbCard->mdCardAddEndTime->setText(QStringLiteral("18:40"));
        Click(w, "btnUpdateOne");
        QCOMPARE(a.Boxes(), QStringList{ModuleText(399)});
        // Thousands of free slots have the same card id as slot 5. A write that looked for the id
        // would have dated them all, so the count must be 1.
        QCOMPARE(a.Count(QStringLiteral("CardData WHERE ExpireDate IS NOT NULL")), 1);
        // The list is read again after the write, and the current row must still be slot 5, or the
        // next lines would read the dates of another slot.
        QCOMPARE(w->dbModule->adoAutoAdd->FieldByName(QStringLiteral("CardNo")).AsInteger(), 5);
        QCOMPARE(w->dbModule->adoAutoAdd->FieldByName(QStringLiteral("ExpireDate")).AsDateTime(),
                 WallClock(QDate(2031, 12, 31), QTime(18, 40)));
        QCOMPARE(w->dbModule->adoAutoAdd->FieldByName(QStringLiteral("EffectiveDate")).AsDateTime(),
                 WallClock(QDate(2024, 3, 1), QTime(7, 15)));
        QCOMPARE(w->gbCard->edCardAddEnd->text(), QStringLiteral("2031/12/31 18:40"));
    }

    // Update All writes every listed card: the slots that hold a card, or the
    // card view as filtered.
    void validityOfAllCards_data() { AddEngineRows(); }
    void validityOfAllCards()
    {
        QFETCH(bool, postgres);
        if (postgres) REQUIRE_PG();
        Area a(postgres, kSeed);
        TfrmModule* w = a.w;
        Click(w, "btnCardView");
        // Index 0 is the entry for all departments, so index 2 is department 2.
        w->pnlCardView->cmbCardDept->setCurrentIndex(2);   // 2 : Stores: Bob's card only
        Click(w, "btnCardAddDay");
        // The button puts a fixed end date into the picker. Nothing is stored until Update All is
        // pressed.
        QCOMPARE(w->gbCard->dtpCardAddEnd->date(), QDate(2047, 1, 1));
        Click(w, "btnUpdateAll");
        QCOMPARE(a.Boxes(), QStringList{ModuleText(399)});
        QCOMPARE(a.Count(QStringLiteral("CardData WHERE ExpireDate IS NOT NULL")), 1);
        QCOMPARE(a.Count(QStringLiteral("CardData WHERE CardNo = 2 AND ExpireDate IS NOT NULL")), 1);
        // Leaving the card view changes what Update All covers: now the slots that hold a card, 1
        // and 2. Slot 2 was dated before and slot 1 is added, which makes 2.
        Click(w, "btnAutoAdd");
        Click(w, "btnUpdateAll");
        QCOMPARE(a.Count(QStringLiteral("CardData WHERE ExpireDate IS NOT NULL")), 2);
    }

    void updateAllIsOneTransaction()
    {
        Area a(false, kSeed);
        // Slots from 3 upwards get a card id of their own, so Update All covers the whole table.
        // The trigger refuses slot 9000, when many slots may already have been written.
        a.db.Exec({QStringLiteral("UPDATE CardData SET CardID = 'C' || CardNo WHERE CardNo > 2"),
                   QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON CardData WHEN NEW.CardNo = 9000 "
                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END")});
        Click(a.w, "btnUpdateAll");
        QCOMPARE(a.Boxes().size(), 1);
        // The one box must say that nothing was changed and also carry the reason given by the
        // database.
        QVERIFY2(a.Boxes()[0].contains(QStringLiteral("no card was changed")) && a.Boxes()[0].contains(QStringLiteral("refused")),
                 qPrintable(a.Boxes()[0]));
        // No dates were stored before, so a count of 0 shows that the slots written ahead of the
        // refusal were rolled back.
        QCOMPARE(a.Count(QStringLiteral("CardData WHERE ExpireDate IS NOT NULL")), 0);
    }

    // A stored date the pickers cannot show: the nearest date is shown, the
    // end text follows what is shown, and the user is told once.
    void datesThePickersCannotShow_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QDate>("startShown");
        QTest::addColumn<QDate>("endShown");
        QTest::addColumn<QString>("endText");
        // The end date is past the picker's last day and is held at 1 January 2048. The time of
        // day is kept, so the text reads 2048/01/01 12:30.
        QTest::newRow("after the last date") << "2021-01-01 10:00:00" << "2049-05-05 12:30:00" << QDate(2021, 1, 1)
                                             << QDate(2048, 1, 1) << "2048/01/01 12:30";
        // A start before the picker's first day is shown as 1 January 1900; the end date is within
        // range and stays as stored.
        QTest::newRow("before 1900") << "1850-01-01 08:00:00" << "2030-06-30 17:45:00" << QDate(1900, 1, 1)
                                     << QDate(2030, 6, 30) << "2030/06/30 17:45";
        // Text that is no date has no nearest day, so the end shows the preset 2047/01/01 23:59
        // instead.
        QTest::newRow("not a date") << "2021-01-01 10:00:00" << "someday" << QDate(2021, 1, 1) << QDate(2047, 1, 1)
                                    << "2047/01/01 23:59";
    }
    void datesThePickersCannotShow()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QDate, startShown);
        QFETCH(QDate, endShown);
        QFETCH(QString, endText);
        // SQLite stores a text such as 'someday' in a date column, which these rows need. Passing
        // start and end in one arg call fills %1 and %2 together.
        Area a(false, {QStringLiteral("INSERT INTO CardData (CardNo, CardID, HolderNo, CardFlag, CardStopUse, EffectiveDate, ExpireDate) VALUES (1, '00000000000000B1', '', '0', '0', '%1', '%2')")
                                    .arg(start, end)});
        TfrmModule* w = a.w;
        // The warning already came up while Area was being built, when the window showed slot 1.
        // One box is expected in each row, whichever of the two dates is at fault.
        QCOMPARE(a.Boxes().size(), 1);
        QCOMPARE(w->gbFingerprint->edFingerUID->text(), QStringLiteral("00000000000000B1"));
        QCOMPARE(w->gbCard->dtpCardAddStart->date(), startShown);
        QCOMPARE(w->gbCard->dtpCardAddEnd->date(), endShown);
        QCOMPARE(w->gbCard->edCardAddEnd->text(), endText);
        // The show steps went on to the end.
        a.fx.dialogs.boxes.clear();
        // The language menu still works and sets the title, so the warning did not cut the start
        // short.
        w->mnuEnglish->trigger();
        QCOMPARE(w->windowTitle(), QStringLiteral("DELK Management System V0109 [20180810 AM]"));
    }

    // The warning about a date that cannot be shown comes once per stored
    // value while the program runs, however often the slot is shown again.
    void cannotShowWarningOnce()
    {
        Area a(false, {QStringLiteral("INSERT INTO CardData (CardNo, CardID, HolderNo, CardFlag, CardStopUse, EffectiveDate, ExpireDate) VALUES (1, '00000000000000B1', '', '0', '0', "
                                      "'2021-01-01 10:00:00', '2099-12-31 00:00:00')")});
        // Values already warned about are remembered beyond one window. The dates that cannot be
        // shown must therefore differ from those of the other tests here, or this first box would
        // be missing.
        QCOMPARE(a.Boxes().size(), 1);
        // These buttons change lists and panels and come back to the slot, whose end date is held
        // at the picker's last day again without a second box.
        for (const char* button : {"btnUnusedCard", "btnAdd", "btnAllCardData", "btnAutoAdd"}) Click(a.w, button);
        QCOMPARE(a.w->gbCard->dtpCardAddEnd->date(), QDate(2048, 1, 1));
        QCOMPARE(a.Boxes().size(), 1);
        // Another stored value is told about.
        a.db.Exec({QStringLiteral("UPDATE CardData SET ExpireDate = '2098-01-01 00:00:00' WHERE CardNo = 1")});
        // The memory goes by the stored value, not by the slot: slot 1 with a new date that is too
        // late brings a second box.
        Click(a.w, "btnAllCardData");
        QCOMPARE(a.Boxes().size(), 2);
    }

    // A time the mask lets through but no day has is refused by both
    // validity buttons, naming the field, and nothing is written.
    void impossibleValidityTimeIsRefused_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("end");
        QTest::newRow("one, start") << "btnUpdateOne" << false;
        QTest::newRow("one, end") << "btnUpdateOne" << true;
        QTest::newRow("all, start") << "btnUpdateAll" << false;
        QTest::newRow("all, end") << "btnUpdateAll" << true;
    }
    void impossibleValidityTimeIsRefused()
    {
        QFETCH(QString, button);
        QFETCH(bool, end);
        Area a(false, kSeed);
        TfrmModule* w = a.w;
        SelectRow(w, "dbgAutoAddCard", 0);
        (end ? w->gbCard->mdCardAddEndTime : w->gbCard->mdCardAddStartTime)->setText(QStringLiteral("25:00"));
        // This makes sure the mask has taken 25:00 unchanged. Otherwise the check on saving would
        // be tested with a different time.
        QCOMPARE((end ? w->gbCard->mdCardAddEndTime : w->gbCard->mdCardAddStartTime)->text(), QStringLiteral("25:00"));
        Click(w, qPrintable(button));
        const QString field = ModuleText(end ? RowFieldEndTime : RowFieldStartTime);
        // The inner text is filled with the field name and the value first, then placed into the
        // outer one, so the box names both the failure and its cause.
        QCOMPARE(a.Boxes(), QStringList{ModuleText(RowValidityNotWritten)
                                            .arg(ModuleText(RowInvalidValue).arg(field, QStringLiteral("25:00")))});
        QCOMPARE(a.fx.dialogs.boxes[0].flags, Dialogs::MbOk | Dialogs::MbIconStop);
        // Both columns are looked at, because writing the valid one of the two times would also be
        // wrong.
        QCOMPARE(a.Count(QStringLiteral("CardData WHERE EffectiveDate IS NOT NULL OR ExpireDate IS NOT NULL")), 0);
    }

    void nothingHappensWithoutDatabase()
    {
        // Unlike Area, this leaves out InstallLocalDatabase, so the window starts without a
        // working database.
        WindowFixture fx;
        TfrmModule* w = fx.Create();
        w->show();
        // The start says once that there is no database (the show steps end there).
        QCOMPARE(fx.dialogs.boxes.size(), 1);
        QVERIFY(fx.dialogs.boxes[0].text.startsWith(QStringLiteral("There is no working database")));
        fx.dialogs.boxes.clear();
        // The buttons stay enabled in this state, so their handlers have to notice the missing
        // database themselves. The first pass runs with the edits as they are after the start.
        for (const char* b : {"btnAdd", "btnAddHolder", "btnAddHolderConfirm", "btnEditHolder", "btnEditHolderConfirm",
                              "btnDelHolder", "btnHolderSearch", "SpeedButton6", "SpeedButton14", "btnDept", "btnDeptAdd",
                              "btnDeptDel", "btnCardView", "btnHolderCard", "btnUnusedCard", "btnUsedCard", "btnAllCardData",
                              "btnUpdateCardFlag", "btnCardAddDay", "btnUpdateOne", "btnUpdateAll", "btnAutoAdd"})
            Click(w, b);
        // Some handlers may stop early at an empty edit. With number, name and department filled
        // in, the two Save buttons pressed below get past that point and reach the step that needs
        // the database.
        w->pnlAdd->edtHolderNo->setText(QStringLiteral("5"));
        w->pnlAdd->edtHolderName->setText(QStringLiteral("Five"));
        w->pnlAdd->pnlDeptAdd->edtDeptName->setText(QStringLiteral("Dept"));
        Click(w, "btnAddHolderConfirm");
        Click(w, "btnDeptAdd");
        w->pnlCardView->cmbCardDept->setEditText(QStringLiteral("1"));
        // An invalid index is what a click without a row would pass, and the handlers must accept
        // it.
        emit w->pnlCardView->dbgShow->clicked(QModelIndex());
        emit w->pnlAdd->dbgHolder->clicked(QModelIndex());
        QVERIFY2(fx.dialogs.boxes.isEmpty(), qPrintable(fx.dialogs.Texts().join(QLatin1Char('|'))));
        // Auto Add was the last button pressed in the loop, and its panel is shown even without a
        // database.
        QVERIFY(w->pnlAutoAddCard->isVisible());
    }

    void autoAddCardCommand()
    {
        // The emulator is declared before the window fixture and so is destroyed after it. It must
        // be started before its TCP port is asked for.
        Emulator emu;
        QVERIFY(emu.Start());
        WindowFixture fx;
        fx.InstallLocalDatabase();
        TfrmModule* w = fx.Create();
        w->show();
        QVERIFY(fx.ConnectTcp(emu.TcpPort()));
        Click(w, "btnAutoGetCard");
        QCOMPARE(w->edMessage->text(), QStringLiteral("Command ok."));
        // The window's message alone would not prove that the command arrived, so the emulator's
        // own state is read as well.
        QVERIFY2(emu.Control(QStringLiteral("status")).contains(QStringLiteral("autoadd=1")),
                 qPrintable(emu.Control(QStringLiteral("status"))));
        // A device that went away closes the port; the command then fails and says so.
        emu.Stop();
        // The lost link is noticed in the event loop, not at once. QTRY_VERIFY keeps that loop
        // running until the status changes, so the next command meets a port already closed.
        QTRY_VERIFY(w->edStatus->text().startsWith(ModuleText(RowLinkLost)));
        Click(w, "btnAutoGetCard");
        // Just the beginning is compared, which leaves room for a reason after it.
        QVERIFY(w->edMessage->text().startsWith(QStringLiteral("Command error!")));
    }
};

// The window needs a full QApplication, which QTEST_MAIN creates when widgets are in use; the
// variant without a GUI would not do here.
QTEST_MAIN(TestHoldersWindow)
#include "test_holders_window.moc"
