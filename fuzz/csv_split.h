#pragma once
// A strict reader of one CSV line (RFC 4180, no line end), used by the fuzz
// targets to check that every line the exports write reads back as exactly
// the fields it was made from. Nothing when the line is malformed.
#include <QString>
#include <QStringList>
#include <optional>

inline std::optional<QStringList> SplitCsvLine(const QString& line)
{
    QStringList fields;
    qsizetype i = 0;
    const qsizetype n = line.size();
    for (;;) {
        QString field;
        if (i < n && line[i] == u'"') {
            for (++i;; ++i) {
                if (i >= n) return std::nullopt;   // no closing quote
                if (line[i] != u'"') {
                    field += line[i];
                } else if (i + 1 < n && line[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
            if (i < n && line[i] != u',') return std::nullopt;   // text after the closing quote
        } else {
            for (; i < n && line[i] != u','; ++i) {
                const QChar c = line[i];
                if (c == u'"' || c == u'\r' || c == u'\n') return std::nullopt;
                field += c;
            }
        }
        fields << field;
        if (i >= n) return fields;
        ++i;   // the comma
    }
}
