/*
 * Runs one SQL statement and hands out its rows in order, through a prepared SQLite statement when
 * SqliteHandle finds a connection and through a QSqlQuery otherwise. The constructor settles which
 * of the two it is, and from then on a set or null stmt_ steers the reading calls. Next has to
 * return true before Text, Value or KindOf is called, because they read the row it stepped to.
 * Text that must be converted is kept in converted_, one buffer per column, so texts of different
 * columns of a row can be held side by side.
 */
#include "db/forward_rows.h"

#include "db/db_dates.h"
#include "db/sql_exec.h"
#include "platform/errors.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <charconv>
#include <sqlite3.h>

namespace delk {

sqlite3* SqliteHandle(QSqlDatabase& db)
{
    if (db.driverName() != QLatin1String("QSQLITE") || !db.isOpen() || !db.driver()) return nullptr;
    const QVariant v = db.driver()->handle();
    // The variant's type name is compared before the cast below, which would otherwise read a
    // pointer of another type as a sqlite3*.
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0) return nullptr;
    // constData points at the pointer stored in the variant, hence the extra level of indirection.
    return *static_cast<sqlite3* const*>(v.constData());
}

int BindSqliteValue(sqlite3_stmt* stmt, int at, const QVariant& v)
{
    if (v.isNull()) return sqlite3_bind_null(stmt, at);
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return sqlite3_bind_int64(stmt, at, v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return sqlite3_bind_double(stmt, at, v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        // SQLITE_TRANSIENT makes SQLite take its own copy; bytes is gone when this function
        // returns, before the statement is stepped.
        return sqlite3_bind_blob(stmt, at, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::QString: {
        // The same text either way: ASCII goes in as it is, without SQLite
        // turning UTF-16 into the file's UTF-8.
        const QString& text = *static_cast<const QString*>(v.constData());
        const qsizetype n = text.size();
        // One pass both narrows the text into room and ORs its units together; longer text skips
        // this, so the stack buffer cannot overflow.
        if (n <= 1024) {
            char room[1024];
            const char16_t* u = reinterpret_cast<const char16_t*>(text.utf16());
            char16_t any = 0;
            for (qsizetype i = 0; i < n; ++i) {
                any |= u[i];
                room[i] = char(u[i]);
            }
            // Below 0x80 no unit had a higher bit, so the narrowed copy lost nothing: "Ab" gives
            // 0x41 | 0x62 = 0x63, while an "é" (0xE9) sends the text to the UTF-16 call. Empty
            // text gives 0 and is bound as empty text, not NULL.
            if (any < 0x80) return sqlite3_bind_text(stmt, at, room, int(n), SQLITE_TRANSIENT);
        }
        return sqlite3_bind_text16(stmt, at, text.utf16(), int(n * 2), SQLITE_TRANSIENT);
    }
    default: {
        const QString text = v.toString();
        return sqlite3_bind_text16(stmt, at, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
    }
    }
}

namespace {

[[noreturn]] void RaiseSqlite(sqlite3* db) { throw DelkError(QString::fromUtf8(sqlite3_errmsg(db))); }

bool IsAscii(const unsigned char* p, int n)
{
    unsigned char any = 0;
    for (int i = 0; i < n; ++i) any |= p[i];
    return any < 0x80;
}

} // namespace

ForwardRows::ForwardRows(QSqlDatabase db, const QString& sql, const QVariantList& params)
{
    sqlite3* handle = SqliteHandle(db);
    if (!handle) {
        query_ = std::make_unique<QSqlQuery>(db);
        query_->setForwardOnly(true);
        ExecSql(*query_, sql, params);
        converted_.resize(size_t(qMax(0, query_->record().count())));
        return;
    }
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &stmt_, nullptr) != SQLITE_OK) RaiseSqlite(handle);
    // The list counts from 0 and SQLite's markers from 1, so params[0] goes to marker 1.
    for (int i = 0; i < params.size(); ++i)
        if (BindSqliteValue(stmt_, i + 1, DbParam(params[i])) != SQLITE_OK) {
            // The message is copied before the statement is finalized, as later calls on the
            // connection may replace it. The finalizing happens here because a constructor that
            // throws never gets its destructor run.
            const QString why = QString::fromUtf8(sqlite3_errmsg(handle));
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
            throw DelkError(why);
        }
    converted_.resize(size_t(sqlite3_column_count(stmt_)));
}

ForwardRows::~ForwardRows()
{
    if (stmt_) sqlite3_finalize(stmt_);
}

bool ForwardRows::Next()
{
    if (!stmt_) {
        if (query_->next()) return true;
        // next() returns false both at the end and on a failure; only lastError tells them apart.
        if (query_->lastError().isValid()) RaiseSqlError(query_->lastError());
        return false;
    }
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    RaiseSqlite(sqlite3_db_handle(stmt_));
}

QByteArrayView ForwardRows::Text(int i)
{
    // Assigning to this buffer again replaces what an earlier Text call for the same column
    // returned.
    QByteArray& own = converted_[size_t(i)];
    if (!stmt_) {
        const QVariant v = query_->value(i);
        own = v.isNull() ? QByteArray() : v.toString().toUtf8();
        return own;
    }
    // As QtSql's driver reads each kind of value, and QVariant gives it as text.
    switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_NULL: return {};
    case SQLITE_INTEGER: {
        // The longest 64-bit value, -9223372036854775808, takes 20 characters, so to_chars always
        // has room; it writes no terminator, and the length comes from end.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, sqlite3_column_int64(stmt_, i)).ptr;
        own.resize(end - digits);
        std::copy(digits, end, own.data());
        return own;
    }
    case SQLITE_FLOAT: own = QVariant(sqlite3_column_double(stmt_, i)).toString().toUtf8(); return own;
    case SQLITE_BLOB: {
        const char* p = static_cast<const char*>(sqlite3_column_blob(stmt_, i));
        // Decoding and encoding again replaces bytes that are not valid UTF-8, so the result can
        // differ from the stored blob.
        own = QString::fromUtf8(p, sqlite3_column_bytes(stmt_, i)).toUtf8();
        return own;
    }
    default: {
        // The text is fetched before its length, so that the byte count belongs to the UTF-8 form.
        const unsigned char* p = sqlite3_column_text(stmt_, i);
        const int n = sqlite3_column_bytes(stmt_, i);
        // This view points into SQLite's own memory without a copy; asking for the same column as
        // UTF-16, as Value does, may invalidate it.
        if (IsAscii(p, n)) return QByteArrayView(reinterpret_cast<const char*>(p), n);
        // Other text the way QtSql reads it: through SQLite's UTF-16.
        const auto* wide = static_cast<const QChar*>(sqlite3_column_text16(stmt_, i));
        own = QString(wide, sqlite3_column_bytes16(stmt_, i) / 2).toUtf8();
        return own;
    }
    }
}

ForwardRows::Kind ForwardRows::KindOf(int i) const
{
    switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_NULL: return Kind::Null;
    case SQLITE_INTEGER: return Kind::Integer;
    case SQLITE_FLOAT: return Kind::Float;
    case SQLITE_BLOB: return Kind::Blob;
    default: return Kind::Text;
    }
}

QVariant ForwardRows::Value(int i)
{
    if (!stmt_) return query_->value(i);
    switch (sqlite3_column_type(stmt_, i)) {
    // A null of type QString, so isNull() is true while toString() still gives empty text.
    case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(stmt_, i)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(stmt_, i));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt_, i)), sqlite3_column_bytes(stmt_, i));
    default:
        return QString(static_cast<const QChar*>(sqlite3_column_text16(stmt_, i)), sqlite3_column_bytes16(stmt_, i) / 2);
    }
}

} // namespace delk
