#pragma once
// The guard that plays the part of the class library's error display: every
// event handler runs inside RunGuarded, so an error ends that handler only,
// is shown to the user and the program goes on. Widget side: it shows a box.
#include "platform/errors.h"

#include <functional>

// Shows an error as the application's error display does: a message box with
// the text, titled with the application title, stop icon, OK button.
void ShowErrorDisplay(const std::exception& e);

// Runs f; an error it raises is shown with ShowErrorDisplay and swallowed.
// Returns false when f raised.
bool RunGuarded(const std::function<void()>& f);
