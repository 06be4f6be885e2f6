#include "db/pg_statement.h"

#include "app/module_texts.h"
#include "db/db_dates.h"
#include "platform/errors.h"

#include <QSqlDriver>
#include <libpq-fe.h>
#include <charconv>
#include <memory>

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

// Appends c to a COPY text value, with a backslash before the characters
// that would say otherwise.
inline void AppendCopyChar(QByteArray& out, char c)
{
    switch (c) {
    case '\\': out.append("\\\\", 2); break;
    case '\t': out.append("\\t", 2); break;
    case '\n': out.append("\\n", 2); break;
    case '\r': out.append("\\r", 2); break;
    default: out.append(c);
    }
}

// Appends the value in COPY's text form: the text ValueText gives (dates as
// DbParam gives them), \N for NULL. scratch: room for the text of a value.
void AppendCopyText(QByteArray& out, const QVariant& value, QByteArray& scratch)
{
    if (value.isNull()) {
        out.append("\\N", 2);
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
    case QMetaType::QDate: AppendCopyText(out, DbParam(value), scratch); return;
    default: break;
    }
    int format = 0;
    ValueText(value, &scratch, &format);
    if (format != 0) throw DelkError(ModuleText(RowBytesNotCopyText));
    for (const char c : scratch) AppendCopyChar(out, c);
}

// Waits for every result of the exchange; raises the first error.
void WaitForEnd(PGconn* conn)
{
    Result first(PQgetResult(conn));
    Result failed;
    while (Result more{PQgetResult(conn)})
        if (!failed && PQresultStatus(more.get()) == PGRES_FATAL_ERROR) failed = std::move(more);
    if (first && PQresultStatus(first.get()) != PGRES_FATAL_ERROR && failed) first = std::move(failed);
    Check(conn, first);
}

} // namespace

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
    QByteArray text;
    for (size_t r = from; r < to; ++r) {
        const QVariantList& row = rows[r];
        if (row.size() != columns_)
            throw DelkError(ModuleText(RowValuesForColumns).arg(row.size()).arg(columns_));
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c) data_.append('\t');
            AppendCopyText(data_, row[c], text);
        }
        data_.append('\n');
    }

    PGconn* conn = Handle(db_);
    if (!PQsendQuery(conn, (before + statement_).constData()))
        throw DelkError(QString::fromUtf8(PQerrorMessage(conn)).trimmed());
    // The statements before it, then the copy's start (or the first error).
    for (;;) {
        Result r(PQgetResult(conn));
        const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        if (status == PGRES_COPY_IN) break;
        if (status == PGRES_COMMAND_OK) continue;
        while (Result more{PQgetResult(conn)}) {
        }
        Check(conn, r);
    }
    if (PQputCopyData(conn, data_.constData(), int(data_.size())) != 1 || PQputCopyEnd(conn, nullptr) != 1) {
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
