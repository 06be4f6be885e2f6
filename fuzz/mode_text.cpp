// Serial mode texts such as "19200,E,8,1", as typed or read from settings.
#include "link/mode_text.h"

#include <QString>
#include <cstddef>
#include <cstdint>

using namespace delk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096) return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)ModeTextToIndexes(text);
    SerialMode mode;
    QString error;
    (void)ParseModeText(text, &mode, &error);
    return 0;
}
