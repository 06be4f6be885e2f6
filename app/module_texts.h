#pragma once
// The three-language text table: row r, column 0 English, 1 Simplified
// Chinese, 2 Traditional Chinese, all held as UTF-8. Row numbers are the
// interface: the rest of the program names a text by its row.
#include <QString>
#include <QtGlobal>

// Rows the program added to the table (449 on) are named here, so that code
// says which text it shows: `ModuleText(RowXxx)`.

// Template transfers between readers and the database.
constexpr int RowTemplatesToDbSummary = 449;
constexpr int RowTemplatesNoSlot = 450;
constexpr int RowTemplatesSfmNotStored = 451;
constexpr int RowFingerNoAnswer = 452;
constexpr int RowFingerSilentStop = 453;
constexpr int RowFingerNotTried = 454;
constexpr int RowTemplatesToDeviceSummary = 455;
constexpr int RowTemplatesUnmarked = 456;
constexpr int RowFingerRangeInvalid = 457;

constexpr int ModuleTextRowCount = 458;

extern const char* const ModuleTexts[ModuleTextRowCount][3];

// "V0109 [20180810 AM]"
extern const QString VersionText;

// 0 English, 1 Simplified Chinese, 2 Traditional Chinese.
extern quint32 LanguageIndex;
// The stored form of the language: "English", "ChineseGB" or "ChineseBIG5".
extern QString LanguageFlag;

// Row r in the current language; an out-of-range row gives an empty text.
QString ModuleText(int row);
// Row r in a given column.
QString ModuleTextIn(int row, int column);
