#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>

// The system's save dialog with the program's title and file type. The first
// one opens in the system's default folder with an empty name, every later one
// at the previous file.
class SaveDialog {
public:
    // The confirmed name, or nothing when the user cancelled.
    std::optional<std::filesystem::path> execute(HWND owner);

    void setFileName(const std::filesystem::path& path) { m_fileName = path; }

private:
    std::filesystem::path m_fileName;
};
