#include "db/export/csv.h"

namespace delk {

QString CsvField(const QString& text)
{
    bool needsQuotes = false;
    for (QChar c : text) {
        if (c == u',' || c == u'"' || c == u'\r' || c == u'\n') {
            needsQuotes = true;
            break;
        }
    }
    if (!needsQuotes) return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString CsvLine(const QStringList& fields)
{
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i) line += QLatin1Char(',');
        line += CsvField(fields[i]);
    }
    return line;
}

CsvFileWriter::CsvFileWriter(const QString& path) : file_(path) {}

bool CsvFileWriter::Open() { return file_.open(QIODevice::WriteOnly | QIODevice::Truncate); }

void CsvFileWriter::WriteLine(const QString& line)
{
    QByteArray bytes = line.toUtf8();
    bytes.append("\r\n", 2);
    // A failed write is remembered by the file and makes Commit fail.
    file_.write(bytes);
}

bool CsvFileWriter::Commit() { return file_.commit(); }

} // namespace delk
