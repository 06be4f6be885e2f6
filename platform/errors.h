#pragma once
// The program's error type and the text an error is shown with. Showing it
// (RunGuarded, the error display) is platform/error_display.h.
#include <QString>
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
