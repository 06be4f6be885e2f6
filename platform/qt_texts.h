#pragma once
// Qt's own texts (the buttons of message boxes, the file dialogs) in the
// language of the window: Qt's translation catalogue for Simplified or
// Traditional Chinese is installed, or none for English.
#include <QtGlobal>

namespace QtTexts {

// 0 English, 1 Simplified Chinese, 2 Traditional Chinese. Replaces the
// catalogue installed before. False when the language's catalogue is not
// installed on this computer (Qt's texts then stay English).
bool Use(quint32 language);

} // namespace QtTexts
