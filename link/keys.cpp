// The reply ciphers' keys.
#include "app/setting_defaults.h"
#include "link/link_state.h"
#include "platform/errors.h"
#include "platform/registry.h"

delk::AesKeyBytes DefaultAesKey()
{
    delk::AesKeyBytes k{};
    delk::ParseAesKeyHex(QString::fromLatin1(DefaultAesKeyHex), &k);
    return k;
}

// Takes no setting: the derived key simply replaces whatever VrsRxKey the link held.
void VrsInitDecryptKey(delk::DeviceLink& link) { link.VrsRxKey = delk::VrsDeriveRxKey(); }

void AesSetKey(delk::DeviceLink& link)
{
    QString hex = QString::fromLatin1(DefaultAesKeyHex);
    try {
        TRegistry reg;
        if (reg.OpenKeyReadOnly(QStringLiteral("\\Software\\NARVO\\DELKCommandTools")) &&
            reg.ValueExists(QStringLiteral("AESKey")))
            hex = reg.ReadString(QStringLiteral("AESKey"));
    } catch (const DelkError&) {
        // An unreadable settings file leaves the factory key.
    }
    // Parsing goes into a local key, so the link receives a whole key or none. A stored text that
    // does not parse ends at the factory key, just as a missing value does.
    delk::AesKeyBytes key{};
    if (!delk::ParseAesKeyHex(hex, &key)) key = DefaultAesKey();
    link.AesKey = key;
}
