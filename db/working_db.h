#pragma once
// Bringing the window's working database up to date, at start and after a
// new connection test.
class TfrmModule;

// Brings the window's working connection up to date from its source (the
// local file for the server, the template for the local file, including a
// local file the server test fell back to). While it runs, labDB shows the
// progress and the window repaints; what the run left in the source is
// reported once at the end; only then does labDB name the database in use
// ("SQL DB Ready" or "Local DB Ready"). False, with the error shown and
// labDB reading "DB Not Ready", when the source cannot be opened or the
// upgrade failed.
bool BringWorkingDatabaseUpToDate(TfrmModule& w);
