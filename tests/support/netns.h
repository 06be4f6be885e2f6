#pragma once
// Private networks for tests: network namespaces that the test run makes
// itself, joined by veth pairs and bridges, so that broadcasts and probes
// never reach the machine's real interfaces. Needs root (CI runs as root);
// Create() says why when the run lacks the rights, for a QSKIP.
#include <QString>
#include <QStringList>

class NetLab {
public:
    // Namespaces are named "delk-<tag>-<pid>-<role>", so runs in parallel (and
    // other build trees) never meet.
    explicit NetLab(const QString& tag);
    ~NetLab();   // removes the namespaces (and with them their links)
    NetLab(const NetLab&) = delete;
    NetLab& operator=(const NetLab&) = delete;

    // Removes the namespaces of earlier runs of this tag whose process is
    // gone, then makes one namespace per role with its loopback up. False,
    // with the reason, when that is not possible here.
    bool Create(const QStringList& roles, QString* why);
    void Remove();

    QString Ns(const QString& role) const;
    // Runs "ip -n <namespace of role> args..."; false with ip's output in why.
    bool Ip(const QString& role, const QStringList& args, QString* why = nullptr);
    // A veth pair between two namespaces, both ends up.
    bool Veth(const QString& roleA, const QString& ifA, const QString& roleB, const QString& ifB,
              QString* why = nullptr);
    // Puts an address such as "10.213.77.1/24" on an interface.
    bool Address(const QString& role, const QString& ifName, const QString& cidr, QString* why = nullptr);
    // The command that runs a program inside the namespace of role.
    QStringList ExecPrefix(const QString& role) const;

private:
    QString tagPrefix_;   // "delk-<tag>"
    QString prefix_;      // "delk-<tag>-<pid>-"
    QStringList made_;
};

// Runs a program and waits for it; false with its output in why when it
// cannot start or ends with a non-zero code.
bool RunTool(const QString& program, const QStringList& args, QString* why = nullptr);

// Moves the calling thread into a namespace until the scope ends. Sockets made
// meanwhile stay in that namespace for their whole life; everything else of
// the thread goes back where it was.
class NetNsScope {
public:
    explicit NetNsScope(const QString& ns);
    ~NetNsScope();
    NetNsScope(const NetNsScope&) = delete;
    NetNsScope& operator=(const NetNsScope&) = delete;
    bool Ok() const { return entered_; }

private:
    int home_ = -1;
    bool entered_ = false;
};
