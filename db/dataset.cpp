#include "db/dataset.h"
#include "app/module_texts.h"

#include "db/db_dates.h"
#include "db/forward_rows.h"
#include "db/pg_statement.h"
#include "db/schema.h"
#include "db/sql_exec.h"
#include "db/write_ahead_log.h"
#include "platform/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <sqlite3.h>

using namespace delk;

namespace delk {

namespace {

bool IsLocalAddress(const QString& host)
{
    static const QStringList local = {QString(), QStringLiteral("127.0.0.1"), QStringLiteral("localhost"),
                                      QStringLiteral("::1"), QStringLiteral("."), QStringLiteral("(local)")};
    return local.contains(host.toLower());
}

// The local socket (no host, or a socket folder), "localhost" and the
// loopback addresses: a connection that never leaves this computer.
bool IsOnThisComputer(const QString& host)
{
    if (IsLocalAddress(host) || host.startsWith(QLatin1Char('/'))) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Why a file cannot be used as a SQLite database, or an empty text. An empty
// file is a new, empty database.
QString NotSqliteReason(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return ModuleText(RowFileUnreadable).arg(path);
    const QByteArray head = f.read(32);
    if (head.isEmpty() || head.startsWith(QByteArray("SQLite format 3\0", 16))) return QString();
    const bool access = head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB";
    return ModuleText(access ? RowAccessFileNotSqlite : RowNotSqliteFile).arg(path);
}

QString InsertStatement(Engine engine, const QString& table, const QStringList& columns, int rowCount)
{
    const QString one = QLatin1Char('(') + QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')) +
                        QLatin1Char(')');
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(SqlName(engine, table), SqlNames(engine, columns).join(QLatin1Char(',')),
             QStringList(rowCount, one).join(QLatin1Char(',')));
}

} // namespace

QString ConnectionTarget::Describe() const
{
    switch (engine) {
    case Engine::SQLite: return QDir::toNativeSeparators(path);
    case Engine::PostgreSQL:
        // In the form of a connection URI, the same in every language.
        return QStringLiteral("postgresql://%1%2%3/%4")
            .arg(user.isEmpty() ? QString() : user + QLatin1Char('@'), host,
                 port > 0 ? QStringLiteral(":%1").arg(port) : QString(), database);
    case Engine::None: break;
    }
    return QString();
}

QString ConnectionTarget::ConnectOptions() const
{
    if (engine == Engine::SQLite)
        return access == FileAccess::ReadOnly ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000")
                                              : QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000");
    if (engine != Engine::PostgreSQL) return QString();
    return requireTls ? QStringLiteral("connect_timeout=5;sslmode=require") : QStringLiteral("connect_timeout=5");
}

ConnectionTarget LocalFileTarget(const QString& path, ConnectionTarget::FileAccess access)
{
    ConnectionTarget t;
    t.engine = Engine::SQLite;
    t.path = path;
    t.access = access;
    return t;
}

ConnectionTarget ServerTarget(const QString& address, const QString& user, const QString& password,
                              const QString& database, bool integrated, bool allowPlainText)
{
    static const QRegularExpression bracketed(QRegularExpression::anchoredPattern(QStringLiteral(R"(\[([^\]]*)\](?:[:,](\d+))?)")));
    static const QRegularExpression withPort(QRegularExpression::anchoredPattern(QStringLiteral(R"(([^:,]*)[:,](\d+))")));
    ConnectionTarget t;
    t.engine = Engine::PostgreSQL;
    const QString a = address.trimmed();
    if (const auto m = bracketed.match(a); m.hasMatch()) {
        t.host = m.captured(1);
        t.port = m.captured(2).toInt();
    } else if (const auto n = withPort.match(a); n.hasMatch()) {
        t.host = n.captured(1);
        t.port = n.captured(2).toInt();
    } else {
        t.host = a;
    }
    t.database = database;
    if (integrated) {
        if (IsLocalAddress(t.host)) t.host.clear();
    } else {
        t.user = user;
        t.password = password;
    }
    t.requireTls = !allowPlainText && !IsOnThisComputer(t.host);
    return t;
}

QString DisplayText(const QVariant& value)
{
    if (value.isNull()) return QString();
    const TField field(value);
    if (value.userType() == QMetaType::QDateTime || value.userType() == QMetaType::QDate)
        return field.AsDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    if (value.userType() == QMetaType::QString) {
        static const QRegularExpression isoDate(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}[T ]\d{2}:\d{2})"));
        const QString text = value.toString();
        if (isoDate.match(text).hasMatch()) {
            const QDateTime dt = field.AsDateTime();
            if (dt.isValid()) return dt.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
        }
        return text;
    }
    if (value.userType() == QMetaType::QByteArray) return QStringLiteral("(BLOB)");
    return value.toString();
}

RepeatedStatement::RepeatedStatement(TConnection& conn, QString sql) : conn_(conn), sql_(std::move(sql)) {}

RepeatedStatement::~RepeatedStatement() = default;

QSqlQuery& RepeatedStatement::Run(const QVariantList& params)
{
    if (!query_) {
        query_ = std::make_unique<QSqlQuery>(conn_.Database());
        // On the server a forward-only query keeps the connection busy until
        // its last row is fetched; there the rows come whole.
        query_->setForwardOnly(conn_.engine() != Engine::PostgreSQL);
        prepared_ = !params.isEmpty() || conn_.engine() != Engine::PostgreSQL;
        if (prepared_ && !query_->prepare(sql_)) {
            const QString text = SqlErrorText(query_->lastError());
            query_.reset();
            throw DelkError(text);
        }
    }
    if (prepared_) ExecPrepared(*query_, sql_, params);
    else ExecSql(*query_, sql_);
    return *query_;
}

RowSavepoint::RowSavepoint(TConnection& conn)
    : begin_(conn, QStringLiteral("SAVEPOINT delk_rows")),
      rollback_(conn, QStringLiteral("ROLLBACK TO SAVEPOINT delk_rows")),
      release_(conn, QStringLiteral("RELEASE SAVEPOINT delk_rows"))
{
}

BatchedTransaction::BatchedTransaction(TConnection& conn, int every) : conn_(conn), every_(qMax(1, every))
{
    // SQLite keeps what a savepoint must be able to undo in a journal of its
    // own, which goes to a temporary file once it passes 64 KiB; a row that
    // touches a dozen pages of tables and indexes passes that, and from then
    // on every row of the transaction writes its pages to that file. In
    // memory, the journal is emptied at every release and stays small.
    // Only for the batch: elsewhere large sorts must still go to files.
    // The rollback journal is kept from batch to batch (its header is cleared
    // at each commit, which ends a transaction as surely as deleting it):
    // making the file again for every batch costs the file system a new
    // inode each time. The file goes when the batch ends.
    if (conn_.engine() == Engine::SQLite) {
        conn_.Execute(QStringLiteral("PRAGMA temp_store = MEMORY"));
        scratchInMemory_ = true;
        if (conn_.Scalar(QStringLiteral("PRAGMA journal_mode")).toString().compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0)
            journalKept_ =
                conn_.Scalar(QStringLiteral("PRAGMA journal_mode = PERSIST")).toString().compare(QLatin1String("persist"), Qt::CaseInsensitive) == 0;
    }
    conn_.BeginTransaction();
    open_ = true;
}

BatchedTransaction::~BatchedTransaction()
{
    if (open_) {
        try {
            conn_.Commit();
        } catch (const DelkError&) {
            conn_.Rollback();
        }
    }
    if (scratchInMemory_) {
        try {
            conn_.Execute(QStringLiteral("PRAGMA temp_store = DEFAULT"));
        } catch (const DelkError&) {
        }
    }
    if (journalKept_) {
        try {
            conn_.Scalar(QStringLiteral("PRAGMA journal_mode = DELETE"));
        } catch (const DelkError&) {
        }
    }
}

bool BatchedTransaction::Step()
{
    if (++steps_ < every_) return false;
    steps_ = 0;
    struct Reopen {
        BatchedTransaction* t;
        ~Reopen()
        {
            try {
                t->conn_.BeginTransaction();
                t->open_ = true;
            } catch (const DelkError&) {
            }
        }
    } reopen{this};
    Finish();
    return true;
}

void BatchedTransaction::Finish()
{
    if (!open_) return;
    open_ = false;
    try {
        conn_.Commit();
    } catch (const DelkError&) {
        conn_.Rollback();
        throw;
    }
}

// One statement of a row count: on the server bound through libpq, on
// SQLite through QtSql (which binds SQLite's values itself).
struct RowInserter::Prepared {
    int rows = 0;
    std::unique_ptr<PgStatement> server;
    QSqlQuery query;
    std::vector<QVariant> values;
};

RowInserter::RowInserter(TConnection& conn, const QString& table, const QStringList& columns, bool skipFailedRows)
    : conn_(conn), table_(table), columns_(columns), skipFailedRows_(skipFailedRows)
{
    if (!IsPlainIdentifier(table)) throw DelkError(ModuleText(RowInvalidSqlName).arg(table));
    for (const QString& c : columns)
        if (!IsPlainIdentifier(c)) throw DelkError(ModuleText(RowInvalidSqlName).arg(c));
    if (columns.isEmpty()) return;
    const qsizetype n = columns.size();
    // SQLite: few enough markers per statement for every build (999). The
    // server: a few hundred rows per statement, where the cost per row is
    // close to its least; more rows gain nothing.
    perStatement_ = int(conn.engine() == Engine::PostgreSQL ? std::clamp<qsizetype>(8000 / n, 1, 500)
                                                            : std::max<qsizetype>(1, 900 / n));
}

RowInserter::~RowInserter() = default;

RowInserter::Prepared& RowInserter::StatementFor(int rowCount)
{
    for (const auto& p : prepared_)
        if (p->rows == rowCount) return *p;
    // Full batches and single rows come again; of other sizes (a last,
    // shorter batch) only the latest is kept.
    if (rowCount != perStatement_ && rowCount != 1)
        std::erase_if(prepared_, [&](const auto& p) { return p->rows != perStatement_ && p->rows != 1; });
    QSqlDatabase db = conn_.Database();
    auto p = std::make_unique<Prepared>();
    p->rows = rowCount;
    const QString sql = InsertStatement(conn_.engine(), table_, columns_, rowCount);
    if (conn_.engine() == Engine::PostgreSQL) {
        p->server = std::make_unique<PgStatement>(db, sql);
    } else {
        p->query = QSqlQuery(db);
        if (!p->query.prepare(sql)) RaiseSqlError(p->query.lastError());
    }
    prepared_.push_back(std::move(p));
    return *prepared_.back();
}

void RowInserter::Bind(Prepared& statement, const std::vector<QVariantList>& rows, size_t from, size_t to)
{
    int at = 0;
    statement.values.clear();
    for (size_t i = from; i < to; ++i) {
        if (rows[i].size() != columns_.size())
            throw DelkError(table_ + QStringLiteral(": ") + ModuleText(RowValuesForColumns).arg(rows[i].size()).arg(columns_.size()));
        // Dates go in as the database's one wall-clock text (db/db_dates.h).
        for (const QVariant& v : rows[i]) {
            if (statement.server) statement.values.push_back(DbParam(v));
            else statement.query.bindValue(at++, DbParam(v));
        }
    }
}

void RowInserter::RunNow(Prepared& statement, const std::vector<QVariantList>& rows, size_t from, size_t to)
{
    Bind(statement, rows, from, to);
    if (statement.server) {
        statement.server->Exec(statement.values);
        return;
    }
    if (!statement.query.exec()) RaiseSqlError(statement.query.lastError());
}

void RowInserter::RowByRow(const std::vector<QVariantList>& rows, size_t from, size_t to)
{
    Prepared& single = StatementFor(1);
    for (size_t i = from; i < to; ++i)
        if (InSavepoint(conn_, [&] { RunNow(single, rows, i, i + 1); })) ++inserted_;
}

bool RowInserter::CopyTakes(const std::vector<QVariantList>& rows, size_t from, size_t to) const
{
    if (conn_.engine() != Engine::PostgreSQL) return false;
    for (size_t i = from; i < to; ++i)
        for (const QVariant& v : rows[i])
            if (!PgCopy::Takes(v)) return false;
    return true;
}

// The copy names the table and its columns as every statement does, so a
// name that is a reserved word stays a name.
void RowInserter::StartCopy()
{
    if (!copy_)
        copy_ = std::make_unique<PgCopy>(conn_.Database(), SqlName(Engine::PostgreSQL, table_),
                                         SqlNames(Engine::PostgreSQL, columns_));
}

void RowInserter::SendCopy(const std::vector<QVariantList>& rows, size_t from, size_t to)
{
    StartCopy();
    // The savepoint goes in the same exchange as the copy's start.
    copy_->Send(rows, from, to, skipFailedRows_ ? QByteArrayLiteral("SAVEPOINT delk_rows;") : QByteArray());
    if (skipFailedRows_) runningRows_.assign(rows.begin() + qsizetype(from), rows.begin() + qsizetype(to));
    else runningRows_.resize(to - from);   // only counted
}

void RowInserter::Add(const std::vector<QVariantList>& rows)
{
    if (columns_.isEmpty()) return;
    if (conn_.engine() != Engine::PostgreSQL) {
        for (size_t start = 0; start < rows.size(); start += size_t(perStatement_))
            AddStatement(rows, start, std::min(rows.size(), start + size_t(perStatement_)));
        return;
    }
    for (size_t start = 0; start < rows.size(); start += size_t(RowsPerCopy)) {
        const size_t end = std::min(rows.size(), start + size_t(RowsPerCopy));
        Wait();
        if (CopyTakes(rows, start, end)) {
            SendCopy(rows, start, end);
            continue;
        }
        // Bytes go bound as they are, a statement at a time.
        for (size_t at = start; at < end; at += size_t(perStatement_))
            AddStatement(rows, at, std::min(end, at + size_t(perStatement_)));
    }
}

bool RowInserter::TakesCopyText() const { return conn_.engine() == Engine::PostgreSQL && !columns_.isEmpty(); }

void RowInserter::AddCopyText(const QByteArray& lines, int rows)
{
    if (rows <= 0) return;
    Wait();
    StartCopy();
    copy_->SendText(lines, skipFailedRows_ ? QByteArrayLiteral("SAVEPOINT delk_rows;") : QByteArray());
    if (skipFailedRows_) runningLines_ = lines;
    runningLineCount_ = rows;
}

void RowInserter::AddStatement(const std::vector<QVariantList>& rows, size_t start, size_t end)
{
    Wait();
    Prepared& statement = StatementFor(int(end - start));
    if (statement.server) {
        Bind(statement, rows, start, end);
        if (skipFailedRows_) {
            conn_.Execute(QStringLiteral("SAVEPOINT delk_rows"));
            runningRows_.assign(rows.begin() + qsizetype(start), rows.begin() + qsizetype(end));
        } else {
            runningRows_.resize(end - start);   // only counted
        }
        statement.server->Send(statement.values);
        running_ = &statement;
        return;
    }
    if (!skipFailedRows_) {
        RunNow(statement, rows, start, end);
        inserted_ += int(end - start);
        return;
    }
    if (InSavepoint(conn_, [&] { RunNow(statement, rows, start, end); })) {
        inserted_ += int(end - start);
        return;
    }
    // Something in the statement was refused: row by row, leaving that out.
    RowByRow(rows, start, end);
}

void RowInserter::Wait()
{
    const bool copying = copy_ && copy_->Running();
    if (!running_ && !copying) return;
    Prepared* statement = running_;
    running_ = nullptr;
    const std::vector<QVariantList> rows = std::move(runningRows_);
    runningRows_.clear();
    const QByteArray lines = std::move(runningLines_);
    runningLines_.clear();
    const int lineCount = runningLineCount_;
    runningLineCount_ = 0;
    try {
        if (copying) copy_->Wait();
        else statement->server->Wait();
    } catch (const DelkError&) {
        if (!skipFailedRows_) throw;
        conn_.Execute(QStringLiteral("ROLLBACK TO SAVEPOINT delk_rows"));
        conn_.Execute(QStringLiteral("RELEASE SAVEPOINT delk_rows"));
        if (lineCount == 0) {
            RowByRow(rows, 0, rows.size());
            return;
        }
        // A value never holds a bare line end in COPY's text form.
        for (qsizetype at = 0; at < lines.size();) {
            qsizetype end = lines.indexOf('\n', at);
            end = end < 0 ? lines.size() : end + 1;
            const QByteArray line = lines.mid(at, end - at);
            at = end;
            if (InSavepoint(conn_, [&] {
                    copy_->SendText(line);
                    copy_->Wait();
                }))
                ++inserted_;
        }
        return;
    }
    if (skipFailedRows_) conn_.Execute(QStringLiteral("RELEASE SAVEPOINT delk_rows"));
    inserted_ += lineCount > 0 ? lineCount : int(rows.size());
}

int RowInserter::Finish()
{
    Wait();
    return inserted_;
}

int InsertRows(TConnection& conn, const QString& table, const QStringList& columns,
               const std::vector<QVariantList>& rows, bool skipFailedRows)
{
    RowInserter inserter(conn, table, columns, skipFailedRows);
    inserter.Add(rows);
    return inserter.Finish();
}

} // namespace delk

// ---------------------------------------------------------------- TConnection

TConnection::TConnection(const char* name, QObject* parent) : QObject(parent)
{
    static int serial = 0;
    setObjectName(QString::fromLatin1(name));
    connName_ = QStringLiteral("delk-%1-%2").arg(objectName()).arg(++serial);
}

TConnection::~TConnection()
{
    Close();
    if (QSqlDatabase::contains(connName_)) QSqlDatabase::removeDatabase(connName_);
}

void TConnection::Raise(const QString& text) const { throw DelkError(text); }

void TConnection::SetTarget(const ConnectionTarget& target)
{
    Close();
    if (QSqlDatabase::contains(connName_)) QSqlDatabase::removeDatabase(connName_);
    target_ = target;
    noDatabaseReason_.clear();
}

void TConnection::Clear(const QString& reason)
{
    SetTarget(ConnectionTarget());
    noDatabaseReason_ = reason;
}

bool TConnection::Connected() const
{
    return QSqlDatabase::contains(connName_) && QSqlDatabase::database(connName_, false).isOpen();
}

void TConnection::Close()
{
    const bool open = wal_ && Connected();
    const bool moved = open && wal_->FileMoved();
    if (open) wal_->Unhook();
    wal_.reset();
    if (QSqlDatabase::contains(connName_)) QSqlDatabase::database(connName_, false).close();
    // The log of a file removed or replaced under the connection is no
    // log of the file now at its name.
    if (moved) WalCheckpointer::ForgetLog(target_.path);
}

void TConnection::Open()
{
    if (Connected()) return;
    wal_.reset();   // its connection was closed under it
    const ConnectionTarget& t = target_;
    QString driver;
    switch (t.engine) {
    case Engine::None:
        Raise(noDatabaseReason_.isEmpty() ? ModuleText(RowNoDatabase) : ModuleText(RowNoDatabaseBecause).arg(noDatabaseReason_));
    case Engine::SQLite: {
        driver = QStringLiteral("QSQLITE");
        const QFileInfo info(t.path);
        if (t.access != ConnectionTarget::FileAccess::Create) {
            // SQLite would make a new, empty file: a missing file is an error.
            if (!info.isFile()) Raise(ModuleText(RowFileNotFound).arg(t.path));
            const QString why = NotSqliteReason(t.path);
            if (!why.isEmpty()) Raise(why);
        }
        break;
    }
    case Engine::PostgreSQL: driver = QStringLiteral("QPSQL"); break;
    }
    if (!QSqlDatabase::isDriverAvailable(driver)) Raise(ModuleText(RowDriverMissing).arg(driver));
    if (!QSqlDatabase::contains(connName_)) QSqlDatabase::addDatabase(driver, connName_);
    QSqlDatabase db = QSqlDatabase::database(connName_, false);
    if (t.engine == Engine::SQLite) {
        db.setDatabaseName(t.path);
        db.setConnectOptions(t.ConnectOptions());
    } else {
        db.setHostName(t.host);
        db.setPort(t.port > 0 ? t.port : -1);
        db.setUserName(t.user);
        db.setPassword(t.password);
        db.setDatabaseName(t.database);
        db.setConnectOptions(t.ConnectOptions());
    }
    if (!db.open()) {
        const QString text = SqlErrorText(db.lastError());
        Raise(text.isEmpty() ? ModuleText(RowCannotConnect).arg(t.Describe()) : text);
    }
    if (t.engine == Engine::PostgreSQL) {
        QuietServerNotices(db);
        // The program's statements are short and the window waits for them:
        // a server that compiles a statement it prices high (its JIT) before
        // running it spends more on the compiling than the statement takes.
        // A server without JIT has no such setting; nothing is lost then.
        try {
            PgExecute(db, QStringLiteral("SELECT set_config('jit', 'off', false)"));
        } catch (const DelkError&) {
        }
    }
    // A commit in the local file waits for no disk (db/write_ahead_log.h).
    if (t.engine == Engine::SQLite && t.access != ConnectionTarget::FileAccess::ReadOnly)
        wal_ = UseWriteAheadLog(SqliteHandle(db), t.path);
    static quint64 openings = 0;
    opening_ = ++openings;
}

QSqlDatabase TConnection::Database()
{
    Open();
    return QSqlDatabase::database(connName_, false);
}

void TConnection::Execute(const QString& sql, const QVariantList& params)
{
    QSqlDatabase db = Database();
    QSqlQuery q(db);
    ExecSql(q, sql, params);
}

QVariant TConnection::Scalar(const QString& sql, const QVariantList& params)
{
    QSqlDatabase db = Database();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    ExecSql(q, sql, params);
    return q.next() ? q.value(0) : QVariant();
}

void TConnection::BeginTransaction()
{
    QSqlDatabase db = Database();
    // A local file's transaction takes the file's write lock at its start:
    // one that read first and wrote later could otherwise find another
    // program's write under way and fail at once ("database is locked")
    // where a wait for it would do, and what it read (a free slot, the
    // largest key) stays as read until it commits. Readers are not held up.
    if (target_.engine == delk::Engine::SQLite && target_.access != delk::ConnectionTarget::FileAccess::ReadOnly) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) RaiseSqlError(q.lastError());
        return;
    }
    if (!db.transaction()) RaiseSqlError(db.lastError());
}

void TConnection::Commit()
{
    QSqlDatabase db = Database();
    if (db.commit()) return;
    QSqlError error = db.lastError();
    // QtSql's SQLite driver gives a refused commit no code of its own: SQLite
    // has it (a full disk), for telling the system's failures apart.
    if (error.nativeErrorCode().isEmpty())
        if (sqlite3* handle = SqliteHandle(db))
            error = QSqlError(error.driverText(), error.databaseText(), error.type(),
                              QString::number(sqlite3_extended_errcode(handle)));
    RaiseSqlError(error);
}

void TConnection::Rollback()
{
    if (Connected()) QSqlDatabase::database(connName_, false).rollback();
}

QStringList TConnection::TableNames()
{
    QSqlDatabase db = Database();
    return ReadTableNames(target_.engine, db);
}

QList<ColumnInfo> TConnection::Columns(const QString& table)
{
    QSqlDatabase db = Database();
    return ReadColumns(target_.engine, db, table);
}

// --------------------------------------------------------------------- TField

QString TField::AsString() const
{
    if (value_.userType() == QMetaType::QDateTime || value_.userType() == QMetaType::QDate) return DisplayText(value_);
    return value_.toString();
}

int TField::AsInteger() const
{
    if (value_.isNull()) return 0;
    bool ok = false;
    int v = 0;
    if (value_.userType() == QMetaType::QString || value_.userType() == QMetaType::QByteArray)
        v = value_.toString().trimmed().toInt(&ok);
    else
        v = value_.toInt(&ok);
    if (!ok) throw DelkError(ModuleText(RowNotAnInteger).arg(value_.toString()));
    return v;
}

QDateTime TField::AsDateTime() const { return ReadDbDate(value_); }

// ------------------------------------------------------------------- TDataSet

TDataSet::TDataSet(TConnection* connection, const char* name, QObject* parent) : QObject(parent), conn_(connection)
{
    setObjectName(QString::fromLatin1(name));
}

void TDataSet::RaiseClosed() const
{
    throw DelkError(ModuleText(RowDatasetClosed).arg(objectName()));
}

void TDataSet::RequireActive() const
{
    if (!active_) RaiseClosed();
}

void TDataSet::Close()
{
    if (!active_) return;
    emit AboutToChange();
    active_ = false;
    fieldNames_.clear();
    fieldIndex_.clear();
    cells_.clear();
    row_ = -1;
    eof_ = bof_ = true;
    sort_.clear();
    emit Changed();
}

void TDataSet::ClearSQL() { sql_.clear(); }

void TDataSet::AddSQL(const QString& line) { sql_ << line; }

void TDataSet::ReadRows(std::vector<QVariant>& cells, int limit, int offset, QStringList* names)
{
    QSqlDatabase db = conn_->Database();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QVariantList params = params_;
    QString sql = SQL();
    if (limit > 0) {
        sql += QStringLiteral(" LIMIT ? OFFSET ?");
        params << limit << offset;
    }
    ExecSql(q, sql, params);
    if (!q.isSelect()) throw DelkError(ModuleText(RowNoResultSet).arg(objectName()));
    const QSqlRecord rec = q.record();
    if (names)
        for (int i = 0; i < rec.count(); ++i) *names << rec.fieldName(i);
    const int n = rec.count();
    while (q.next())
        for (int i = 0; i < n; ++i) cells.push_back(q.value(i));
}

namespace {

// The schema's spelling of a column name given in any letter case; other
// names as they are.
QString SchemaSpelling(const QString& name)
{
    static const QHash<QString, QString> spelling = [] {
        QHash<QString, QString> h;
        for (const TableDefinition& t : WorkingSchema())
            for (const ColumnInfo& c : t.columns) h.insert(c.name.toLower(), c.name);
        return h;
    }();
    return spelling.value(name.toLower(), name);
}

} // namespace

void TDataSet::Open()
{
    Close();
    emit AboutToChange();
    try {
        ReadRows(cells_, pageRows_, 0, &fieldNames_);
        // The server gives unquoted names in lower case: the program's
        // columns keep the schema's spelling, as on the local file, so a grid
        // without titles of its own reads the same on both engines.
        if (conn_->engine() == Engine::PostgreSQL)
            for (QString& name : fieldNames_) name = SchemaSpelling(name);
        for (int i = 0; i < fieldNames_.size(); ++i) fieldIndex_.insert(fieldNames_[i].toLower(), i);
    } catch (...) {
        fieldNames_.clear();
        fieldIndex_.clear();
        cells_.clear();
        emit Changed();
        throw;
    }
    active_ = true;
    more_ = pageRows_ > 0 && HeldRows() == pageRows_;
    row_ = cells_.empty() ? -1 : 0;
    eof_ = bof_ = cells_.empty();
    emit Changed();
    emit CurrentRowChanged(row_);
}

int TDataSet::FetchMore()
{
    if (!CanFetchMore()) return 0;
    std::vector<QVariant> cells;
    ReadRows(cells, pageRows_, HeldRows(), nullptr);
    const int rows = fieldNames_.isEmpty() ? 0 : int(cells.size() / size_t(fieldNames_.size()));
    more_ = rows == pageRows_;
    if (rows == 0) return 0;
    const int first = HeldRows();
    emit RowsAboutToBeAppended(first, first + rows - 1);
    cells_.insert(cells_.end(), std::make_move_iterator(cells.begin()), std::make_move_iterator(cells.end()));
    emit RowsAppended();
    return rows;
}

void TDataSet::ExecSQL()
{
    QSqlDatabase db = conn_->Database();
    QSqlQuery q(db);
    ExecSql(q, SQL(), params_);
}

int TDataSet::HeldRows() const
{
    return fieldNames_.isEmpty() ? 0 : int(cells_.size() / size_t(fieldNames_.size()));
}

int TDataSet::RecordCount() const
{
    RequireActive();
    return HeldRows();
}

bool TDataSet::Eof() const
{
    RequireActive();
    return eof_;
}

bool TDataSet::Bof() const
{
    RequireActive();
    return bof_;
}

void TDataSet::SetRow(int row, bool eof, bool bof)
{
    eof_ = eof;
    bof_ = bof;
    if (row == row_) return;
    row_ = row;
    emit CurrentRowChanged(row_);
}

void TDataSet::First()
{
    RequireActive();
    const bool empty = HeldRows() == 0;
    SetRow(empty ? -1 : 0, empty, true);
}

void TDataSet::Last()
{
    RequireActive();
    while (FetchMore() > 0) {
    }
    const int n = HeldRows();
    SetRow(n - 1, true, n == 0);
}

void TDataSet::Next()
{
    RequireActive();
    if (row_ + 1 >= HeldRows()) FetchMore();
    if (row_ + 1 < HeldRows()) SetRow(row_ + 1, false, false);
    else eof_ = true;
}

void TDataSet::Prior()
{
    RequireActive();
    if (row_ > 0) SetRow(row_ - 1, false, false);
    else bof_ = true;
}

void TDataSet::MoveTo(int row)
{
    if (!active_ || row < 0 || row >= HeldRows()) return;
    SetRow(row, false, false);
}

int TDataSet::FieldIndex(const QString& name) const { return fieldIndex_.value(name.toLower(), -1); }

QVariant TDataSet::Value(int row, int field) const
{
    if (row < 0 || row >= HeldRows() || field < 0 || field >= FieldCount()) return QVariant();
    return cells_[size_t(row) * size_t(FieldCount()) + size_t(field)];
}

TField TDataSet::FieldByName(const QString& name) const
{
    RequireActive();
    const int i = FieldIndex(name);
    if (i < 0) throw DelkError(ModuleText(RowFieldNotFound).arg(objectName(), name));
    return TField(Value(row_, i));
}

bool TDataSet::Locate(const QString& fieldNames, const QVariantList& values, bool caseInsensitive)
{
    RequireActive();
    const QStringList names = fieldNames.split(QLatin1Char(';'));
    if (names.size() != values.size())
        throw DelkError(ModuleText(RowValuesForFields).arg(objectName()).arg(values.size()).arg(names.size()));
    std::vector<int> fields;
    QStringList wanted;
    for (int i = 0; i < names.size(); ++i) {
        const int f = FieldIndex(names[i].trimmed());
        if (f < 0) throw DelkError(ModuleText(RowFieldNotFound).arg(objectName(), names[i].trimmed()));
        fields.push_back(f);
        wanted << TField(values[i]).AsString();
    }
    const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int r = 0; r < HeldRows(); ++r) {
        bool all = true;
        for (size_t i = 0; i < fields.size() && all; ++i)
            all = TField(Value(r, fields[i])).AsString().compare(wanted[int(i)], cs) == 0;
        if (all) {
            SetRow(r, false, false);
            return true;
        }
    }
    return false;
}

void TDataSet::SetSort(const QString& sortText)
{
    RequireActive();
    const QStringList parts = sortText.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty()) return;
    const int field = FieldIndex(parts.first());
    if (field < 0) throw DelkError(ModuleText(RowFieldNotFound).arg(objectName(), parts.first()));
    const bool descending = parts.size() > 1 && parts.at(1).compare(QStringLiteral("DESC"), Qt::CaseInsensitive) == 0;
    const int rows = HeldRows();
    const size_t width = size_t(FieldCount());
    std::vector<int> order(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r) order[size_t(r)] = r;
    // Nulls first; numbers and dates by value, texts without regard to case.
    auto less = [&](int a, int b) {
        const QVariant& x = cells_[size_t(a) * width + size_t(field)];
        const QVariant& y = cells_[size_t(b) * width + size_t(field)];
        if (x.isNull() || y.isNull()) return x.isNull() && !y.isNull();
        if (x.userType() == QMetaType::QString && y.userType() == QMetaType::QString)
            return x.toString().compare(y.toString(), Qt::CaseInsensitive) < 0;
        return QVariant::compare(x, y) == QPartialOrdering::Less;
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return descending ? less(b, a) : less(a, b); });
    emit AboutToChange();
    std::vector<QVariant> sorted;
    sorted.reserve(cells_.size());
    int current = -1;
    for (int i = 0; i < rows; ++i) {
        const size_t from = size_t(order[size_t(i)]) * width;
        for (size_t f = 0; f < width; ++f) sorted.push_back(std::move(cells_[from + f]));
        if (order[size_t(i)] == row_) current = i;
    }
    cells_ = std::move(sorted);
    sort_ = sortText;
    row_ = current;
    emit Changed();
    emit CurrentRowChanged(row_);
}
