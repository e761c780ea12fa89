#pragma once

// Leaves a line on standard error when the program ends through an exception
// that nothing caught, with its code and address (or the C++ exception's
// text), so that a window that vanished leaves a trace.
void reportUnhandledExceptions();
