#include "db/export/csv.h"

#include "app/module_texts.h"

#include <cerrno>
#include <cstring>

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
    failed_ = !file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
    return !failed_;
}

void CsvFileWriter::WriteLine(const QString& line) { WriteUtf8Line(line.toUtf8()); }

void CsvFileWriter::WriteUtf8Line(QByteArrayView line)
{
    if (failed_) return;
    pending_.append(line);
    pending_.append("\r\n", 2);
    if (pending_.size() >= WriteChunk) Flush();
}

void CsvFileWriter::Fail(int error)
{
    failed_ = true;
    errno_ = error;
    pending_.clear();
    // The temporary file is removed at Commit and the chosen name stays as it was.
    file_.cancelWriting();
}

void CsvFileWriter::Flush()
{
    if (failed_ || pending_.isEmpty()) return;
    const int fd = file_.handle();
    if (fd < 0) return Fail(EBADF);
    // The system may take fewer bytes than it is given (a disk that is
    // nearly full): the rest is written again until all is written or the
    // system says why not.
    qsizetype done = 0;
    while (done < pending_.size()) {
        const ssize_t n = ::write(fd, pending_.constData() + done, size_t(pending_.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Fail(n < 0 ? errno : ENOSPC);
        done += n;
    }
    pending_.resize(0);
}

bool CsvFileWriter::Commit(const std::function<void()>& whileSyncing, int everyMs)
{
    Flush();
    if (failed_) {
        if (file_.isOpen()) file_.commit();   // removes the temporary file; the chosen name is untouched
        return false;
    }
    const int fd = file_.handle();
    // The data goes to the disk before the rename, and a failure there (a
    // disk that fills as the data lands) keeps the file from appearing.
    int synced = 0;
    if (whileSyncing) {
        std::future<int> sync = std::async(std::launch::async, [fd] { return ::fdatasync(fd) == 0 ? 0 : errno; });
        while (sync.wait_for(std::chrono::milliseconds(everyMs)) != std::future_status::ready) whileSyncing();
        synced = sync.get();
    } else {
        synced = ::fdatasync(fd) == 0 ? 0 : errno;
    }
    // A file system that cannot sync (a pipe, say) has nothing more to lose.
    if (synced != 0 && synced != EINVAL && synced != EROFS) {
        Fail(synced);
        file_.commit();
        return false;
    }
    if (file_.commit()) return true;
    failed_ = true;
    return false;
}

QString CsvFileWriter::ErrorText() const
{
    if (errno_ != 0) return FileErrorText(errno_);
    return file_.errorString();
}

QString FileErrorText(int err)
{
    const QString system = QString::fromLocal8Bit(std::strerror(err));
    switch (err) {
    case ENOSPC: return ModuleText(RowDiskFull).arg(system);
    case EDQUOT: return ModuleText(RowDiskQuota).arg(system);
    case EFBIG: return ModuleText(RowFileTooLarge).arg(system);
    case EROFS: return ModuleText(RowReadOnlyFileSystem).arg(system);
    case EIO: return ModuleText(RowDiskIoError).arg(system);
    default: return system;
    }
}

} // namespace delk
