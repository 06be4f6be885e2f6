#include "platform/errors.h"

QString ErrorDisplayText(const std::exception& e)
{
    const auto* de = dynamic_cast<const DelkError*>(&e);
    QString text = de ? de->text() : QString::fromUtf8(e.what());
    // The text ends as a sentence, with the mark of the script it ends in: a
    // Chinese word or mark ("）") takes the full-width 。 (a "." there is a
    // half-width mark in a Chinese sentence), an engine's English words the
    // "."; a text with a mark of its own gets no second one.
    static const QString ownEnds = QStringLiteral("\u3002\uFF01\uFF1F!?");
    if (text.isEmpty() || text.back() <= QChar('.') || ownEnds.contains(text.back())) return text;
    text += text.back().unicode() >= 0x2E80 ? QChar(0x3002) : QChar('.');
    return text;
}
