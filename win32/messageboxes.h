#pragma once

#include <windows.h>

#include <string>

// The boxes the window shows, titled with the executable's name (no folder,
// no extension) as the toolkit's application title would be.
std::wstring applicationTitle();

// The information box: no icon, one OK button that Escape and the close button also press.
void showInformationBox(HWND owner, const std::string& text);

// The box after a stopped run: beside OK, a button that puts the command on
// the clipboard and leaves the box open.
void showStoppedBox(HWND owner, const std::string& text, const std::string& command);

// The error report: the error icon, OK to go on (true) and Cancel to end the program.
bool showErrorReport(HWND owner, const std::string& message, const std::string& details);

// Closing during a run: true when the user chose to stop it; going on is the default.
bool askToStopTheRun(HWND owner);

// Before a run writes an existing file over in place: true when the user chose
// to; cancelling, which changes nothing, is the default.
bool askToWriteInPlace(HWND owner, const std::string& question);
// At the end, another program holds the old file open: true to try again.
bool askToTryReplacingAgain(HWND owner, const std::string& question);
