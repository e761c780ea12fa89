#pragma once

#include <string>

// Whether an X server answers at a DISPLAY value such as ":0", "unix:1.0" or
// "host:2": a connection to its socket is accepted. Qt ends the program with
// an abort when the server named by DISPLAY is not there.
bool xServerAnswers(const std::string& display);

// Whether Qt can open a window here: a Wayland display, a chosen Qt platform,
// or an X server that answers at DISPLAY. Without any, or with a DISPLAY whose
// server is gone, Qt would abort with a message about platform plugins.
bool displayAvailable();
