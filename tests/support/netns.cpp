/*
 * Builds private networks by running the ip tool, and moves single threads into them with setns. A
 * lab's names carry the tag and the process id, which lets Create tell its own namespaces from
 * those of a dead run and from those of one still going. The lab remembers what it made, and
 * Remove takes down just that. A NetNsScope needs a namespace that already exists, and it must end
 * on the thread that began it, because setns moves only the calling thread.
 */
#include "netns.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <fcntl.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

bool RunTool(const QString& program, const QStringList& args, QString* why)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // At most 5 s to start and 15 s to finish; a program still running then is killed when p is
    // destroyed, and why gets the process error instead of the output.
    const bool done = p.waitForStarted(5000) && p.waitForFinished(15000);
    if (done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return true;
    if (why)
        *why = QStringLiteral("%1 %2: %3").arg(program, args.join(QLatin1Char(' ')),
                                               done ? QString::fromLocal8Bit(p.readAll()).trimmed() : p.errorString());
    return false;
}

NetLab::NetLab(const QString& tag)
    : tagPrefix_(QStringLiteral("delk-") + tag),
      prefix_(QStringLiteral("%1-%2-").arg(tagPrefix_).arg(QCoreApplication::applicationPid()))
{
}

NetLab::~NetLab() { Remove(); }

static QStringList NamespaceNames()
{
    QProcess p;
    p.start(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("list")});
    if (!p.waitForFinished(5000)) return {};
    QStringList names;
    for (const QString& line : QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        // A line may read "delk-arp-812-host (id: 0)"; only the part before the first space is the
        // name.
        const QString name = line.section(QLatin1Char(' '), 0, 0).trimmed();
        if (!name.isEmpty()) names << name;
    }
    return names;
}

// Whether a process still runs (a zombie has ended, even while it waits to be reaped).
static bool ProcessRuns(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    // The process name stands in parentheses and may itself hold spaces or parentheses, so the
    // state is looked for after the last one: "812 (a) b) Z 1" gives Z, which counts as ended.
    const qsizetype afterName = line.lastIndexOf(')');
    return afterName >= 0 && line.mid(afterName + 1).trimmed().left(1) != "Z";
}

bool NetLab::Create(const QStringList& roles, QString* why)
{
    if (geteuid() != 0) {
        *why = QStringLiteral("network namespaces need root; run the tests as root to include this case");
        return false;
    }
    // What a crashed earlier run of this test left behind.
    const QRegularExpression stale(QStringLiteral("^%1-(\\d+)-").arg(QRegularExpression::escape(tagPrefix_)));
    // With the tag "arp", "delk-arp-812-host" yields 812 and is deleted only when process 812 no
    // longer runs, so a parallel run keeps its namespaces. A failed deletion is ignored here.
    for (const QString& name : NamespaceNames()) {
        const QRegularExpressionMatch m = stale.match(name);
        if (m.hasMatch() && !ProcessRuns(m.captured(1).toLongLong()))
            RunTool(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("del"), name});
    }
    for (const QString& role : roles) {
        if (!RunTool(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("add"), Ns(role)}, why)) {
            Remove();
            return false;
        }
        // Noted only once the add succeeded and before the loopback is set up, so a failure at
        // either step removes exactly the namespaces made so far.
        made_ << Ns(role);
        if (!Ip(role, QStringLiteral("link set lo up").split(QLatin1Char(' ')), why)) {
            Remove();
            return false;
        }
    }
    return true;
}

void NetLab::Remove()
{
    for (const QString& ns : made_) RunTool(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("del"), ns});
    // An empty list makes a second call harmless, as when the destructor follows a failed Create.
    made_.clear();
}

QString NetLab::Ns(const QString& role) const { return prefix_ + role; }

bool NetLab::Ip(const QString& role, const QStringList& args, QString* why)
{
    return RunTool(QStringLiteral("ip"), QStringList{QStringLiteral("-n"), Ns(role)} + args, why);
}

bool NetLab::Veth(const QString& roleA, const QString& ifA, const QString& roleB, const QString& ifB, QString* why)
{
    // Both ends are made inside their namespaces: no name ever appears among
    // the machine's own interfaces.
    return RunTool(QStringLiteral("ip"),
                   {QStringLiteral("link"), QStringLiteral("add"), QStringLiteral("name"), ifA, QStringLiteral("netns"),
                    Ns(roleA), QStringLiteral("type"), QStringLiteral("veth"), QStringLiteral("peer"),
                    QStringLiteral("name"), ifB, QStringLiteral("netns"), Ns(roleB)},
                   why) &&
           Ip(roleA, {QStringLiteral("link"), QStringLiteral("set"), ifA, QStringLiteral("up")}, why) &&
           Ip(roleB, {QStringLiteral("link"), QStringLiteral("set"), ifB, QStringLiteral("up")}, why);
}

bool NetLab::Address(const QString& role, const QString& ifName, const QString& cidr, QString* why)
{
    return Ip(role, {QStringLiteral("addr"), QStringLiteral("add"), cidr, QStringLiteral("dev"), ifName}, why);
}

QStringList NetLab::ExecPrefix(const QString& role) const
{
    return {QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"), Ns(role)};
}

NetNsScope::NetNsScope(const QString& ns)
{
    const pid_t tid = pid_t(syscall(SYS_gettid));
    // The path names the thread, since /proc/self/ns alone would give the main thread's namespace.
    // This descriptor is the way back and stays open until the destructor.
    home_ = open(QStringLiteral("/proc/self/task/%1/ns/net").arg(tid).toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    const int target = open(QStringLiteral("/run/netns/%1").arg(ns).toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    // The thread moves only when the way back is open too; otherwise it stays where it was and
    // Ok() is false.
    if (home_ >= 0 && target >= 0) entered_ = setns(target, CLONE_NEWNET) == 0;
    if (target >= 0) close(target);
}

NetNsScope::~NetNsScope()
{
    // Going on would run later tests in the wrong network, so the whole process is ended.
    if (entered_ && setns(home_, CLONE_NEWNET) != 0) qFatal("cannot return to the test's own network namespace");
    if (home_ >= 0) close(home_);
}
