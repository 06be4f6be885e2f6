#include "platform/errors.h"

#include "platform/dialogs.h"

QString ErrorDisplayText(const std::exception& e)
{
    const auto* de = dynamic_cast<const DelkError*>(&e);
    QString text = de ? de->text() : QString::fromUtf8(e.what());
    if (!text.isEmpty() && text.back() > QChar('.')) text += QLatin1Char('.');
    return text;
}

void ShowErrorDisplay(const std::exception& e)
{
    Dialogs::MessageBox(ErrorDisplayText(e), Dialogs::ApplicationTitle(), Dialogs::MbOk | Dialogs::MbIconStop);
}

bool RunGuarded(const std::function<void()>& f)
{
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        ShowErrorDisplay(e);
    }
    return false;
}
