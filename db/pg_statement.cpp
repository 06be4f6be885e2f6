#include "db/pg_statement.h"

#include "app/module_texts.h"
#include "db/db_dates.h"
#include "platform/errors.h"

#include <QSqlDriver>
#include <libpq-fe.h>
#include <charconv>
#include <memory>
#include <poll.h>

namespace delk {

namespace {

PGconn* Handle(QSqlDatabase& db)
{
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    // The driver's handle is a PGconn*, which Qt names by libpq's own struct.
    if (!v.isValid() || !db.isOpen() || db.driverName() != QLatin1String("QPSQL") ||
        (qstrcmp(v.typeName(), "PGconn*") != 0 && qstrcmp(v.typeName(), "pg_conn*") != 0))
        throw DelkError(ModuleText(RowNotPostgresConnection));
    return *static_cast<PGconn* const*>(v.constData());
}

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Raises the server's message unless the result is a success.
void Check(PGconn* conn, const Result& r)
{
    const ExecStatusType s = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK) return;
    const char* text = r ? PQresultErrorMessage(r.get()) : PQerrorMessage(conn);
    throw DelkError(QString::fromUtf8(text).trimmed());
}

// The value as text for the server (format 0), or as bytes (format 1).
// false for NULL.
bool ValueText(const QVariant& v, QByteArray* text, int* format)
{
    *format = 0;
    if (v.isNull()) return false;
    switch (v.typeId()) {
    case QMetaType::Bool: *text = v.toBool() ? "true" : "false"; break;
    case QMetaType::Int: *text = QByteArray::number(v.toInt()); break;
    case QMetaType::LongLong: *text = QByteArray::number(v.toLongLong()); break;
    case QMetaType::Double:
    case QMetaType::Float: *text = QByteArray::number(v.toDouble(), 'g', 17); break;
    case QMetaType::QByteArray:
        *text = v.toByteArray();
        *format = 1;   // the bytes as they are
        break;
    default: *text = v.toString().toUtf8(); break;
    }
    return true;
}

// The wait's tick of this thread (ServerWaitTicks), or null.
thread_local const std::function<void()>* waitTick = nullptr;

// Waits until libpq has the whole of the next result, calling the tick
// meanwhile; without a tick libpq's own wait blocks.
void AwaitResult(PGconn* conn)
{
    if (!waitTick) return;
    const int fd = PQsocket(conn);
    while (fd >= 0 && PQisBusy(conn)) {
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, ServerWaitTicks::TickMs);
        if (!PQconsumeInput(conn)) return;   // libpq's result says what went wrong
        (*waitTick)();
    }
}

// Waits for every result of the exchange; raises the first error.
void WaitForEnd(PGconn* conn)
{
    AwaitResult(conn);
    Result first(PQgetResult(conn));
    Result failed;
    for (;;) {
        AwaitResult(conn);
        Result more(PQgetResult(conn));
        if (!more) break;
        if (!failed && PQresultStatus(more.get()) == PGRES_FATAL_ERROR) failed = std::move(more);
    }
    if (first && PQresultStatus(first.get()) != PGRES_FATAL_ERROR && failed) first = std::move(failed);
    // No result at all: another statement on the connection (one run by an
    // event handled during the wait) took it, and with it the outcome. Said
    // so, where the connection's last message (none) gave an empty reason.
    if (!first) {
        const QString message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        throw DelkError(message.isEmpty() ? ModuleText(RowServerResultTaken) : message);
    }
    Check(conn, first);
}

} // namespace

// Appends c to a COPY text value, with a backslash before the characters
// that would say otherwise.
static inline void AppendCopyChar(QByteArray& out, char c)
{
    switch (c) {
    case '\\': out.append("\\\\", 2); break;
    case '\t': out.append("\\t", 2); break;
    case '\n': out.append("\\n", 2); break;
    case '\r': out.append("\\r", 2); break;
    default: out.append(c);
    }
}

void AppendCopyText(QByteArray& out, QByteArrayView text)
{
    bool plain = true;
    for (const char c : text) plain &= c != '\\' && c != '\t' && c != '\n' && c != '\r';
    if (plain) {
        out.append(text.data(), text.size());
        return;
    }
    for (const char c : text) AppendCopyChar(out, c);
}

void AppendCopyValue(QByteArray& out, const QVariant& value)
{
    if (value.isNull()) {
        AppendCopyNull(out);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong: {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value.toLongLong()).ptr;
        out.append(digits, end - digits);
        return;
    }
    case QMetaType::QString: {
        // Plain ASCII (nearly every value) straight from the UTF-16.
        const QString& s = *static_cast<const QString*>(value.constData());
        bool ascii = true;
        for (const QChar c : s) ascii &= c.unicode() < 0x80;
        if (ascii) {
            for (const QChar c : s) AppendCopyChar(out, char(c.unicode()));
            return;
        }
        break;
    }
    case QMetaType::QDateTime:
    case QMetaType::QDate: AppendCopyValue(out, DbParam(value)); return;
    default: break;
    }
    QByteArray text;
    int format = 0;
    ValueText(value, &text, &format);
    if (format != 0) throw DelkError(ModuleText(RowBytesNotCopyText));
    AppendCopyText(out, text);
}

ServerWaitTicks::ServerWaitTicks(std::function<void()> tick) : tick_(std::move(tick)), outer_(waitTick)
{
    waitTick = tick_ ? &tick_ : nullptr;
}

ServerWaitTicks::~ServerWaitTicks() { waitTick = outer_; }

void ServerWaitTicks::Tick()
{
    if (waitTick) (*waitTick)();
}

void QuietServerNotices(QSqlDatabase db)
{
    PQsetNoticeProcessor(Handle(db), [](void*, const char*) {}, nullptr);
}

bool PgTransactionOpen(QSqlDatabase db)
{
    return PQtransactionStatus(Handle(db)) != PQTRANS_IDLE;
}

void PgExecute(QSqlDatabase db, const QString& sql)
{
    PGconn* conn = Handle(db);
    if (!PQsendQuery(conn, sql.toUtf8().constData())) throw DelkError(QString::fromUtf8(PQerrorMessage(conn)).trimmed());
    WaitForEnd(conn);
}

PgStatement::PgStatement(QSqlDatabase db, const QString& sql) : db_(db)
{
    static int serial = 0;
    name_ = "delk_stmt_" + QByteArray::number(++serial);
    QString numbered;
    numbered.reserve(sql.size() * 2);
    for (const QChar c : sql) {
        if (c == QLatin1Char('?')) numbered += QLatin1Char('$') + QString::number(++markers_);
        else numbered += c;
    }
    PGconn* conn = Handle(db_);
    Check(conn, Result(PQprepare(conn, name_.constData(), numbered.toUtf8().constData(), 0, nullptr)));
}

PgStatement::~PgStatement()
{
    // A statement the server keeps after an error is freed with the session.
    try {
        if (running_) Wait();
        PGconn* conn = Handle(db_);
        Result(PQexec(conn, ("DEALLOCATE " + name_).constData()));
    } catch (const DelkError&) {
    }
}

void PgStatement::Exec(const std::vector<QVariant>& values)
{
    Send(values);
    Wait();
}

void PgStatement::Send(const std::vector<QVariant>& values)
{
    if (running_) Wait();
    if (int(values.size()) != markers_)
        throw DelkError(ModuleText(RowValuesForMarkers).arg(values.size()).arg(markers_));
    std::vector<QByteArray> text(values.size());
    std::vector<const char*> pointers(values.size(), nullptr);
    std::vector<int> lengths(values.size(), 0);
    std::vector<int> formats(values.size(), 0);
    for (size_t i = 0; i < values.size(); ++i) {
        if (!ValueText(values[i], &text[i], &formats[i])) continue;
        pointers[i] = text[i].constData();
        lengths[i] = int(text[i].size());
    }
    PGconn* conn = Handle(db_);
    // libpq copies the values out before it returns.
    if (!PQsendQueryPrepared(conn, name_.constData(), markers_, pointers.data(), lengths.data(), formats.data(), 0))
        throw DelkError(QString::fromUtf8(PQerrorMessage(conn)).trimmed());
    running_ = true;
}

void PgStatement::Wait()
{
    if (!running_) return;
    running_ = false;
    // Every result up to the end: the connection is free again only then.
    WaitForEnd(Handle(db_));
}

PgCopy::PgCopy(QSqlDatabase db, const QString& table, const QStringList& columns)
    : db_(db), statement_(QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, columns.join(QLatin1Char(','))).toUtf8()),
      columns_(int(columns.size()))
{
    Handle(db_);
}

PgCopy::~PgCopy()
{
    try {
        Wait();
    } catch (const DelkError&) {
    }
}

bool PgCopy::Takes(const QVariant& value) { return value.isNull() || value.typeId() != QMetaType::QByteArray; }

void PgCopy::Send(const std::vector<QVariantList>& rows, size_t from, size_t to, const QByteArray& before)
{
    if (running_) Wait();
    data_.resize(0);
    for (size_t r = from; r < to; ++r) {
        const QVariantList& row = rows[r];
        if (row.size() != columns_)
            throw DelkError(ModuleText(RowValuesForColumns).arg(row.size()).arg(columns_));
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c) data_.append('\t');
            AppendCopyValue(data_, row[c]);
        }
        data_.append('\n');
    }
    SendText(data_, before);
}

void PgCopy::SendText(const QByteArray& lines, const QByteArray& before)
{
    if (running_) Wait();
    PGconn* conn = Handle(db_);
    if (!PQsendQuery(conn, (before + statement_).constData()))
        throw DelkError(QString::fromUtf8(PQerrorMessage(conn)).trimmed());
    // The statements before it, then the copy's start (or the first error).
    for (;;) {
        AwaitResult(conn);
        Result r(PQgetResult(conn));
        const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        if (status == PGRES_COPY_IN) break;
        if (status == PGRES_COMMAND_OK) continue;
        while (Result more{PQgetResult(conn)}) {
        }
        Check(conn, r);
    }
    if (PQputCopyData(conn, lines.constData(), int(lines.size())) != 1 || PQputCopyEnd(conn, nullptr) != 1) {
        const QString why = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        while (Result more{PQgetResult(conn)}) {
        }
        throw DelkError(why);
    }
    running_ = true;
}

void PgCopy::Wait()
{
    if (!running_) return;
    running_ = false;
    WaitForEnd(Handle(db_));
}

} // namespace delk
