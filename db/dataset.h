#pragma once
// The program's small data-access layer: a connection to the working
// database (a local SQLite file or a PostgreSQL server), transactions, and
// queries that run SQL text with positional parameters and hold their result
// for navigation. Every failure raises DelkError with the driver's text. It
// knows no widget: showing a query in a grid is db/data_source.h.
#include "db/dialect.h"
#include "db/sql_exec.h"
#include "db/write_statement.h"
#include "platform/errors.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <exception>
#include <memory>
#include <vector>

class QSqlDatabase;
class QSqlQuery;

namespace delk {

// Where a connection leads: a local SQLite file or a PostgreSQL database.
struct ConnectionTarget {
    enum class FileAccess { ReadOnly, ReadWrite, Create };

    Engine engine = Engine::None;
    // SQLite: the file. ReadOnly and ReadWrite need an existing SQLite file;
    // Create (for the template generator) makes a new one.
    QString path;
    FileAccess access = FileAccess::ReadWrite;
    // PostgreSQL. An empty host means libpq's default, the local Unix socket.
    QString host;
    int port = 0;   // 0: libpq's default
    QString user;   // empty: the logged-in user
    QString password;
    QString database;
    // The server must speak TLS before any password crosses the network
    // (libpq's sslmode=require). Set by ServerTarget for a server that is
    // not on this computer.
    bool requireTls = false;

    // A text naming the target for the user, the same in every language (a
    // path, or a connection URI): never the password.
    QString Describe() const;
    // The driver's connect options for the target.
    QString ConnectOptions() const;
};

ConnectionTarget LocalFileTarget(const QString& path, ConnectionTarget::FileAccess access);

// A server target from the settings tab. address is "host", "host:port" or
// "host,port". Integrated security logs in as the logged-in user without a
// password; for a local address it goes through the Unix socket so that the
// server can recognise the user (peer authentication). A server that is not
// on this computer (not the local socket, "localhost" or a loopback
// address) must use TLS unless allowPlainText (the SQLAllowPlainText
// setting) relaxes it.
ConnectionTarget ServerTarget(const QString& address, const QString& user, const QString& password,
                              const QString& database, bool integrated, bool allowPlainText = false);

// The text a grid shows for a value: dates as "yyyy/MM/dd hh:mm:ss".
QString DisplayText(const QVariant& value);

} // namespace delk

// The window's connection and query components are declared at global scope,
// where the window's header names them.

namespace delk {
class WalCheckpointer;
}

class TConnection : public QObject {
public:
    explicit TConnection(const char* name, QObject* parent = nullptr);
    ~TConnection() override;

    // Sets where the connection leads (closing it first); it connects when
    // first used. Clear() leaves it without a database; reason then says why
    // in the error that a use of the connection raises.
    void SetTarget(const delk::ConnectionTarget& target);
    void Clear(const QString& reason = QString());
    // Why the connection has no database (empty when it has one or none was given).
    const QString& NoDatabaseReason() const { return noDatabaseReason_; }
    const delk::ConnectionTarget& Target() const { return target_; }
    delk::Engine engine() const { return target_.engine; }
    bool IsSetUp() const { return target_.engine != delk::Engine::None; }

    void Open();   // raises DelkError when it cannot connect
    void Close();
    bool Connected() const;
    // Which opening of a database this connection is on: a number no other
    // opening of any connection in the program has had (0 before the first).
    // What was read from the database before it changed belongs to another.
    quint64 Opening() const { return opening_; }

    // The open Qt connection (opening it when needed).
    QSqlDatabase Database();

    // Runs a statement that returns no rows.
    void Execute(const QString& sql, const QVariantList& params = {});
    // The first column of the first row of a query (null when no row).
    QVariant Scalar(const QString& sql, const QVariantList& params = {});

    void BeginTransaction();
    void Commit();
    void Rollback();   // never raises

    QStringList TableNames();
    QList<delk::ColumnInfo> Columns(const QString& table);

private:
    [[noreturn]] void Raise(const QString& text) const;
    delk::ConnectionTarget target_;
    QString noDatabaseReason_;
    QString connName_;
    quint64 opening_ = 0;
    // A local SQLite file's checkpoints (see db/write_ahead_log.h).
    std::unique_ptr<delk::WalCheckpointer> wal_;
};

namespace delk {

// Runs fn inside a transaction of conn: committed when fn returns, rolled back
// when it raises (the error goes on to the caller).
template <class Fn>
void InTransaction(TConnection& conn, Fn&& fn)
{
    conn.BeginTransaction();
    try {
        fn();
    } catch (...) {
        conn.Rollback();
        throw;
    }
    conn.Commit();
}

// A statement a loop runs once per row: prepared on first use and then only
// bound and run, so a row does not pay for parsing it again. The server
// prepares only statements that take values; one without goes to it as text
// each time. Raises DelkError as ExecSql does.
class RepeatedStatement {
public:
    RepeatedStatement(TConnection& conn, QString sql);
    ~RepeatedStatement();
    RepeatedStatement(const RepeatedStatement&) = delete;
    RepeatedStatement& operator=(const RepeatedStatement&) = delete;

    // Runs it with params bound in order; the query holds its outcome (on
    // SQLite its rows are read forwards only). Finish the query
    // (QSqlQuery::finish) before libpq is used directly on the connection.
    QSqlQuery& Run(const QVariantList& params = {});

private:
    TConnection& conn_;
    QString sql_;
    std::unique_ptr<QSqlQuery> query_;
    bool prepared_ = false;
};

// Runs fn inside a savepoint of the open transaction: true when it went
// through, false (and only its own changes undone) when the database refused
// it. Other errors go on to the caller, as does a refusal that took the
// transaction with it.
template <class Fn>
bool InSavepoint(TConnection& conn, Fn&& fn)
{
    conn.Execute(QStringLiteral("SAVEPOINT delk_rows"));
    try {
        fn();
    } catch (const DelkError&) {
        const std::exception_ptr failure = std::current_exception();
        try {
            conn.Execute(QStringLiteral("ROLLBACK TO SAVEPOINT delk_rows"));
            conn.Execute(QStringLiteral("RELEASE SAVEPOINT delk_rows"));
        } catch (const DelkError&) {
            // The transaction itself is gone (SQLite ends it on a full disk):
            // the refusal's own words say why, not the missing savepoint's.
            std::rethrow_exception(failure);
        }
        return false;
    }
    conn.Execute(QStringLiteral("RELEASE SAVEPOINT delk_rows"));
    return true;
}

// InSavepoint for a loop that runs one savepoint per row: its three
// statements are prepared once (on SQLite they run through SQLite's own
// interface), so a row does not pay for parsing them.
class RowSavepoint {
public:
    explicit RowSavepoint(TConnection& conn);

    template <class Fn>
    bool Run(Fn&& fn)
    {
        Exec(begin_);
        try {
            fn();
        } catch (const DelkError&) {
            const std::exception_ptr failure = std::current_exception();
            try {
                Exec(rollback_);
                Exec(release_);
            } catch (const DelkError&) {
                std::rethrow_exception(failure);   // the transaction itself is gone, as in InSavepoint
            }
            return false;
        }
        Exec(release_);
        return true;
    }

private:
    static void Exec(WriteStatement& s) { s.Run(); }
    WriteStatement begin_, rollback_, release_;
};

// A transaction for a long loop of independent row changes: it commits every
// `every` steps, so the loop pays one commit per batch instead of one per row,
// and a run that stops half way keeps what it committed. What is still open
// is committed by Finish or, on any way out, by the destructor.
class BatchedTransaction {
public:
    BatchedTransaction(TConnection& conn, int every);
    ~BatchedTransaction();
    BatchedTransaction(const BatchedTransaction&) = delete;
    BatchedTransaction& operator=(const BatchedTransaction&) = delete;

    // Counts one step; commits and starts the next batch when it is full
    // (true then). Raises when the database refuses the commit; the batch's
    // changes are then lost and the next batch starts.
    bool Step();
    // Steps left before the next commit.
    int Left() const { return every_ - steps_; }
    // Commits what is open; raises when the database refuses.
    void Finish();

private:
    TConnection& conn_;
    int every_;
    int steps_ = 0;
    bool open_ = false;
    bool scratchInMemory_ = false;
    bool journalKept_ = false;   // SQLite's journal kept between batches, deleted at the end
};

class PgCopy;

// Inserts rows (values in the order of columns) into one table. On SQLite
// with multi-row INSERT statements of bound values (up to 900 values per
// statement), each statement prepared once and run again for every batch of
// that size. On the server with COPY in pieces of up to RowsPerCopy rows
// (rows holding bytes go in multi-row INSERTs bound through libpq). With
// skipFailedRows each statement or piece runs in a savepoint (run it inside
// a transaction): one the database refuses is undone and its rows are tried
// one at a time, so only the refused rows are left out. Otherwise the first
// error raises.
//
// On the server a piece is stored while the caller prepares the next rows:
// Add may return before its last piece has ended. Until Wait or Finish,
// nothing else may use the connection.
class RowInserter {
public:
    RowInserter(TConnection& conn, const QString& table, const QStringList& columns, bool skipFailedRows);
    ~RowInserter();
    RowInserter(const RowInserter&) = delete;
    RowInserter& operator=(const RowInserter&) = delete;

    // Hands the rows over.
    void Add(const std::vector<QVariantList>& rows);
    // On the server: rows already in COPY's text form (AppendCopyText, one
    // line each, ending in \n, the values in the order of the columns), as
    // one COPY. Refused, its lines are tried one at a time as the rows of Add.
    bool TakesCopyText() const;
    void AddCopyText(const QByteArray& lines, int rows);
    // Waits for the statement or piece still running (and tries a refused
    // one's rows one at a time).
    void Wait();
    // Waits, and returns how many of the rows handed over went in.
    int Finish();
    int RowsPerStatement() const { return perStatement_; }

private:
    struct Prepared;
    Prepared& StatementFor(int rowCount);
    void Bind(Prepared& statement, const std::vector<QVariantList>& rows, size_t from, size_t to);
    void RunNow(Prepared& statement, const std::vector<QVariantList>& rows, size_t from, size_t to);
    void RowByRow(const std::vector<QVariantList>& rows, size_t from, size_t to);
    void AddStatement(const std::vector<QVariantList>& rows, size_t from, size_t to);
    bool CopyTakes(const std::vector<QVariantList>& rows, size_t from, size_t to) const;
    void StartCopy();
    void SendCopy(const std::vector<QVariantList>& rows, size_t from, size_t to);

    // Rows per COPY on the server: few round trips, and a refused piece is
    // not too long to try again row by row.
    static constexpr int RowsPerCopy = 5000;

    TConnection& conn_;
    QString table_;
    QStringList columns_;
    bool skipFailedRows_;
    int perStatement_ = 1;
    int inserted_ = 0;
    std::vector<std::unique_ptr<Prepared>> prepared_;   // by row count: full, single, one tail
    std::unique_ptr<PgCopy> copy_;                       // the server's rows, when they go by COPY
    Prepared* running_ = nullptr;                        // the server statement still running
    std::vector<QVariantList> runningRows_;              // its rows, to try one at a time when refused
    QByteArray runningLines_;                            // or its lines in COPY's text form
    int runningLineCount_ = 0;
};

// Inserts rows with a RowInserter made for them. Returns the number of rows
// inserted.
int InsertRows(TConnection& conn, const QString& table, const QStringList& columns,
               const std::vector<QVariantList>& rows, bool skipFailedRows);

} // namespace delk

// One field of a query's current row.
class TField {
public:
    TField() = default;
    explicit TField(QVariant value) : value_(std::move(value)) {}
    const QVariant& Value() const { return value_; }
    bool IsNull() const { return value_.isNull(); }
    QString AsString() const;
    // Raises DelkError when the value is not a whole number.
    int AsInteger() const;
    // The stored wall clock (ReadDbDate, db/db_dates.h); invalid for NULL, an
    // empty or unreadable text and the zero date (1899-12-30).
    QDateTime AsDateTime() const;

private:
    QVariant value_;
};

// A query with SQL text and parameters whose result is held for navigation.
class TDataSet : public QObject {
    Q_OBJECT
public:
    TDataSet(TConnection* connection, const char* name, QObject* parent = nullptr);

    TConnection* Connection() const { return conn_; }

    void Close();
    void ClearSQL();
    void AddSQL(const QString& line);
    QString SQL() const { return sql_.join(QLatin1Char('\n')); }
    void SetParams(const QVariantList& params) { params_ = params; }
    const QVariantList& Params() const { return params_; }

    // Runs the SQL and holds its rows; the first row becomes current.
    void Open();
    // Paged: Open holds only the first rows (the SQL, which must have no
    // LIMIT of its own, is run with one), and more are read when the grid
    // or Next reaches the last held row. 0: every row at once.
    void SetPageRows(int rows) { pageRows_ = rows; }
    // A data set sorted by SetSort reads no more.
    bool CanFetchMore() const { return active_ && more_ && sort_.isEmpty(); }
    // Reads the next page and appends it (RowsAboutToBeAppended first).
    // Returns the rows appended.
    int FetchMore();
    // Runs the SQL as a statement that returns no rows.
    void ExecSQL();
    bool Active() const { return active_; }

    int RecordCount() const;            // raises on a closed data set
    int HeldRows() const;               // 0 on a closed data set
    bool IsEmpty() const { return HeldRows() == 0; }
    bool Eof() const;
    bool Bof() const;
    int RecNo() const { return row_; }   // 0-based current row, -1 when empty
    void First();
    void Last();
    void Next();
    void Prior();
    void MoveTo(int row);   // a grid's selection

    int FieldCount() const { return int(fieldNames_.size()); }
    QString FieldName(int index) const { return fieldNames_.value(index); }
    int FieldIndex(const QString& name) const;   // -1 when unknown; letter case ignored
    TField FieldByName(const QString& name) const;
    QVariant Value(int row, int field) const;

    // Moves to the first row whose fields (names joined by ";") equal the
    // values; true when found, else the current row stays.
    bool Locate(const QString& fieldNames, const QVariantList& values, bool caseInsensitive);

    // Orders the held rows by one field, "Field" ascending or "Field DESC"
    // descending, without running the SQL again; the current row stays the
    // same row. Cleared when the data set closes.
    void SetSort(const QString& sortText);
    const QString& Sort() const { return sort_; }

signals:
    void RowsAboutToBeAppended(int first, int last);
    void RowsAppended();
    void AboutToChange();
    void Changed();
    void CurrentRowChanged(int row);

private:
    [[noreturn]] void RaiseClosed() const;
    void RequireActive() const;
    void SetRow(int row, bool eof, bool bof);

    TConnection* conn_;
    QStringList sql_;
    QVariantList params_;
    bool active_ = false;
    QStringList fieldNames_;
    QHash<QString, int> fieldIndex_;   // lower-case name -> index
    std::vector<QVariant> cells_;      // row-major
    int pageRows_ = 0;
    bool more_ = false;                // paged: the last page read was full
    // Reads up to limit rows from offset on (limit 0: all) into cells;
    // fills the field names when names is given.
    void ReadRows(std::vector<QVariant>& cells, int limit, int offset, QStringList* names);
    int row_ = -1;
    bool eof_ = true;
    bool bof_ = true;
    QString sort_;
};
