#pragma once
// Factory values that the program uses until a setting says otherwise.

// The devices' default AES-128 key for encrypted replies (setting "AESKey"
// under \Software\NARVO\DELKCommandTools).
inline constexpr const char* DefaultAesKeyHex = "B7C18E52A4D90F635E83D01B9C7A24F6";
