#pragma once
// The widget half of the settings engine: a reader page on the window's
// command pages that binds its group tables to its controls (by objectName)
// and runs the settings handler pattern:
//   read the controls -> guarded conversions -> pack -> SendCommand ->
//   reply-length rule -> show the reply in the same controls -> ShowResult.
// Every page class derives from SettingsPage; its Set/Get handlers are one
// line each (SetGroup / GetGroup with the page's table entry).
#include "devices/reader/engine/codec.h"

#include <QByteArray>
#include <QHash>
#include <QWidget>
#include <memory>

class QLineEdit;
class TfrmModule;

namespace reader {

// An edit whose maxLength limits what can be typed only: a value a device
// reply puts there is shown whole (a 16-bit ID of 65535 in a 4-character edit).
QLineEdit* MakeValueEdit(QWidget* parent, const char* name, const QString& text, int maxLength, int left, int top,
                         int width, int height = 24);

// What a reader page needs of the device link. The window's link is the one
// used normally; a benchmark can put another in its place.
class ReaderLink {
public:
    virtual ~ReaderLink() = default;
    // Runs one command; true on a valid reply of that command.
    virtual bool Send(quint16 command, const QByteArray& request, int waitMs) = 0;
    // The data of the last reply, exactly ReplyDataLength bytes.
    virtual QByteArray Reply() const = 0;
    // The device received the last command: a whole reply came back, one
    // with an error code included (the link's ReplyArrived).
    virtual bool Answered() const = 0;
    // The outcome report (ShowResult).
    virtual void Report(bool ok) = 0;
};

class SettingsPage : public QWidget {
public:
    // Creates the page as a tab of the window's pcCommand.
    SettingsPage(TfrmModule* window, const char* objectName, const QString& caption);

    TfrmModule* Window() const { return window_; }

    // The handler pattern: true when the outcome was success.
    bool SetGroup(const Group& group);
    bool GetGroup(const Group& group, const QByteArray& selector = QByteArray());

    // The pattern's steps, for the handlers that depart from it.
    Readings ReadControls(const Group& group);
    void ShowReply(const Group& group, const QByteArray& reply, quint8 use);
    bool Exchange(quint16 command, const QByteArray& request, int waitMs = 0);
    QByteArray Reply() const;
    bool Answered() const;
    void Report(bool ok);
    // Refuses what the controls hold before anything is sent: the text goes
    // to a box, as every refusal of the reader pages does (a DelkError the
    // handler's guard shows), and the handler ends.
    [[noreturn]] static void Refuse(const QString& text);

    // The control named name on this page (nullptr when there is none).
    QObject* Control(const char* name);

    // Every group table of the page. A name in a table that finds no control
    // of the kind its field binds would send 0 or the fallback and show
    // nothing, without notice; test_shell resolves each name in the window.
    virtual std::vector<NamedGroup> Tables() const { return {}; }

    // Replaces the link of every page (nullptr: the window's own again).
    static void UseLink(ReaderLink* link);

private:
    ReaderLink& Link() const;
    TfrmModule* window_;
    std::unique_ptr<ReaderLink> windowLink_;   // the window's own link, used unless replaced
    QHash<const void*, QObject*> controls_;   // by name pointer: the tables' names are stable
};

} // namespace reader
