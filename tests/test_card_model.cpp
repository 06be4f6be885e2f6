// A model of the card-holder system, checked by random sequences of the
// user's actions (RapidCheck's stateful testing). The model holds the
// departments, the holders, the database's card slots, the controller's card
// slots, the controller's log and the events stored; each command does what a
// user does through the window's handlers against the emulator over loopback
// TCP, with the device refusing, going silent or dropping the link at a
// random exchange. After every step the window and the device must hold what
// the model says: the controller exactly the model's cards, each record with
// its own card's validity; no card id in two slots; the database as the model
// says after a refused or unanswered device command; the card view's count
// equal to its rows; every stored event credited to the card that made it.
// It runs on a SQLite file and on the PostgreSQL server of the test run,
// where a second program's connection takes and frees slots between the
// window's steps.
//
// Seeded: RC_PARAMS (RapidCheck's own settings, e.g. "seed=123
// max_success=50") replaces the fixed seed and bounds below; a failure prints
// the shrunk sequence and the seed that reproduces it.
#include "app/module.h"
#include "app/module_texts.h"
#include "db/card_holder_rules.h"
#include "db/cards/card_transfer.h"
#include "db/dataset.h"
#include "db/fingerprints/finger_data_handlers.h"
#include "db/logs/log_state.h"
#include "db/query_support.h"
#include "db/repo/cards.h"
#include "link/device_link.h"
#include "link/port_pages.h"
#include "support/device_window.h"
#include "support/panels.h"
#include "support/working_db.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <rapidcheck.h>
#include <rapidcheck/state.h>

#include <array>
#include <map>
#include <memory>
#include <sstream>

using namespace delk;

namespace {

// ------------------------------------------------------------------ model

constexpr int CardPool = 5;     // card ids 00000000000000A1 to ..A5
constexpr int HolderPool = 4;   // holder numbers 0001 to 0004
constexpr int ImportRange = CardPool + 2;

std::string S(const QString& s) { return s.toStdString(); }
QString CardId(int i) { return QStringLiteral("00000000000000A%1").arg(i); }
QString HolderNo(int i) { return QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')); }

// What the device does with a command's card exchanges (writes, reads,
// deletes): the first `after` are answered as usual, then every one is
// refused or unanswered; or the exchange number `after` is answered and the
// link is lost after it.
struct Fault {
    enum Kind { None, Refuse, Silent, LinkLost } kind = None;
    int after = 0;
    // Whether card exchange number n (from 1) goes through as usual.
    bool Passes(int n) const { return kind == None || n <= after; }
    // Whether the link is gone after a command of this many exchanges.
    bool Loses(int exchanges) const { return kind == LinkLost && exchanges >= after; }
};

struct Model {
    struct Slot {
        QString id;
        QString holder;   // empty: a free card
        int endYear = 0;  // the validity's end, for an assigned card
    };
    std::set<QString> departments{QStringLiteral("1"), QStringLiteral("2")};
    std::map<QString, QString> holders;      // number -> department
    std::map<int, Slot> dbSlots;              // database slot -> the card it holds
    std::set<int> assignedOnce;               // slots a card was assigned in (CardStopUse '0'), which Clear All frees
    std::map<int, std::pair<QString, int>> controller;   // controller slot -> card id, end year
    QStringList log;                         // the controller's log: the card of each event
    int logRead = 0;                         // events downloaded so far
    struct Event {
        QString id;
        std::optional<QString> holder;       // the holder the card had when it was stored
    };
    std::vector<Event> events;
    bool linked = true;

    std::optional<int> SlotOf(const QString& id) const
    {
        for (const auto& [no, s] : dbSlots)
            if (s.id == id) return no;
        return std::nullopt;
    }
    int LowestFree() const
    {
        int n = 1;
        while (dbSlots.count(n)) ++n;
        return n;
    }
    bool HasCards(const QString& holder) const
    {
        for (const auto& [no, s] : dbSlots)
            if (s.holder == holder) return true;
        return false;
    }
    // The controller's write: where the card stands, else the first free slot.
    void ControllerWrite(const QString& id, int endYear)
    {
        for (auto& [no, c] : controller)
            if (c.first == id) {
                c.second = endYear;
                return;
            }
        int n = 1;
        while (controller.count(n)) ++n;
        controller[n] = {id, endYear};
    }
    bool ControllerHas(const QString& id) const
    {
        for (const auto& [no, c] : controller)
            if (c.first == id) return true;
        return false;
    }
    void ControllerDelete(const QString& id)
    {
        for (auto it = controller.begin(); it != controller.end();)
            it = it->second.first == id ? controller.erase(it) : std::next(it);
    }
    // The assigned cards the holder-card view lists, in its order (holder,
    // then slot), of one department or of all.
    std::vector<int> ViewSlots(const QString& department) const
    {
        std::vector<std::pair<QString, int>> rows;
        for (const auto& [no, s] : dbSlots)
            if (!s.holder.isEmpty() && (department.isEmpty() || holders.at(s.holder) == department))
                rows.push_back({s.holder, no});
        std::sort(rows.begin(), rows.end());
        std::vector<int> out;
        for (const auto& r : rows) out.push_back(r.second);
        return out;
    }
};

// ------------------------------------------------------------------ world

// Every message box: recorded, and the questions answered by what they ask.
class ModelDialogs : public ScriptedDialogs {
public:
    std::optional<int> returnAnswer;           // Return Card's question: in the database only?
    int clearDatabaseAnswer = Dialogs::IdYes;  // Clear All Card's: the database's cards too?
    int MessageBox(const QString& text, const QString& caption, int flags) override
    {
        answers.clear();
        if (text == ModuleText(379)) answers.enqueue(clearDatabaseAnswer);
        else if (text == ModuleText(RowStopRunQuestion)) answers.enqueue(Dialogs::IdNo);
        else if (returnAnswer && (flags & 0x0F) == Dialogs::MbYesNo) answers.enqueue(*returnAnswer);
        return ScriptedDialogs::MessageBox(text, caption, flags);
    }
};

struct World {
    explicit World(bool postgres) : db(postgres ? std::make_unique<WorkingDatabase>(true) : nullptr) {}
    std::unique_ptr<WorkingDatabase> db;      // the server's database, or none: the local file
    std::unique_ptr<TConnection> other;       // a second program's connection to it
    DeviceWindow b;
    ModelDialogs dialogs;                     // installed after the fixture's own
    bool Start()
    {
        if (!b.Start()) return false;
        if (db) {
            repo::FillMissingCardSlots(db->conn);
            b.w->dbModule->adoConn->SetTarget(db->conn.Target());
            other = std::make_unique<TConnection>("otherProgram");
            other->SetTarget(db->conn.Target());
            other->Open();
        }
        b.Sql(QStringLiteral("DELETE FROM HolderData"));
        b.Sql(QStringLiteral("DELETE FROM DepartmentData"));
        b.Sql(QStringLiteral("INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('1', 'Sales'), ('2', 'Stores')"));
        b.w->pnlAdd->pnlDeptAdd->RefillDepartmentLists();
        b.w->pnlAdd->btnAddClick();
        b.w->pnlFingerData->handlers->pauses = {0, 0, 0, 0, 0, 0};
        LogPositions().clear();
        return true;
    }
    QString Ctl(const QString& line) { return b.emu.Control(line); }

    // Arms the device's fault for the next command's card exchanges.
    void Arm(const Fault& f)
    {
        if (f.kind == Fault::Refuse) Ctl(QStringLiteral("card fault refuse after %1").arg(f.after));
        if (f.kind == Fault::Silent) Ctl(QStringLiteral("card fault silent after %1").arg(f.after));
        if (f.kind == Fault::LinkLost) Ctl(QStringLiteral("reply close %1").arg(f.after));
    }
    void Disarm(const Model& m, const Fault& f)
    {
        Ctl(QStringLiteral("fault clear"));
        if (f.kind == Fault::LinkLost) WaitLinkGone(m);
    }
    // The window hears of a lost link once the link is idle: its Connect
    // button is back then.
    void WaitLinkGone(const Model& m)
    {
        if (m.linked) return;
        for (int i = 0; i < 500 && (b.w->Link->PortOpen || b.w->pcPort->btnTcpServerConnect->isHidden()); ++i) QTest::qWait(10);
    }
};

// ------------------------------------------------------------ invariants

// The controller's slots as text: slot, card id and end year.
std::string Describe(const std::map<int, std::pair<QString, int>>& held)
{
    std::ostringstream o;
    for (const auto& [no, c] : held) o << no << ":" << S(c.first) << "/" << c.second << " ";
    return o.str();
}

// The controller's slots as the emulator holds them: card id and end year.
std::map<int, std::pair<QString, int>> ControllerSlots(World& w)
{
    std::map<int, std::pair<QString, int>> out;
    for (int n = 1; n <= CardPool + 1; ++n) {
        const QString answer = w.Ctl(QStringLiteral("card get %1").arg(n));
        if (answer == QLatin1String("OK empty")) continue;
        const QByteArray r = QByteArray::fromHex(answer.mid(3).toLatin1());
        QByteArray uid = r.mid(4, 8);
        std::reverse(uid.begin(), uid.end());
        out[n] = {QString::fromLatin1(uid.toHex().toUpper()), (quint8(r[26]) << 8) | quint8(r[27])};
    }
    return out;
}

void CheckInvariants(const Model& m, World& w)
{
    // The controller holds exactly the model's cards, each with its own validity.
    RC_ASSERT(Describe(ControllerSlots(w)) == Describe(m.controller));
    RC_ASSERT(w.Ctl(QStringLiteral("card count")) == QStringLiteral("OK %1").arg(m.controller.size()));

    // The database's slots: the model's cards, holders and validity.
    std::ostringstream expected, stored;
    for (const auto& [no, s] : m.dbSlots)
        expected << no << ":" << S(s.id) << "/" << S(s.holder) << "/" << (s.holder.isEmpty() ? 0 : s.endYear) << " ";
    TDataSet q(w.b.w->dbModule->adoConn, "model");
    RunQuery(&q, QStringLiteral("SELECT CardNo, CardID, HolderNo, ExpireDate FROM CardData "
                                "WHERE CardID <> '0000000000000000' ORDER BY CardNo"));
    for (int r = 0; r < q.HeldRows(); ++r) {
        const QString holder = q.Value(r, 2).toString().trimmed();
        stored << q.Value(r, 0).toInt() << ":" << S(q.Value(r, 1).toString().trimmed().toUpper()) << "/" << S(holder) << "/"
               << (holder.isEmpty() ? 0 : q.Value(r, 3).toDateTime().date().year()) << " ";
    }
    RC_ASSERT(stored.str() == expected.str());
    // No card id in two slots.
    RC_ASSERT(w.b.Value(QStringLiteral("SELECT COUNT(*) FROM (SELECT UPPER(CardID) FROM CardData WHERE CardID <> "
                                       "'0000000000000000' GROUP BY UPPER(CardID) HAVING COUNT(*) > 1) twice"))
                  .toInt()
              == 0);

    // Holders and departments.
    std::ostringstream holders, storedHolders;
    for (const auto& [no, dept] : m.holders) holders << S(no) << ":" << S(dept) << " ";
    RunQuery(&q, QStringLiteral("SELECT HolderNo, DepartmentNo FROM HolderData ORDER BY HolderNo"));
    for (int r = 0; r < q.HeldRows(); ++r)
        storedHolders << S(q.Value(r, 0).toString().trimmed()) << ":" << S(q.Value(r, 1).toString().trimmed()) << " ";
    RC_ASSERT(storedHolders.str() == holders.str());
    std::ostringstream depts, storedDepts;
    for (const QString& d : m.departments) depts << S(d) << " ";
    RunQuery(&q, QStringLiteral("SELECT DepartmentNo FROM DepartmentData ORDER BY DepartmentNo"));
    for (int r = 0; r < q.HeldRows(); ++r) storedDepts << S(q.Value(r, 0).toString().trimmed()) << " ";
    RC_ASSERT(storedDepts.str() == depts.str());

    // Every stored event keeps the card that made it, and the holder that
    // card had when the event was stored.
    std::ostringstream events, storedEvents;
    for (const Model::Event& e : m.events) events << S(e.id) << "/" << (e.holder ? S(*e.holder) : "?") << " ";
    RunQuery(&q, QStringLiteral("SELECT CardID, HolderNo FROM IOData ORDER BY IODate, IOTime"));
    for (int r = 0; r < q.HeldRows(); ++r) {
        const QString id = q.Value(r, 0).toString().trimmed();
        const auto model = r < int(m.events.size()) ? m.events[size_t(r)].holder : std::nullopt;
        storedEvents << S(id) << "/" << (model ? S(q.Value(r, 1).toString().trimmed()) : "?") << " ";
    }
    RC_ASSERT(storedEvents.str() == events.str());

    RC_ASSERT(!w.b.w->Link->Busy());
    RC_ASSERT(w.b.w->Link->PortOpen == (m.linked ? 1 : 0));
}

// --------------------------------------------------------------- commands

// Chooses the entry of a list ("2 : Stores") whose key is key.
void Choose(QComboBox* list, const QString& key)
{
    for (int i = 0; i < list->count(); ++i)
        if (EntryKey(list->itemText(i)) == key) list->setCurrentIndex(i);
}

using Command = rc::state::Command<Model, World>;

Fault AnyFault()
{
    Fault f;
    f.kind = *rc::gen::weightedElement<Fault::Kind>(
        {{12, Fault::None}, {2, Fault::Refuse}, {1, Fault::Silent}, {1, Fault::LinkLost}});
    f.after = *rc::gen::inRange(f.kind == Fault::LinkLost ? 1 : 0, 3);
    return f;
}
std::ostream& operator<<(std::ostream& o, const Fault& f)
{
    static const char* const kinds[] = {"", ", refuses after ", ", silent after ", ", link lost after "};
    o << kinds[f.kind];
    if (f.kind != Fault::None) o << f.after;
    return o;
}

// Runs a command and checks the world against the model it leads to.
template <class C>
struct Step : Command {
    void run(const Model& before, World& w) const override
    {
        Model after = before;
        apply(after);
        static_cast<const C*>(this)->Do(before, w);
        QCoreApplication::processEvents();   // as the window's own event loop would, before the user looks
        CheckInvariants(after, w);
    }
};

struct AddHolder : Step<AddHolder> {
    QString no, dept;
    explicit AddHolder(const Model& m)
        : no(HolderNo(*rc::gen::inRange(1, HolderPool + 1))),
          dept(*rc::gen::elementOf(std::vector<QString>(m.departments.begin(), m.departments.end())))
    {
    }
    void checkPreconditions(const Model& m) const override { RC_PRE(m.departments.count(dept)); }
    void apply(Model& m) const override
    {
        if (!m.holders.count(no)) m.holders[no] = dept;
    }
    void Do(const Model&, World& w) const
    {
        THolderPanel* p = w.b.w->pnlAdd;
        p->btnAddClick();
        p->btnAddHolderClick();
        p->edtHolderNo->setText(no);
        p->edtHolderName->setText(QStringLiteral("Holder ") + no);
        Choose(p->cmbDept, dept);
        p->btnAddHolderConfirmClick();
    }
    void show(std::ostream& o) const override { o << "AddHolder(" << S(no) << ", department " << S(dept) << ")"; }
};

struct EditHolder : Step<EditHolder> {
    QString no, dept;
    explicit EditHolder(const Model& m)
    {
        RC_PRE(!m.holders.empty());
        std::vector<QString> nos;
        for (const auto& h : m.holders) nos.push_back(h.first);
        no = *rc::gen::elementOf(nos);
        dept = *rc::gen::elementOf(std::vector<QString>(m.departments.begin(), m.departments.end()));
    }
    void checkPreconditions(const Model& m) const override { RC_PRE(m.holders.count(no) && m.departments.count(dept)); }
    void apply(Model& m) const override { m.holders[no] = dept; }
    void Do(const Model&, World& w) const
    {
        THolderPanel* p = w.b.w->pnlAdd;
        p->btnAddClick();
        LocateText(w.b.w->dbModule->adoHolder, QStringLiteral("HolderNo"), no);
        p->dbgHolderCellClick();
        p->btnEditHolderClick();
        Choose(p->cmbDept, dept);
        p->btnEditHolderConfirmClick();
    }
    void show(std::ostream& o) const override { o << "EditHolder(" << S(no) << ", department " << S(dept) << ")"; }
};

struct DeleteHolder : Step<DeleteHolder> {
    QString no;
    explicit DeleteHolder(const Model& m)
    {
        RC_PRE(!m.holders.empty());
        std::vector<QString> nos;
        for (const auto& h : m.holders) nos.push_back(h.first);
        no = *rc::gen::elementOf(nos);
    }
    void checkPreconditions(const Model& m) const override { RC_PRE(m.holders.count(no)); }
    void apply(Model& m) const override
    {
        if (!m.HasCards(no)) m.holders.erase(no);
    }
    void Do(const Model&, World& w) const
    {
        THolderPanel* p = w.b.w->pnlAdd;
        p->btnAddClick();
        LocateText(w.b.w->dbModule->adoHolder, QStringLiteral("HolderNo"), no);
        p->dbgHolderCellClick();
        p->btnDelHolderClick();
    }
    void show(std::ostream& o) const override { o << "DeleteHolder(" << S(no) << ")"; }
};

struct AddDepartment : Step<AddDepartment> {
    explicit AddDepartment(const Model& m) { checkPreconditions(m); }
    void checkPreconditions(const Model& m) const override { RC_PRE(m.departments.size() < 4); }
    void apply(Model& m) const override
    {
        int next = 0;
        for (const QString& d : m.departments) next = std::max(next, d.toInt());
        m.departments.insert(QString::number(next + 1));
    }
    void Do(const Model&, World& w) const
    {
        TDeptPanel* p = w.b.w->pnlAdd->pnlDeptAdd;
        p->btnDeptClick();
        p->edtDeptName->setText(QStringLiteral("Dept"));
        p->btnDeptAddClick();
    }
    void show(std::ostream& o) const override { o << "AddDepartment"; }
};

struct DeleteDepartment : Step<DeleteDepartment> {
    QString dept;
    explicit DeleteDepartment(const Model& m)
        : dept(*rc::gen::elementOf(std::vector<QString>(m.departments.begin(), m.departments.end())))
    {
    }
    void checkPreconditions(const Model& m) const override { RC_PRE(m.departments.count(dept)); }
    void apply(Model& m) const override
    {
        for (const auto& h : m.holders)
            if (h.second == dept) return;
        m.departments.erase(dept);
    }
    void Do(const Model&, World& w) const
    {
        TDeptPanel* p = w.b.w->pnlAdd->pnlDeptAdd;
        p->btnDeptClick();
        Choose(p->cmbDeptDel, dept);
        p->btnDeptDelClick();
        p->SpeedButton1Click();
    }
    void show(std::ostream& o) const override { o << "DeleteDepartment(" << S(dept) << ")"; }
};

struct AddCard : Step<AddCard> {
    QString id = CardId(*rc::gen::inRange(1, CardPool + 1));
    explicit AddCard(const Model&) {}
    void apply(Model& m) const override
    {
        if (!m.SlotOf(id)) m.dbSlots[m.LowestFree()] = {id, QString(), 0};
    }
    void Do(const Model&, World& w) const
    {
        w.b.w->pnlAdd->btnAddClick();
        w.b.w->pnlAdd->edtAddCardID->setText(id);
        w.b.w->cardTransfer->btnAddCardClick();
    }
    void show(std::ostream& o) const override { o << "AddCard(" << S(id) << ")"; }
};

struct DeleteCard : Step<DeleteCard> {
    QString id = CardId(*rc::gen::inRange(1, CardPool + 1));
    explicit DeleteCard(const Model&) {}
    void apply(Model& m) const override
    {
        if (const auto slot = m.SlotOf(id); slot && m.dbSlots[*slot].holder.isEmpty()) m.dbSlots.erase(*slot);
    }
    void Do(const Model&, World& w) const
    {
        w.b.w->pnlAdd->btnAddClick();
        w.b.w->pnlAdd->edtAddCardID->setText(id);
        w.b.w->cardTransfer->btnDelCardClick();
    }
    void show(std::ostream& o) const override { o << "DeleteCard(" << S(id) << ")"; }
};

// Get Card: the card (stored in the database) to a holder, valid to the end
// of a year of its own, and written to the controller.
struct GetCard : Step<GetCard> {
    QString id, holder;
    int endYear = *rc::gen::inRange(2030, 2040);
    Fault fault = AnyFault();
    explicit GetCard(const Model& m)
    {
        RC_PRE(!m.holders.empty() && !m.dbSlots.empty());
        std::vector<QString> ids, nos;
        for (const auto& s : m.dbSlots) ids.push_back(s.second.id);
        for (const auto& h : m.holders) nos.push_back(h.first);
        id = *rc::gen::elementOf(ids);
        holder = *rc::gen::elementOf(nos);
        if (!m.linked) fault = {};
    }
    void checkPreconditions(const Model& m) const override
    {
        RC_PRE(m.holders.count(holder) && m.SlotOf(id) && (m.linked || fault.kind == Fault::None));
    }
    void apply(Model& m) const override
    {
        m.assignedOnce.insert(*m.SlotOf(id));
        Model::Slot& s = m.dbSlots[*m.SlotOf(id)];
        s.holder = holder;
        s.endYear = endYear;
        if (m.linked && fault.Passes(1)) m.ControllerWrite(id, endYear);
        if (fault.Loses(1)) m.linked = false;
    }
    void Do(const Model& m, World& w) const
    {
        THolderPanel* p = w.b.w->pnlAdd;
        p->btnAddClick();
        LocateText(w.b.w->dbModule->adoHolder, QStringLiteral("HolderNo"), holder);
        p->dbgHolderCellClick();
        p->edtAddCardID->setText(id);
        w.b.w->gbCard->dtpCardAddEnd->setDate(QDate(endYear, 12, 31));
        w.Arm(fault);
        w.b.w->cardTransfer->btnGetCardClick();
        Model after = m;
        apply(after);
        w.Disarm(after, fault);
    }
    void show(std::ostream& o) const override
    {
        o << "GetCard(" << S(id) << " to " << S(holder) << ", valid to " << endYear << fault << ")";
    }
};

// Return Card on the holder-card view's row of an assigned card; when the
// controller did not confirm, the answer to "return it in the database only?".
struct ReturnCard : Step<ReturnCard> {
    QString id;
    bool databaseOnly = *rc::gen::arbitrary<bool>();
    Fault fault = AnyFault();
    explicit ReturnCard(const Model& m)
    {
        std::vector<QString> ids;
        for (const auto& s : m.dbSlots)
            if (!s.second.holder.isEmpty()) ids.push_back(s.second.id);
        RC_PRE(!ids.empty());
        id = *rc::gen::elementOf(ids);
        if (!m.linked) fault = {};
    }
    void checkPreconditions(const Model& m) const override
    {
        const auto slot = m.SlotOf(id);
        RC_PRE(slot && !m.dbSlots.at(*slot).holder.isEmpty() && (m.linked || fault.kind == Fault::None));
    }
    void apply(Model& m) const override
    {
        const bool deleted = m.linked && fault.Passes(1) && m.ControllerHas(id);
        if (deleted) m.ControllerDelete(id);
        if (deleted || databaseOnly) m.dbSlots[*m.SlotOf(id)].holder.clear();
        if (fault.Loses(1)) m.linked = false;
    }
    void Do(const Model& m, World& w) const
    {
        w.b.w->pnlCardView->btnCardViewClick();
        LocateText(w.b.w->dbModule->adoCardHolder, QStringLiteral("CardID"), id);
        w.dialogs.returnAnswer = databaseOnly ? Dialogs::IdYes : Dialogs::IdNo;
        w.Arm(fault);
        w.b.w->cardTransfer->btnReturnCardClick();
        w.dialogs.returnAnswer.reset();
        Model after = m;
        apply(after);
        w.Disarm(after, fault);
    }
    void show(std::ostream& o) const override
    {
        o << "ReturnCard(" << S(id) << (databaseOnly ? ", in the database only if asked" : "") << fault << ")";
    }
};

// Import Card ID over the controller's slots 1 to ImportRange.
struct Import : Step<Import> {
    Fault fault = AnyFault();
    explicit Import(const Model& m) { checkPreconditions(m); }
    void checkPreconditions(const Model& m) const override { RC_PRE(m.linked); }
    void apply(Model& m) const override { Run(m); }
    // The cards read, added and already present, and the numbers not read.
    std::array<int, 4> Run(Model& m) const
    {
        std::array<int, 4> counts{};
        int silent = 0;
        for (int n = 1; n <= ImportRange; ++n) {
            if (fault.Loses(n)) m.linked = false;
            if (!fault.Passes(n)) {
                ++counts[3];
                if (fault.kind == Fault::Refuse) continue;
                if (++silent == 3) break;
                continue;
            }
            silent = 0;
            const auto c = m.controller.find(n);
            if (c == m.controller.end()) continue;
            ++counts[0];
            ++counts[m.SlotOf(c->second.first) ? 2 : 1];
            if (!m.SlotOf(c->second.first)) m.dbSlots[m.LowestFree()] = {c->second.first, QString(), 0};
        }
        return counts;
    }
    void Do(const Model& m, World& w) const
    {
        w.b.Set("edtCS", QStringLiteral("1"));
        w.b.Set("edtCE", QString::number(ImportRange));
        w.Arm(fault);
        w.dialogs.boxes.clear();
        w.b.Click("btnImportCard");
        Model after = m;
        const std::array<int, 4> n = Run(after);
        w.Disarm(after, fault);
        // The summary counts what the database now holds.
        const QString counts = ModuleText(RowImportCounts).arg(n[0]).arg(n[1]).arg(n[2]).arg(0).arg(n[3]);
        RC_ASSERT(S(w.dialogs.Texts().value(w.dialogs.Texts().size() - 1).section(QLatin1Char('\n'), 0, 0)) == S(counts));
    }
    void show(std::ostream& o) const override { o << "Import(1 to " << ImportRange << fault << ")"; }
};

// Send Card Data of the holder-card view, of all departments (with or
// without "Clear Card Data First") or filtered to one department.
struct Send : Step<Send> {
    QString department;   // empty: all
    bool clearFirst = false;
    Fault fault = AnyFault();
    void checkPreconditions(const Model& m) const override
    {
        RC_PRE(m.linked && (department.isEmpty() || m.departments.count(department)));
    }
    explicit Send(const Model& m)
    {
        RC_PRE(m.linked);
        if (*rc::gen::arbitrary<bool>())
            department = *rc::gen::elementOf(std::vector<QString>(m.departments.begin(), m.departments.end()));
        else
            clearFirst = *rc::gen::arbitrary<bool>();
    }
    void apply(Model& m) const override
    {
        const std::vector<int> view = m.ViewSlots(department);
        if (clearFirst && view.empty()) return;   // nothing would be written back: the clearing is declined
        int exchange = 0;
        if (clearFirst && fault.Passes(++exchange)) m.controller.clear();
        for (int slot : view)
            if (fault.Passes(++exchange))
                m.ControllerWrite(m.dbSlots[slot].id, m.dbSlots[slot].endYear);
        if (fault.Loses(exchange)) m.linked = false;
    }
    void Do(const Model& m, World& w) const
    {
        TCardViewPanel* p = w.b.w->pnlCardView;
        p->btnCardViewClick();
        if (!department.isEmpty()) {
            Choose(p->cmbCardDept, department);
            p->cmbCardDeptCloseUp();
        }
        p->chkClearFirst->setChecked(clearFirst);
        p->edtSendCardTimer->setText(QStringLiteral("0"));
        w.Arm(fault);
        p->btnSendCardData->click();
        Model after = m;
        apply(after);
        w.Disarm(after, fault);
    }
    void show(std::ostream& o) const override
    {
        o << "Send(" << (department.isEmpty() ? "all" : "department " + S(department)) << (clearFirst ? ", clear first" : "")
          << fault << ")";
    }
};

// Clear All Card; when the controller cleared, the answer to "clear the
// database's cards too?".
struct ClearAll : Step<ClearAll> {
    bool database = *rc::gen::arbitrary<bool>();
    Fault fault = AnyFault();
    explicit ClearAll(const Model& m) { RC_PRE(!m.controller.empty()); checkPreconditions(m); }
    void checkPreconditions(const Model& m) const override
    {
        RC_PRE(m.linked);
    }
    void apply(Model& m) const override
    {
        if (fault.Passes(1)) {
            m.controller.clear();
            // The database's part frees the slots a card was ever assigned in;
            // a card added to a slot never assigned stays.
            if (database)
                for (int no : m.assignedOnce) m.dbSlots.erase(no);
        }
        if (fault.Loses(1)) m.linked = false;
    }
    void Do(const Model& m, World& w) const
    {
        w.dialogs.clearDatabaseAnswer = database ? Dialogs::IdYes : Dialogs::IdNo;
        w.Arm(fault);
        w.b.w->pnlCardView->btnClearAllCard->click();
        Model after = m;
        apply(after);
        w.Disarm(after, fault);
    }
    void show(std::ostream& o) const override { o << "ClearAll(" << (database ? "database too" : "controller only") << fault << ")"; }
};

// A card shown at the door: the controller logs an event of it.
struct Swipe : Step<Swipe> {
    QString id = CardId(*rc::gen::inRange(1, CardPool + 1));
    explicit Swipe(const Model&) {}
    void apply(Model& m) const override { m.log << id; }
    void Do(const Model&, World& w) const { w.Ctl(QStringLiteral("log events 1 ") + id); }
    void show(std::ostream& o) const override { o << "Swipe(" << S(id) << ")"; }
};

struct DownloadLog : Step<DownloadLog> {
    explicit DownloadLog(const Model& m) { RC_PRE(m.logRead < m.log.size()); checkPreconditions(m); }
    void checkPreconditions(const Model& m) const override { RC_PRE(m.linked); }
    void apply(Model& m) const override
    {
        for (; m.logRead < m.log.size(); ++m.logRead) {
            const QString id = m.log[m.logRead];
            const auto slot = m.SlotOf(id);
            m.events.push_back({id, slot ? std::optional<QString>(m.dbSlots[*slot].holder) : std::nullopt});
        }
    }
    void Do(const Model&, World& w) const { w.b.Click("btnDownloadLog"); }
    void show(std::ostream& o) const override { o << "DownloadLog"; }
};

struct LoseLink : Step<LoseLink> {
    explicit LoseLink(const Model& m) { checkPreconditions(m); }
    void checkPreconditions(const Model& m) const override { RC_PRE(m.linked); }
    void apply(Model& m) const override { m.linked = false; }
    void Do(const Model&, World& w) const
    {
        w.Ctl(QStringLiteral("drop tcp"));
        Model gone;
        gone.linked = false;
        w.WaitLinkGone(gone);
    }
    void show(std::ostream& o) const override { o << "LoseLink"; }
};

struct Reconnect : Step<Reconnect> {
    explicit Reconnect(const Model& m) { checkPreconditions(m); }
    void checkPreconditions(const Model& m) const override { RC_PRE(!m.linked); }
    void apply(Model& m) const override { m.linked = true; }
    void Do(const Model&, World& w) const { w.b.fx.ConnectTcp(w.b.emu.TcpPort()); }
    void show(std::ostream& o) const override { o << "Reconnect"; }
};

// A second program on the same server: places a card into the lowest free
// slot, or deletes a free card, between two of the window's steps.
struct OtherProgram : Step<OtherProgram> {
    QString id = CardId(*rc::gen::inRange(1, CardPool + 1));
    bool place = *rc::gen::arbitrary<bool>();
    explicit OtherProgram(const Model&) {}
    void apply(Model& m) const override
    {
        const auto slot = m.SlotOf(id);
        if (place && !slot) m.dbSlots[m.LowestFree()] = {id, QString(), 0};
        if (!place && slot && m.dbSlots[*slot].holder.isEmpty()) m.dbSlots.erase(*slot);
    }
    void Do(const Model&, World& w) const
    {
        if (!w.other) return;
        if (place) repo::PlaceCard(*w.other, id);
        else repo::DeleteFreeCard(*w.other, id);
    }
    void show(std::ostream& o) const override { o << "OtherProgram(" << (place ? "places " : "deletes ") << S(id) << ")"; }
};

bool CheckModel(const std::string& name, bool postgres)
{
    return rc::check(name, [postgres] {
        World w(postgres);
        RC_ASSERT(w.Start());
        const Model start;
        if (postgres)
            rc::state::check(start, w,
                             rc::state::gen::execOneOfWithArgs<AddHolder, EditHolder, DeleteHolder, AddDepartment,
                                                               DeleteDepartment, AddCard, DeleteCard, GetCard, ReturnCard,
                                                               Import, Send, ClearAll, Swipe, DownloadLog, LoseLink,
                                                               Reconnect, OtherProgram>());
        else
            rc::state::check(start, w,
                             rc::state::gen::execOneOfWithArgs<AddHolder, EditHolder, DeleteHolder, AddDepartment,
                                                               DeleteDepartment, AddCard, DeleteCard, GetCard, ReturnCard,
                                                               Import, Send, ClearAll, Swipe, DownloadLog, LoseLink,
                                                               Reconnect>());
    });
}

} // namespace

class TestCardModel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A fixed seed and a bounded run for CI; RC_PARAMS replaces both.
        if (qEnvironmentVariableIsEmpty("RC_PARAMS")) qputenv("RC_PARAMS", "seed=4412 max_success=16 max_size=45");
        LanguageIndex = 0;
    }

    void cardHolderSystemOnSqlite() { QVERIFY(CheckModel("the card-holder system on a SQLite file", false)); }

    void cardHolderSystemOnTheServer()
    {
        REQUIRE_PG();
        QVERIFY(CheckModel("the card-holder system on the server, with a second program", true));
    }
};

QTEST_MAIN(TestCardModel)
#include "test_card_model.moc"
