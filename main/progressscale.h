#pragma once

#include <QtGlobal>

// A progress bar holds int values; counts of 2^31 and more are shifted down
// by the same power of two for its maximum and position.
int progressShift(qint64 total);
