#pragma once
// A statement prepared once on the server and run again with bound values,
// through libpq on the connection QtSql opened (QPSQL). QtSql sends a
// prepared statement's values as literal text inside an EXECUTE statement,
// which the server parses anew at every run: for inserting many rows that
// parsing costs more than the inserting. libpq binds the values as
// parameters, which the server takes without parsing.
#include <QByteArray>
#include <QByteArrayView>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <vector>

namespace delk {

// While it lives, every wait of this thread for the server (a statement, a
// COPY, an index build) calls tick at least every TickMs instead of blocking
// in libpq: the window handles its events while the server works.
class ServerWaitTicks {
public:
    static constexpr int TickMs = 20;
    explicit ServerWaitTicks(std::function<void()> tick);
    ~ServerWaitTicks();
    // Calls this thread's tick, when a ServerWaitTicks lives: for a point
    // between two steps that each wait on their own (a connection made
    // through QtSql, which blocks, then the next statement).
    static void Tick();
    ServerWaitTicks(const ServerWaitTicks&) = delete;
    ServerWaitTicks& operator=(const ServerWaitTicks&) = delete;

private:
    std::function<void()> tick_;
    const std::function<void()>* outer_;
};

// Keeps the server's notices ("relation ... already exists, skipping") on
// db, an open QPSQL connection, from libpq's default of printing them to
// standard error: the program says itself what the user needs to know.
void QuietServerNotices(QSqlDatabase db);

// Runs sql (one or more statements) on the server of db, an open QPSQL
// connection, through libpq, waiting as ServerWaitTicks says. Raises
// DelkError with the server's message.
void PgExecute(QSqlDatabase db, const QString& sql);

// Whether a transaction (or a failed one not yet ended) is open on the
// server connection db.
bool PgTransactionOpen(QSqlDatabase db);

// COPY's text form of a value: the text with a backslash before the
// characters that would say otherwise; \N for NULL; any other value as
// the text a bound parameter gives it (dates as DbParam gives them). Raises
// DelkError for bytes, which COPY text cannot carry.
void AppendCopyText(QByteArray& out, QByteArrayView text);
inline void AppendCopyNull(QByteArray& out) { out.append("\\N", 2); }
void AppendCopyValue(QByteArray& out, const QVariant& value);

class PgStatement {
public:
    // Prepares sql ("?" markers, none inside quoted text) on the server of
    // db, which must be an open QPSQL connection. Raises DelkError.
    PgStatement(QSqlDatabase db, const QString& sql);
    ~PgStatement();   // waits for a run still going, frees the statement on the server
    PgStatement(const PgStatement&) = delete;
    PgStatement& operator=(const PgStatement&) = delete;

    // Runs it with these values for its markers, in order: NULL for a null
    // value, bytes for a QByteArray, text for anything else. Raises
    // DelkError with the server's message when it refuses.
    void Exec(const std::vector<QVariant>& values);
    // The same in two steps: Send hands the statement to the server and
    // returns while it runs, so the caller can prepare the next one; Wait
    // waits for its end and raises as Exec does. Nothing else may use the
    // connection in between.
    void Send(const std::vector<QVariant>& values);
    void Wait();
    bool Running() const { return running_; }

private:
    QSqlDatabase db_;
    QByteArray name_;
    int markers_ = 0;
    bool running_ = false;
};

// Rows put into one table with COPY ... FROM STDIN through libpq on the
// connection QtSql opened: the server reads them as a stream of text, with
// no statement to parse or plan per batch, and takes them several times
// faster than multi-row INSERTs. Each value is given to the column's type as
// the same text a bound parameter gives it (PgStatement).
class PgCopy {
public:
    // table and columns: names as the statement writes them (SqlName, db/dialect.h).
    PgCopy(QSqlDatabase db, const QString& table, const QStringList& columns);
    ~PgCopy();   // waits for a copy still going
    PgCopy(const PgCopy&) = delete;
    PgCopy& operator=(const PgCopy&) = delete;

    // Whether the value goes as COPY text; bytes do not (they are bound as
    // they are, which text cannot say).
    static bool Takes(const QVariant& value);
    // Sends rows[from, to) (values in the order of the columns; dates as
    // DbParam gives them) as one COPY, after the statements of before
    // ("SAVEPOINT x;") in the same exchange, and returns while the server
    // stores them. Raises DelkError when the server refuses to start.
    void Send(const std::vector<QVariantList>& rows, size_t from, size_t to, const QByteArray& before = {});
    // The same for rows already in COPY's text form (lines ending in \n).
    void SendText(const QByteArray& lines, const QByteArray& before = {});
    // Waits for the copy's end; raises DelkError with the server's message
    // when it refused a row (then none of the rows went in).
    void Wait();
    bool Running() const { return running_; }

private:
    QSqlDatabase db_;
    QByteArray statement_;
    int columns_ = 0;
    bool running_ = false;
    QByteArray data_;
};

} // namespace delk
