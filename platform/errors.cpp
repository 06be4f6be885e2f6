#include "platform/errors.h"

QString ErrorDisplayText(const std::exception& e)
{
    const auto* de = dynamic_cast<const DelkError*>(&e);
    QString text = de ? de->text() : QString::fromUtf8(e.what());
    // A Chinese text ends with its own full-width mark; a "." after it would be a second one.
    static const QString fullWidthEnds = QStringLiteral("\u3002\uFF01\uFF1F");
    if (!text.isEmpty() && text.back() > QChar('.') && !fullWidthEnds.contains(text.back())) text += QLatin1Char('.');
    return text;
}
