#pragma once
// Card holders (HolderData): a number (text), a name, a department number and
// the punch-card flag. One function per statement, each taking the connection
// (or the query that shows the rows in a grid) and its values, always bound
// as parameters; no function knows a widget. Errors raise DelkError.
class TConnection;
class TDataSet;

#include <QString>

namespace delk::repo {

// True when a holder has this number (letter case ignored).
bool HolderExists(TConnection& conn, const QString& holderNo);

} // namespace delk::repo
