/*
 * Stateless helpers: the query and locate routines pass their work to the caller's TDataSet, and
 * the text routines build new strings from their input.
 */
#include "db/query_support.h"

#include "db/dataset.h"

void RunQuery(TDataSet* query, const QString& text, const QVariantList& params)
{
    // The old text is cleared before AddSQL, and the values are set before Open runs the query.
    query->Close();
    query->ClearSQL();
    query->AddSQL(text);
    query->SetParams(params);
    query->Open();
}

bool LocateNoCase(TDataSet* dataSet, const QString& field, int value)
{
    return dataSet->Locate(field, {value}, true);
}

bool LocateText(TDataSet* dataSet, const QString& field, const QString& value)
{
    return dataSet->Locate(field, {value}, true);
}

bool LocateFourKeys(TDataSet* dataSet, const QString& field1, const QString& value1, const QString& field2,
                    const QString& value2, const QString& field3, const QString& value3, const QString& field4,
                    const QString& value4)
{
    // Names are joined as "a;b;c;d", so each value must stand at its field's position.
    const QString fields = QStringList{field1, field2, field3, field4}.join(QLatin1Char(';'));
    return dataSet->Locate(fields, {value1, value2, value3, value4}, false);
}

QString TrimBlanks(const QString& text)
{
    qsizetype begin = 0;
    // end is one past the last kept character: " 7 " gives begin 1, end 2 and "7"; all-blank text
    // gives an empty string.
    qsizetype end = text.size();
    while (begin < end && text.at(begin) <= QLatin1Char(' ')) ++begin;
    while (end > begin && text.at(end - 1) <= QLatin1Char(' ')) --end;
    return text.mid(begin, end - begin);
}

QString TextBeforeSeparator(const QString& text, const QString& separator)
{
    const qsizetype at = text.indexOf(separator);
    if (at < 0) return text;
    return TrimBlanks(text.left(at));
}
