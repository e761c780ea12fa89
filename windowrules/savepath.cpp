/*
 * Turns a name confirmed in a save dialog into the absolute path to write, and the previous path
 * into the next dialog's offer. The two-argument completeSavePath derives that offer again to
 * recognise it, and otherwise falls back to the one-argument form. Nothing is stored or created,
 * but results depend on the disk and the current folder.
 */
#include "savepath.h"

#include "platform/devicename.h"

#include <system_error>

namespace windowrules {

namespace {

// "out.csv" and ".profile" have one; "out" and "out." have none.
bool hasExtension(const std::filesystem::path& name)
{
    const auto text = name.native();
    const auto dot = text.rfind('.');
    return dot != decltype(text)::npos && dot + 1 < text.size();
}

} // namespace

std::optional<std::filesystem::path> completeSavePath(const std::filesystem::path& confirmed)
{
    if (confirmed.empty())
        return std::nullopt;
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(confirmed, error);
    if (error || !path.has_filename())
        return std::nullopt;
    if (!std::filesystem::is_directory(path.parent_path(), error))
        return std::nullopt;
    // symlink_status does not follow links, so even a dangling link named "out" counts as existing
    // and keeps its name.
    if (!hasExtension(path.filename()) && !std::filesystem::exists(std::filesystem::symlink_status(path, error)))
        path += ".txt";
    return path;
}

SaveOffer saveOffer(const std::filesystem::path& previous)
{
    SaveOffer offer{previous.parent_path(), std::nullopt};
    const auto name = previous.filename().native();
    // A dot that begins the name (".profile") is part of it.
    const auto dot = name.rfind('.');
    const auto stem = dot != decltype(name)::npos && dot > 0 && dot + 1 < name.size() ? name.substr(0, dot) : name;
    // The search starts at 1 to pass over a leading dot: ".profile" is offered, "a.b" from
    // "a.b.txt" is not.
    if (!stem.empty() && stem.find('.', 1) == decltype(stem)::npos)
        offer.name = stem;
    return offer;
}

std::optional<std::filesystem::path> completeSavePath(const std::filesystem::path& confirmed,
                                                      const std::filesystem::path& previous)
{
    if (const SaveOffer offer = saveOffer(previous); offer.name && !previous.empty()) {
        // Without this match, "out" offered for "out.csv" would come back as "out.txt".
        std::error_code error;
        if (std::filesystem::absolute(confirmed, error) == offer.folder / *offer.name && !error)
            return previous;
    }
    return completeSavePath(confirmed);
}

bool namesADevice(const std::filesystem::path& confirmed)
{
    return platform::namesADevice(confirmed);
}

std::optional<std::filesystem::path> missingFolder(const std::filesystem::path& confirmed)
{
    if (confirmed.empty())
        return std::nullopt;
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(confirmed, error);
    // Nothing here does not prove that the folder exists: an empty or nameless path gives the same
    // answer.
    if (error || !path.has_filename() || std::filesystem::is_directory(path.parent_path(), error))
        return std::nullopt;
    return path.parent_path();
}

} // namespace windowrules
