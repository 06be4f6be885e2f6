#pragma once
// A dialog provider for tests: records every message box, file dialog and URL
// the program asks for, and answers from queues the test fills in advance.
// Installed for its lifetime.
#include "platform/dialogs.h"

#include <QApplication>
#include <QList>
#include <QQueue>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <QWidget>

class ScriptedDialogs : public Dialogs::Provider {
public:
    struct Box {
        QString text;
        QString caption;
        int flags = 0;
        // What the user saw behind the box: the wait cursor, and a top-level
        // window that does not take input.
        bool waitCursor = false;
        bool windowDisabled = false;
    };

    // A script installed inside another one's lifetime hands back to it.
    ScriptedDialogs() : previous_(Installed())
    {
        Installed() = this;
        Dialogs::SetProvider(this);
    }
    ~ScriptedDialogs() override
    {
        Installed() = previous_;
        Dialogs::SetProvider(previous_);
    }

    // Answers for the next message boxes (default: the box's default button,
    // Yes for Yes/No unless it names No, else OK).
    QQueue<int> answers;
    // Names returned by the next file dialogs (default: cancelled).
    QQueue<QString> fileNames;

    QList<Box> boxes;
    QStringList fileDialogTitles;
    QList<QUrl> openedUrls;

    QStringList Texts() const
    {
        QStringList t;
        for (const Box& b : boxes) t << b.text;
        return t;
    }

    int MessageBox(const QString& text, const QString& caption, int flags) override
    {
        bool disabled = false;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (!top->isEnabled()) disabled = true;
        const bool waitCursor = QApplication::overrideCursor() != nullptr;
        boxes.append({text, caption, flags, waitCursor, disabled});
        // A long task ends its guard before it shows a box: a box under the
        // wait cursor fails whichever test shows it.
        if (waitCursor)
            QTest::qFail(qPrintable(QStringLiteral("a box under the wait cursor: ") + text), __FILE__, __LINE__);
        if (!answers.isEmpty()) return answers.dequeue();
        if ((flags & 0x0F) != Dialogs::MbYesNo) return Dialogs::IdOk;
        return (flags & Dialogs::MbDefButton2) ? Dialogs::IdNo : Dialogs::IdYes;
    }
    QString SaveFileName(const QString& title, const QString&, const QString&) override
    {
        fileDialogTitles << title;
        return fileNames.isEmpty() ? QString() : fileNames.dequeue();
    }
    QString OpenFileName(const QString& title, const QString&, const QString&) override
    {
        fileDialogTitles << title;
        return fileNames.isEmpty() ? QString() : fileNames.dequeue();
    }
    bool OpenUrl(const QUrl& url) override
    {
        openedUrls << url;
        return true;
    }

private:
    static ScriptedDialogs*& Installed()
    {
        static ScriptedDialogs* installed = nullptr;
        return installed;
    }
    ScriptedDialogs* previous_;
};
