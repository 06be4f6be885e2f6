#pragma once
// What the program sets on the application object before its window exists.
//
// The application's display name is left unset on purpose: a desktop appends
// it to every window and message-box title ("… — name"), and the titles must
// read exactly as the window and its dialogs give them.
void InitApplication();
