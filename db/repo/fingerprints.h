#pragma once
// Fingerprint templates (FingerDataV2): a finger number, the holder and card
// it belongs to, the template text, the duress flag and the selection marks of
// the fingerprint panel. One function per statement, each taking the
// connection (or the query that shows the rows in a grid) and its values,
// always bound as parameters; no function knows a widget. Errors raise
// DelkError.
class TConnection;
class TDataSet;

namespace delk::repo {

} // namespace delk::repo
