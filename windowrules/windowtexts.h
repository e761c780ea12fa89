#pragma once

#include "run/generationrun.h"

#include <exception>
#include <filesystem>
#include <string>

namespace windowrules {

// The texts both windows show beyond the run's own (UTF-8).

inline constexpr const char* kWindowTitle = "Generátor kombinací";
inline constexpr const char* kSaveDialogTitle = "Kam to mám naklopit";
inline constexpr const char* kSaveFilterName = "Textový soubory";
inline constexpr const char* kSaveFilterPattern = "*.txt";

// The progress bar's name, for a screen reader.
inline constexpr const char* kProgressBarName = "Průběh generování";
inline constexpr const char* kStopQuestion = "Generování ještě neskončilo. Zastavit ho? Soubor pak nebude úplný.";
// Said in the box of a stopped run once its command is copied: a desktop without a clipboard
// manager lets the clipboard go with the program (Linux).
inline constexpr const char* kCopiedCommandNote =
    "Příkaz je ve schránce a také na standardním chybovém výstupu; ve schránce zůstane i po skončení programu "
    "jen tam, kde ji drží správce schránky.";
// Why the end of the session or sleep waits while a run writes (the desktop shows it before a logout).
inline constexpr const char* kSessionWaitReason = "Generátor kombinací zapisuje soubor; kdyby teď skončil, soubor by nebyl úplný.";
inline constexpr const char* kStopButton = "&Zastavit";
inline constexpr const char* kGoOnButton = "Pokračovat";
// The button of the box after a stop that puts the command completing the file on the clipboard.
inline constexpr const char* kCopyCommandButton = "&Kopírovat příkaz";

// The question before a run writes an existing file over in place, and its two buttons.
std::string inPlaceQuestionText(const std::filesystem::path& file, platform::InPlaceReason why);
inline constexpr const char* kWriteInPlaceButton = "&Přepsat na místě";
inline constexpr const char* kCancelButton = "Zrušit";
// The question when another program holds the old file open at the end of a run, and its first button.
std::string openInAnotherProgramQuestionText(const std::filesystem::path& file);
inline constexpr const char* kTryAgainButton = "Zkusit &znovu";

// What the window says when the folder of a chosen name does not exist.
std::string missingFolderText(const std::filesystem::path& folder);
// What the window says of a name that is a device's, before it asks again.
std::string deviceNameText(const std::filesystem::path& name);

// What the information box says after the user stopped a run.
std::string stoppedText(const run::RunResult& result);

// What standard error says first when the display's connection broke during a run.
inline constexpr const char* kDisplayLostReport = "kombinace: Spojení s obrazovkou se přerušilo.";

// What the window writes to standard error when a signal (or the end of the
// session) stopped a run.
std::string interruptionReport(const run::RunResult& result);
// Its last line alone: the command that completes the file.
std::string completionCommandReport(const run::RunResult& result);

// The error report: its first line, with a full stop, and what goes below it
// (the path and the system's reason, for an output error).
struct ErrorReportText {
    std::string message;
    std::string details;
};
ErrorReportText errorReportText(const std::exception& error);

} // namespace windowrules
