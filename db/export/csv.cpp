#include "db/export/csv.h"

#include <chrono>
#include <future>
#include <unistd.h>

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

bool CsvNeedsQuotes(QByteArrayView field)
{
    bool needsQuotes = false;
    for (char c : field) needsQuotes |= c == ',' || c == '"' || c == '\r' || c == '\n';
    return needsQuotes;
}

void AppendCsvField(QByteArray& out, QByteArrayView field)
{
    if (!CsvNeedsQuotes(field)) {
        out.append(field);
        return;
    }
    out.append('"');
    for (char c : field) {
        if (c == '"') out.append('"');
        out.append(c);
    }
    out.append('"');
}

QByteArrayView TrimBlankBytes(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && uchar(text[begin]) <= ' ') ++begin;
    while (end > begin && uchar(text[end - 1]) <= ' ') --end;
    return text.sliced(begin, end - begin);
}

namespace {
// Lines are handed to the file once this much is gathered.
constexpr qsizetype WriteChunk = 1 << 20;
} // namespace

CsvFileWriter::CsvFileWriter(const QString& path) : file_(path) {}

bool CsvFileWriter::Open()
{
    pending_.reserve(WriteChunk + 4096);
    return file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
}

void CsvFileWriter::WriteLine(const QString& line) { WriteUtf8Line(line.toUtf8()); }

void CsvFileWriter::WriteUtf8Line(QByteArrayView line)
{
    pending_.append(line);
    pending_.append("\r\n", 2);
    if (pending_.size() >= WriteChunk) Flush();
}

void CsvFileWriter::Flush()
{
    if (pending_.isEmpty()) return;
    // A failed write is remembered by the file and makes Commit fail.
    file_.write(pending_);
    pending_.resize(0);
}

bool CsvFileWriter::Commit(const std::function<void()>& whileSyncing, int everyMs)
{
    Flush();
    const int fd = file_.handle();
    if (whileSyncing && fd >= 0) {
        // The rename below syncs the file too; after this it has little left to do.
        std::future<int> synced = std::async(std::launch::async, [fd] { return ::fdatasync(fd); });
        while (synced.wait_for(std::chrono::milliseconds(everyMs)) != std::future_status::ready) whileSyncing();
    }
    return file_.commit();
}

} // namespace delk
