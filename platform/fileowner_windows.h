#pragma once

// Windows only: whose a file is.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace platform {

// Whether the file that `handle` holds (opened with READ_CONTROL) belongs to
// this process's user: its owner is the user, or the owner that this
// process gives the files it creates (Administrators, for an elevated run).
// A file whose owner cannot be read is counted as another's.
bool ownedByThisUser(HANDLE handle);

} // namespace platform
