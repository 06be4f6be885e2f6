#pragma once
// The program's error type and the guard that plays the part of the class
// library's error display: every event handler runs inside RunGuarded, so an
// error ends that handler only, is shown to the user and the program goes on.
#include <QString>
#include <functional>
#include <stdexcept>

class DelkError : public std::runtime_error {
public:
    explicit DelkError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }
private:
    QString text_;
};

// The text shown for an error: its message, with a full stop added when the
// last character sorts after "." and is not a full-width 。！？ ending it already.
QString ErrorDisplayText(const std::exception& e);

// Shows an error as the application's error display does: a message box with
// the text, titled with the application title, stop icon, OK button.
void ShowErrorDisplay(const std::exception& e);

// Runs f; an error it raises is shown with ShowErrorDisplay and swallowed.
// Returns false when f raised.
bool RunGuarded(const std::function<void()>& f);
