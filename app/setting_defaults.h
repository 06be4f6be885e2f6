#pragma once
// Factory values that the program uses until a setting says otherwise.

// The devices' default AES-128 key for encrypted replies (setting "AESKey"
// under \Software\NARVO\DELKCommandTools).
inline constexpr const char* DefaultAesKeyHex = "B7C18E52A4D90F635E83D01B9C7A24F6";

// The devices' factory login of their own web page, shown in the TCP page's
// note (settings "WebAccount" and "WebPassword" under the same key).
inline constexpr const char* DefaultWebAccount = "admin";
inline constexpr const char* DefaultWebPassword = "admin";
