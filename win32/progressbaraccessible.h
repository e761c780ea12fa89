#pragma once

#include <windows.h>

// Gives the progress bar's screen-reader object its value, "45 %", where the
// standard object of the system gives none (Wine's): the bar answers
// WM_GETOBJECT with the standard object wrapped, its value added.
void giveTheBarItsValue(HWND bar);
