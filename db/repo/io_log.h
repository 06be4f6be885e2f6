#pragma once
// The access log (IOData): events downloaded from the controllers, numbered
// by the database, with the device, door, card, holder, date, time and
// status. One function per statement, each taking the connection (or the
// query that shows the rows in a grid) and its values, always bound as
// parameters; no function knows a widget. Errors raise DelkError.
class TConnection;
class TDataSet;

namespace delk::repo {

} // namespace delk::repo
