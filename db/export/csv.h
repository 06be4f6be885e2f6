#pragma once
// Comma-separated text files as the exports write them: one header line, then
// one line per record, every line ended by carriage return and line feed. A
// field is quoted only when it must be (RFC 4180): when it holds a comma, a
// double quote or a line break. Plain fields stay as they are, so files of
// ordinary data read exactly as they always have.
#include <QByteArray>
#include <QByteArrayView>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <functional>

namespace delk {

// The field as it stands in a line: unchanged, or in double quotes with each
// double quote doubled.
QString CsvField(const QString& text);
// The fields joined by ",", each quoted where needed (no line end).
QString CsvLine(const QStringList& fields);
// The same for UTF-8 text: appends the field as it stands in a line to out.
void AppendCsvField(QByteArray& out, QByteArrayView field);
// Whether the field holds a comma, a double quote or a line break.
bool CsvNeedsQuotes(QByteArrayView field);
// The text without the blanks and control characters around it (bytes up to
// the space), as TrimBlanks does for a QString.
QByteArrayView TrimBlankBytes(QByteArrayView text);

// Writes a CSV file under a temporary name beside the chosen one and renames
// it only on Commit(), so a failed or abandoned export never leaves a half
// file under the chosen name (an existing file there stays as it was).
class CsvFileWriter {
public:
    explicit CsvFileWriter(const QString& path);
    // False when the temporary file cannot be created.
    bool Open();
    // Writes one line and its line end; the text is stored as UTF-8.
    void WriteLine(const QString& line);
    void WriteFields(const QStringList& fields) { WriteLine(CsvLine(fields)); }
    // Writes one line of UTF-8 text and its line end.
    void WriteUtf8Line(QByteArrayView line);
    // Renames the written file to the chosen name; false (and the chosen name
    // untouched, the temporary file removed) when anything failed on the
    // way: a write that took fewer bytes than it was given, the flush to the
    // disk, the rename. The file's data is first written to the disk; while
    // that goes on (a large file takes a while) whileSyncing, when given, is
    // called every everyMs milliseconds.
    bool Commit(const std::function<void()>& whileSyncing = {}, int everyMs = 40);
    // Hands the lines written so far to the file (Commit does it too).
    void Flush();
    // A write has failed: nothing more is written and Commit will fail.
    bool Failed() const { return failed_; }
    // Why Open, a write or Commit failed: the system's reason, in the
    // user's language where the program knows it (a full disk, say).
    QString ErrorText() const;

private:
    void Fail(int error);
    QSaveFile file_;
    // Lines gathered for the file: a long export writes in large pieces.
    QByteArray pending_;
    bool failed_ = false;
    int errno_ = 0;   // the system's error number of the failure (0: none known)
};

// The system's reason for error number err: a sentence of the program's own in
// the user's language for the failures a file write meets (a full disk, a
// file grown over its limit, ...), else the system's text.
QString FileErrorText(int err);

} // namespace delk
