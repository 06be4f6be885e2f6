#pragma once
// Every message box, file dialog and "open in the browser" of the program goes
// through this layer. The default provider uses Qt's dialogs; tests install a
// scripted provider that records each request and returns queued answers.
#include <QString>
#include <QUrl>

namespace Dialogs {

// Flags and answers as the message box calls of the system use them.
enum : int {
    MbOk = 0x00,
    MbYesNo = 0x04,
    MbIconStop = 0x10,
    MbIconQuestion = 0x20,
    MbIconWarning = 0x30,
    MbIconInformation = 0x40,
    MbDefButton2 = 0x100,   // the second button (No) is the default answer
};
enum : int { IdOk = 1, IdCancel = 2, IdYes = 6, IdNo = 7 };

class Provider {
public:
    virtual ~Provider() = default;
    virtual int MessageBox(const QString& text, const QString& caption, int flags) = 0;
    // A file to write (exports) or read; empty when cancelled.
    virtual QString SaveFileName(const QString& title, const QString& proposedPath, const QString& filter) = 0;
    virtual QString OpenFileName(const QString& title, const QString& dir, const QString& filter) = 0;
    virtual bool OpenUrl(const QUrl& url) = 0;
};

// Installs a provider (not owned); nullptr restores the default.
void SetProvider(Provider* provider);
Provider& Current();

inline int MessageBox(const QString& text, const QString& caption, int flags) { return Current().MessageBox(text, caption, flags); }
inline QString SaveFileName(const QString& title, const QString& proposedPath, const QString& filter) { return Current().SaveFileName(title, proposedPath, filter); }
inline QString OpenFileName(const QString& title, const QString& dir, const QString& filter) { return Current().OpenFileName(title, dir, filter); }
inline bool OpenUrl(const QUrl& url) { return Current().OpenUrl(url); }

// "DELK Management Software": the title of the application's own error display.
QString ApplicationTitle();
// "DELK Management System Message": the caption of the program's questions and notices.
QString MessageCaption();

} // namespace Dialogs
