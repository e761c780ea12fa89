#pragma once

#include <functional>
#include <string>

// Qt ends the process at once when the connection to the display breaks (the
// X server or the Wayland compositor is gone), saying so in a warning first.
// From then on that warning is followed by `report()` (which ends a run's file
// on a whole line), run on the window's thread, on standard error, when it says
// anything, and the program ends as after SIGHUP (129): interrupted, with the
// command that completes the file, rather than with status 1 and a torn file
// that nobody is told about.
void reportWhenTheDisplayIsLost(std::function<std::string()> report);
