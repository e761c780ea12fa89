#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// The file a name reaches through its links (the name itself when it is none).
std::filesystem::path fileReachedBy(const std::filesystem::path& name);

// The replacement of an existing file is written beside the file that the name
// reaches through its links, as .NAME.XXXXXX.kombinace: XXXXXX is drawn at
// random for each new replacement, so that nobody can have chosen the name
// before the run creates it. Where that would be longer than the folder takes
// (`longestName`, in the system's units: bytes, or UTF-16 units on Windows),
// NAME is shortened and followed by a digest of the whole name.
std::filesystem::path replacementPath(const std::filesystem::path& name, const std::string& unique,
                                      std::size_t longestName = 255);

// A new random XXXXXX: six letters and digits.
std::string uniqueReplacementPart();

// Tests only: XXXXXX from `source` instead, so that a check can plant a file
// at the name a run will draw; nullptr draws at random again.
void drawReplacementPartsFrom(std::string (*source)());

// Whether the last name of `candidate` is one that a replacement of `name` has.
bool isReplacementName(const std::filesystem::path& name, const std::filesystem::path& candidate,
                       std::size_t longestName = 255);

// The entries beside the file that `name` reaches that are named as its
// replacements are: what an earlier run may have left unfinished. Whatever
// they are; the caller decides whether one is the run's to take.
std::vector<std::filesystem::path> replacementsBeside(const std::filesystem::path& name, std::size_t longestName = 255);

// The entries of one folder named as some file's replacement, listed once:
// what the replacements of many files there (the parts of a split set) are
// found among, each in the time of a search rather than of a listing.
class ReplacementsInFolder {
public:
    // The folder that holds the name `anyName` (the name itself is not looked at).
    explicit ReplacementsInFolder(const std::filesystem::path& anyName);
    // replacementsBeside(name, longestName), as the folder was when it was
    // listed; a file that a link puts in another folder is looked for there.
    std::vector<std::filesystem::path> beside(const std::filesystem::path& name, std::size_t longestName = 255) const;

private:
    std::filesystem::path m_folder;
    std::vector<std::filesystem::path::string_type> m_names;
};

} // namespace platform
