#include "db/pg_statement.h"

#include "platform/errors.h"

#include <QSqlDriver>
#include <libpq-fe.h>
#include <memory>

namespace delk {

namespace {

PGconn* Handle(QSqlDatabase& db)
{
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    // The driver's handle is a PGconn*, which Qt names by libpq's own struct.
    if (!v.isValid() || !db.isOpen() || db.driverName() != QLatin1String("QPSQL") ||
        (qstrcmp(v.typeName(), "PGconn*") != 0 && qstrcmp(v.typeName(), "pg_conn*") != 0))
        throw DelkError(QStringLiteral("Not an open PostgreSQL connection"));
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
        throw DelkError(QStringLiteral("%1 values for %2 markers").arg(values.size()).arg(markers_));
    std::vector<QByteArray> text(values.size());
    std::vector<const char*> pointers(values.size(), nullptr);
    std::vector<int> lengths(values.size(), 0);
    std::vector<int> formats(values.size(), 0);
    for (size_t i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        if (v.isNull()) continue;
        switch (v.typeId()) {
        case QMetaType::Bool: text[i] = v.toBool() ? "true" : "false"; break;
        case QMetaType::Int: text[i] = QByteArray::number(v.toInt()); break;
        case QMetaType::LongLong: text[i] = QByteArray::number(v.toLongLong()); break;
        case QMetaType::Double:
        case QMetaType::Float: text[i] = QByteArray::number(v.toDouble(), 'g', 17); break;
        case QMetaType::QByteArray:
            text[i] = v.toByteArray();
            formats[i] = 1;   // the bytes as they are
            break;
        default: text[i] = v.toString().toUtf8(); break;
        }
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
    PGconn* conn = Handle(db_);
    // Every result up to the end: the connection is free again only then.
    Result first(PQgetResult(conn));
    while (Result more{PQgetResult(conn)}) {
    }
    Check(conn, first);
}

} // namespace delk
