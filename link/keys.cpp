// The reply ciphers' keys.
#include "app/setting_defaults.h"
#include "link/link_state.h"
#include "platform/registry.h"

delk::AesKeyBytes AesKey = [] {
    delk::AesKeyBytes k{};
    delk::ParseAesKeyHex(QString::fromLatin1(DefaultAesKeyHex), &k);
    return k;
}();
delk::VrsBlock VrsRxKey{};

void VrsInitDecryptKey() { VrsRxKey = delk::VrsDeriveRxKey(); }

void AesSetKey()
{
    QString hex = QString::fromLatin1(DefaultAesKeyHex);
    try {
        TRegistry reg;
        if (reg.OpenKeyReadOnly(QStringLiteral("\\Software\\NARVO\\DELKCommandTools")) &&
            reg.ValueExists(QStringLiteral("AESKey")))
            hex = reg.ReadString(QStringLiteral("AESKey"));
    } catch (...) {
    }
    delk::AesKeyBytes key{};
    if (!delk::ParseAesKeyHex(hex, &key)) delk::ParseAesKeyHex(QString::fromLatin1(DefaultAesKeyHex), &key);
    AesKey = key;
}
