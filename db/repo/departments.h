#pragma once
// Departments (DepartmentData): a number and a name, both text. One function
// per statement, each taking the connection and its values, always bound as
// parameters; no function knows a widget. Errors raise DelkError.
#include <QList>
#include <QString>

class TConnection;

namespace delk::repo {

struct Department {
    QString no;
    QString name;
};

// Every department, ordered by its number (as text), values as stored.
QList<Department> ListDepartments(TConnection& conn);

// Adds a department named name under the next number (one more than the
// greatest whole number in use) and returns that number.
QString AddDepartment(TConnection& conn, const QString& name);
// True when a holder belongs to the department. Department numbers are
// compared without regard to letter case.
bool DepartmentInUse(TConnection& conn, const QString& no);
// Deletes the department; returns the number of rows deleted.
int DeleteDepartment(TConnection& conn, const QString& no);

} // namespace delk::repo
