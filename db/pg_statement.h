#pragma once
// A statement prepared once on the server and run again with bound values,
// through libpq on the connection QtSql opened (QPSQL). QtSql sends a
// prepared statement's values as literal text inside an EXECUTE statement,
// which the server parses anew at every run: for inserting many rows that
// parsing costs more than the inserting. libpq binds the values as
// parameters, which the server takes without parsing.
#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <vector>

namespace delk {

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

} // namespace delk
