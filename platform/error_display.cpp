#include "platform/error_display.h"

#include "platform/dialogs.h"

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
