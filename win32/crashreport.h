#pragma once

// Says when the program ends through an exception that nothing caught, with
// its code and address (or the C++ exception's text): in a box, as a window
// has nobody reading its standard error, and as a line on standard error, so
// that a window that vanished leaves a trace.
void reportUnhandledExceptions();
