#pragma once

#include <QString>

#include <optional>

// The path a run writes to for a name confirmed in the save dialog: ".txt" is
// added to a name without extension unless a file of that name exists, and a
// name in a folder that does not exist gives nothing, as a cancel would.
std::optional<QString> completeSavePath(const QString& confirmed);
