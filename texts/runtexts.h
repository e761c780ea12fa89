#pragma once

#include "run/generationrun.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace texts {

// "Položka %d z %d": where a run stands, as the window's label and the CLI show it.
std::string progressText(std::int64_t index, std::int64_t total);

// The progress line of a terminal: where the run stands, its percentage and,
// once it is known, the speed in MB/s (10^6 bytes) and the time left; then
// shorter forms of it, shortest last, for a narrow terminal.
std::vector<std::string> progressLineTexts(std::int64_t index, std::int64_t total,
                                           std::optional<double> bytesPerSecond,
                                           std::optional<std::int64_t> secondsLeft);

// How far the comparison of a resumed file's kept part has come.
std::string proofProgressText(std::uint64_t done, std::uint64_t total);

// What the progress label says while the space of a file is set aside.
std::string reservingText(std::uint64_t done, std::uint64_t total);

// What the progress label says while the run waits for the disk to hold what it wrote.
std::string syncingText();

// "Dogenerováno!", or that a resumed file was complete already.
std::string completionText(run::Completion completion);

// Which file a stopped run left incomplete and how many of its lines it holds.
std::string incompleteFileText(const run::RunResult& result);
// The same for a run that failed midway or at its end: where a name that
// another program took leaves the output, or as incompleteFileText.
std::string incompleteFileText(const run::IncompleteOutput& incomplete);

// Before the first line: the existing file is written over where it is, and why.
// Why an existing file can only be written over in place: "… protože " and this.
std::string inPlaceReasonText(platform::InPlaceReason why);
std::string writtenInPlaceText(const std::filesystem::path& file, platform::InPlaceReason why);
// A replaced file that other names (hard links) reach: they keep its old content.
std::string otherNamesKeptText(const std::filesystem::path& file, std::uint64_t otherNames);
// What a new run removed before its first line: unfinished replacements that
// the user's own earlier runs left beside the output.
std::string leftoversRemovedText(const std::vector<std::filesystem::path>& removed);
// The old content of `file`, which an earlier run had replaced and left
// under its replacement's name, removed by a resume.
// The end waits for another program that holds `file` open, for at most `wait`.
std::string openInAnotherProgramText(const std::filesystem::path& file, std::chrono::milliseconds wait);
std::string oldFilesRemovedText(const std::filesystem::path& file, const std::vector<std::filesystem::path>& removed);
// What a check says of a file that a run writing in place left unfinished.
std::string unfinishedInPlaceText();

// Before the first line: a file named as the output's replacement that the run left as it is, and why.
std::string leftAloneText(const platform::ForeignReplacement& found);

// What a failed write whose cut back to the last whole line failed too may have left.
std::string mayEndInsideALineText();

// The sentence that offers the command completing a stopped run's file, and
// what to mind where the shell may read the file's name otherwise.
std::string completionCommandText(const std::string& command, const std::filesystem::path& file);

} // namespace texts
