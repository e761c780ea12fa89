#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace platform {

// Why the output could not be written. The message is the short text the
// user sees first; the path and the operating system's reason go below it.
class OutputError : public std::runtime_error {
public:
    enum class Kind { AccessDenied, DiskFull };

    OutputError(Kind kind, std::filesystem::path path, std::string reason, bool brokenPipe = false);

    Kind kind() const { return m_kind; }
    const std::filesystem::path& path() const { return m_path; }
    // The path as messages show it, quoted where it needs to be.
    std::string pathText() const;
    const std::string& reason() const { return m_reason; }
    // The reader of a pipe went away: the output is not wanted any more.
    bool brokenPipe() const { return m_brokenPipe; }

private:
    Kind m_kind;
    std::filesystem::path m_path;
    std::string m_reason;
    bool m_brokenPipe;
};

const char* messageFor(OutputError::Kind kind);

// The reasons for a file that another run of kombinace holds: one writing it
// refuses a second writer, and a check of it until the file is finished.
inline constexpr const char* kWrittenByAnotherRun = "Soubor právě zapisuje jiný běh kombinace.";
inline constexpr const char* kStillBeingWritten = "Soubor se právě zapisuje; ověřte ho, až běh skončí.";

} // namespace platform
