#pragma once
// The query routines every database page uses: run a query from SQL text,
// locate a row by one or four keys, and take the key out of a list entry.
#include <QString>
#include <QVariantList>

class TDataSet;

// Closes the query, sets text as its only SQL line, binds params to its "?"
// markers in order and opens it. Errors (no database, bad SQL) raise
// DelkError to the caller.
void RunQuery(TDataSet* query, const QString& text, const QVariantList& params = {});

// Moves to the first row whose field equals value; true when found, else
// the current row stays. LocateNoCase takes an integer key, LocateText a text
// key compared without regard to letter case.
bool LocateNoCase(TDataSet* dataSet, const QString& field, int value);
bool LocateText(TDataSet* dataSet, const QString& field, const QString& value);
// The first row whose four fields equal the four values exactly (letter case
// counts, whole values).
bool LocateFourKeys(TDataSet* dataSet, const QString& field1, const QString& value1, const QString& field2,
                    const QString& value2, const QString& field3, const QString& value3, const QString& field4,
                    const QString& value4);

// Leading and trailing blanks and control characters removed.
QString TrimBlanks(const QString& text);

// The part of text before the first separator, trimmed of blanks and control
// characters; text unchanged (not trimmed) when the separator does not occur.
// "12 : Sales" gives "12".
QString TextBeforeSeparator(const QString& text, const QString& separator);
