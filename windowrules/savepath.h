#pragma once

#include <filesystem>
#include <optional>

namespace windowrules {

// The path a run writes to for a name confirmed in the save dialog: the name
// made absolute, ".txt" added to a name without extension unless a file of
// that name exists; a name in a folder that does not exist gives nothing, as
// a cancel would.
std::optional<std::filesystem::path> completeSavePath(const std::filesystem::path& confirmed);

// What a later save dialog offers for the file the previous run wrote: its
// folder, and its name without the extension, which every dialog replaces
// whole when a name is typed over it (GTK's chooser and the desktop portal's
// select a name only up to its last dot, so that "b.txt" typed over an
// offered "a.txt" gave "b.txt.txt"). A name with a dot before its extension
// as well is not offered: only its folder is.
struct SaveOffer {
    std::filesystem::path folder;
    std::optional<std::filesystem::path> name;
};
SaveOffer saveOffer(const std::filesystem::path& previous);

// completeSavePath, where the dialog offered `offer` for the file `previous`:
// the offered name confirmed as it stood is that file again.
std::optional<std::filesystem::path> completeSavePath(const std::filesystem::path& confirmed,
                                                      const std::filesystem::path& previous);

// The folder of a confirmed name when that folder does not exist: the window
// says so and asks again, as the platform's own dialog does on Windows.
std::optional<std::filesystem::path> missingFolder(const std::filesystem::path& confirmed);

// Whether a confirmed name is a device's, not a file's (on Windows: NUL,
// COM1, aux.txt, …): the window says so and asks again.
bool namesADevice(const std::filesystem::path& confirmed);

} // namespace windowrules
