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

} // namespace delk::repo
