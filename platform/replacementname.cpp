/*
 * Builds, recognises and finds the names under which new files are written before they take an old
 * file's place. Building and recognising share one prefix function, so both must be given the same
 * length limit for a shortened name to match. A link in the given name is followed first, which
 * puts the work in the folder of the file reached. Finding lists a folder once into a sorted
 * vector, then answers for each file by a binary search and a check of the exact form.
 */
#include "replacementname.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <system_error>
#include <type_traits>

namespace platform {

namespace {

using Name = std::filesystem::path::string_type;
using Unit = Name::value_type;

constexpr std::size_t kUniqueLength = 6;
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Converts one char at a time, which suits ASCII text only, such as the suffix and the alphabet.
Name toName(const char* text)
{
    Name name;
    for (; *text != '\0'; ++text)
        name.push_back(Unit(*text));
    return name;
}

// A unit that continues a character begun before it: a UTF-8 continuation
// byte, or the low half of a UTF-16 surrogate pair.
bool continuesACharacter(Unit unit)
{
    const auto value = std::uint32_t(std::make_unsigned_t<Unit>(unit));
    return sizeof(Unit) == 1 ? (value & 0xC0) == 0x80 : value >= 0xDC00 && value <= 0xDFFF;
}

// FNV-1a of the name's units, as eight hexadecimal digits.
Name digestOf(const Name& name)
{
    std::uint32_t hash = 2166136261u;
    for (const Unit unit : name) {
        hash ^= std::uint32_t(unit);
        hash *= 16777619u;
    }
    Name digits;
    // Highest four bits first and leading zeros kept, so the digest has eight units for every
    // hash.
    for (int shift = 28; shift >= 0; shift -= 4)
        digits.push_back(Unit("0123456789abcdef"[(hash >> shift) & 0xF]));
    return digits;
}

// ".NAME." with NAME shortened where the whole replacement's name would not fit.
Name prefixFor(const Name& file, std::size_t longestName)
{
    const Name suffix = toName(".kombinace");
    // Two dots, six drawn units and the ten of the suffix make 18: with a limit of 255, a name of
    // up to 237 units stays whole.
    const std::size_t fixed = 2 + kUniqueLength + suffix.size();
    if (file.size() + fixed <= longestName)
        return Unit('.') + file + Unit('.');
    const Name digest = digestOf(file);
    // With 255 this keeps 255 - 18 - 8 - 1 = 228 units, the last 1 being for the tilde. The
    // comparison comes first because the unsigned subtraction would wrap; under a limit that
    // small, only the digest stands for the name.
    std::size_t kept = longestName > fixed + digest.size() + 1 ? longestName - fixed - digest.size() - 1 : 0;
    kept = std::min(kept, file.size());
    // A cut that falls inside a character moves back to its start, so that no half character is
    // left before the tilde.
    while (kept > 0 && kept < file.size() && continuesACharacter(file[kept]))
        --kept;
    return Unit('.') + file.substr(0, kept) + Unit('~') + digest + Unit('.');
}

bool isUniquePart(const Name& part)
{
    const Name alphabet = toName(kAlphabet);
    return part.size() == kUniqueLength
        && std::all_of(part.begin(), part.end(), [&](Unit unit) { return alphabet.find(unit) != Name::npos; });
}

// Whether `last` is ".NAME." + XXXXXX + ".kombinace" for the prefix ".NAME.".
bool hasReplacementForm(const Name& last, const Name& prefix)
{
    const Name suffix = toName(".kombinace");
    // The length is compared first, which keeps the offsets of the suffix and of the unique part
    // within the name.
    if (last.size() != prefix.size() + kUniqueLength + suffix.size() || last.compare(0, prefix.size(), prefix) != 0
        || last.compare(last.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    return isUniquePart(last.substr(prefix.size(), kUniqueLength));
}

} // namespace

// A name whose last part is no link comes back as it was spelled, and so does a link that cannot
// be resolved.
std::filesystem::path fileReachedBy(const std::filesystem::path& name)
{
    std::error_code error;
    if (std::filesystem::is_symlink(name, error)) {
        const std::filesystem::path reached = std::filesystem::weakly_canonical(name, error);
        if (!error)
            return reached;
    }
    return name;
}

std::filesystem::path replacementPath(const std::filesystem::path& name, const std::string& unique,
                                      std::size_t longestName)
{
    const std::filesystem::path file = fileReachedBy(name);
    Name replacement = prefixFor(file.filename().native(), longestName);
    replacement += toName(unique.c_str());
    replacement += toName(".kombinace");
    return file.parent_path() / std::filesystem::path(replacement);
}

namespace {
std::string (*g_drawnFrom)() = nullptr;
} // namespace

void drawReplacementPartsFrom(std::string (*source)())
{
    g_drawnFrom = source;
}

std::string uniqueReplacementPart()
{
    if (g_drawnFrom)
        return g_drawnFrom();
    // Seeded by the system's source of randomness; the name is created
    // exclusively, so what it must be is unforeseeable, not secret.
    static thread_local std::mt19937_64 generator = [] {
        std::random_device source;
        std::seed_seq seed{source(), source(), source(), source()};
        return std::mt19937_64(seed);
    }();
    // The array's size counts its closing zero, so the last letter or digit is at size - 2, here
    // 61.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
    std::string unique;
    for (std::size_t k = 0; k < kUniqueLength; ++k)
        unique.push_back(kAlphabet[pick(generator)]);
    return unique;
}

bool isReplacementName(const std::filesystem::path& name, const std::filesystem::path& candidate,
                       std::size_t longestName)
{
    return hasReplacementForm(candidate.filename().native(),
                              prefixFor(fileReachedBy(name).filename().native(), longestName));
}

namespace {

// A bare file name has an empty parent, which cannot be listed; the constructor and beside() both
// use "." for it, so their folders compare equal.
std::filesystem::path folderOf(const std::filesystem::path& file)
{
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

} // namespace

ReplacementsInFolder::ReplacementsInFolder(const std::filesystem::path& anyName)
    : m_folder(folderOf(anyName))
{
    const Name suffix = toName(".kombinace");
    std::error_code error;
    // A folder that cannot be read gives an empty list, and an error midway ends the list with
    // what was found so far.
    for (std::filesystem::directory_iterator entry(m_folder, error), end; !error && entry != end; entry.increment(error)) {
        const Name last = entry->path().filename().native();
        if (last.size() > suffix.size() + kUniqueLength + 2 && last.front() == Unit('.')
            && last.compare(last.size() - suffix.size(), suffix.size(), suffix) == 0)
            m_names.push_back(last);
    }
    std::sort(m_names.begin(), m_names.end());
}

std::vector<std::filesystem::path> ReplacementsInFolder::beside(const std::filesystem::path& name,
                                                                std::size_t longestName) const
{
    const std::filesystem::path file = fileReachedBy(name);
    // The comparison is of spellings, so another spelling of the same folder only costs a new
    // listing.
    if (folderOf(file) != m_folder)
        return ReplacementsInFolder(file).beside(name, longestName);
    const Name prefix = prefixFor(file.filename().native(), longestName);
    std::vector<std::filesystem::path> found;
    // Sorted, the names that begin with the prefix follow one another.
    for (auto last = std::lower_bound(m_names.begin(), m_names.end(), prefix);
         last != m_names.end() && last->compare(0, prefix.size(), prefix) == 0; ++last) {
        // The prefix alone is not enough: ".a." also begins ".a.b.XXXXXX.kombinace", which belongs
        // to "a.b" and fails here by its length.
        if (hasReplacementForm(*last, prefix))
            found.push_back(file.parent_path() / std::filesystem::path(*last));
    }
    return found;
}

std::vector<std::filesystem::path> replacementsBeside(const std::filesystem::path& name, std::size_t longestName)
{
    // The link is followed before the listing, so that beside() finds its own folder and need not
    // list a second one.
    return ReplacementsInFolder(fileReachedBy(name)).beside(name, longestName);
}

} // namespace platform
