// The rules both windows follow, checked without a window: on Linux and, in
// the Windows build, under Wine.
#include "common/check.h"
#ifndef _WIN32
#include "common/closedfolder.h"
#endif
#include "common/scratchfolder.h"

#include "platform/outputerror.h"
#include "platform/outputfile.h"
#include "platform/pathtext.h"
#include "platform/quotedname.h"
#include "run/outputcheck.h"
#include "run/progressthrottle.h"
#include "windowrules/accessiblepace.h"
#include "windowrules/lengthtext.h"
#include "windowrules/progressscale.h"
#include "windowrules/savepath.h"
#include "windowrules/windowrun.h"
#include "windowrules/windowtexts.h"

#include "combination/lines.h"

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <algorithm>
#include <thread>
#include <vector>

using namespace windowrules;

namespace {

std::string stateName(LengthTextState state)
{
    switch (state) {
    case LengthTextState::Refused:
        return "refused";
    case LengthTextState::Unfinished:
        return "unfinished";
    case LengthTextState::Number:
        return "number";
    }
    return "?";
}

void lengthRules()
{
    struct Case {
        const char* text;
        int previous;
        int length;
        const char* state;
    };
    const Case cases[] = {
        {"10", 9, 10, "number"},
        {"4", 10, 8, "number"},
        {"40", 8, 32, "number"},
        {"17", 8, 17, "number"},
        {"+12", 8, 12, "number"},
        {"-5", 12, 8, "number"},
        {"08", 12, 8, "number"},
        {"032", 12, 32, "number"},
        {"99999999999", 9, 32, "number"},
        {"-99999999999", 9, 8, "number"},
        {"", 10, 10, "unfinished"},
        {"+", 11, 11, "unfinished"},
        {"-", 12, 12, "unfinished"},
        {"+-3", 13, 13, "unfinished"},
        {"ab", 14, 14, "refused"},
        {"1a", 15, 15, "refused"},
        {"1.5", 17, 17, "refused"},
        {"d\xC3\xA9lka", 18, 18, "refused"},
        {"1e3", 19, 19, "refused"},
        {"2 4", 19, 19, "refused"},
        // Pasted: blanks and a line break around the digits, digits of other scripts.
        {" 12", 16, 12, "number"},
        {"20 ", 10, 20, "number"},
        {"\t20\r\n", 10, 20, "number"},
        {"\xC2\xA0" "20\xE2\x80\xAF", 10, 20, "number"},
        {"   ", 13, 13, "unfinished"},
        {"\xD9\xA3", 19, 8, "number"},
        {"\xD9\xA3\xD9\xA2", 10, 32, "number"},
        {"\xEF\xBC\x92\xEF\xBC\x90", 10, 20, "number"},
        {"\xE0\xA5\xA8\xE0\xA5\xA6", 10, 20, "number"},
        {"\xE3\x80\x80\xEF\xBC\x93\xEF\xBC\x92", 10, 32, "number"},
        {"\xEF\xBC\x93x", 10, 10, "refused"},
        {"\xF0\x9F\x98\x80", 10, 10, "refused"},
    };
    for (const Case& c : cases) {
        CHECK_EQ(lengthFromText(c.text, c.previous), c.length);
        CHECK_EQ(stateName(lengthTextState(c.text)), std::string(c.state));
    }

    CHECK_EQ(lengthTextAsTyped("\xEF\xBC\x93\xEF\xBC\x92 ").value_or("<refused>"), std::string("32"));
    CHECK_EQ(lengthTextAsTyped(" -\xD9\xA5").value_or("<refused>"), std::string("-5"));
    CHECK_EQ(lengthTextAsTyped("1e3").value_or("<refused>"), std::string("<refused>"));

    for (const char32_t allowed : {U'0', U'5', U'9', U'+', U'-'})
        CHECK(isTypedCharacterAllowed(allowed));
    for (const char32_t refused : {U'a', U' ', U'.', U',', U'/', U':', U'\u011B', U'\uFF11', U'\u0663'})
        CHECK(!isTypedCharacterAllowed(refused));

    const int steps[][3] = {{10, 1, 11}, {10, -1, 9}, {32, 1, 32}, {8, -1, 8}, {31, 5, 32}, {9, -5, 8},
                            {20, INT_MAX, 32}, {20, INT_MIN, 8}};
    for (const auto& step : steps)
        CHECK_EQ(steppedLength(step[0], step[1]), step[2]);
    CHECK_EQ(lengthText(8), std::string("8"));
    CHECK_EQ(lengthText(32), std::string("32"));
}

std::string shownPath(const std::optional<std::filesystem::path>& path)
{
    return path ? platform::utf8Path(*path) : std::string("<nothing>");
}

// A folder of its own below the system's temporary folder, removed at the end.
std::string reference(int length)
{
    std::string bytes;
    for (std::int64_t i = 0; i < combination::combinationCount(length); ++i)
        bytes += combination::buildLine(i, length);
    return bytes;
}

void savePaths()
{
    const TemporaryFolder temporary;
    const std::filesystem::path& folder = temporary.path;
    std::ofstream(folder / "plain").put('x');
    std::ofstream(folder / "a.file").put('x');
    const auto in = [&](const std::string& name) { return platform::utf8Path(folder / platform::pathFromUtf8(name)); };
    const auto completed = [&](const std::string& name) { return shownPath(completeSavePath(folder / platform::pathFromUtf8(name))); };

    CHECK_EQ(completed("out"), in("out.txt"));
    CHECK_EQ(completed("v\xC3\xBDstup"), in("v\xC3\xBDstup.txt"));
    CHECK_EQ(completed("plain"), in("plain"));
#ifndef _WIN32
    // A link whose target is missing is a file of that name: nothing is added to it.
    std::filesystem::create_symlink(folder / "missing" / "target", folder / "link");
    CHECK_EQ(completed("link"), in("link"));
#endif
    CHECK_EQ(completed("out.csv"), in("out.csv"));
    CHECK_EQ(completed("out.txt"), in("out.txt"));
    CHECK_EQ(completed(".profile"), in(".profile"));
    CHECK_EQ(completed("out."), in("out..txt"));
    CHECK_EQ(completed("missing/out"), std::string("<nothing>"));
    CHECK_EQ(completed("a.file/out"), std::string("<nothing>"));
    CHECK_EQ(shownPath(completeSavePath(std::filesystem::path())), std::string("<nothing>"));
    // A missing folder is said, and named; a regular file where the folder should be is one too.
    CHECK_EQ(shownPath(missingFolder(folder / "missing" / "out")), in("missing"));
    CHECK_EQ(shownPath(missingFolder(folder / "a.file" / "out")), in("a.file"));
    CHECK_EQ(shownPath(missingFolder(folder / "out")), std::string("<nothing>"));
    CHECK_EQ(missingFolderText("/tmp/no such"),
             "Slo\xC5\xBEka " + platform::quotedName("/tmp/no such") + " neexistuje. Zvolte jinou.");

    // A later dialog offers the previous file without its extension, so that
    // a name typed over it is not joined to the kept ".txt"; the offer kept is that file.
    const struct {
        const char* previous;
        const char* offered;
    } offers[] = {{"a1.txt", "a1"}, {"data.csv", "data"}, {"plain", "plain"}, {"v\xC3\xBDstup.txt", "v\xC3\xBDstup"},
                  {"run.v2.txt", nullptr}, {".profile", ".profile"}};
    for (const auto& offer : offers) {
        const std::filesystem::path previous = folder / platform::pathFromUtf8(offer.previous);
        const SaveOffer made = saveOffer(previous);
        CHECK_EQ(platform::utf8Path(made.folder), platform::utf8Path(folder));
        CHECK_EQ(made.name ? platform::utf8Path(*made.name) : std::string("<nothing>"),
                 std::string(offer.offered ? offer.offered : "<nothing>"));
        if (made.name)
            CHECK_EQ(shownPath(completeSavePath(folder / *made.name, previous)), in(offer.previous));
    }
    // A name typed over the offer is completed as any other.
    CHECK_EQ(shownPath(completeSavePath(folder / "b2", folder / "a1.txt")), in("b2.txt"));
    CHECK_EQ(shownPath(completeSavePath(folder / "b2.txt", folder / "a1.txt")), in("b2.txt"));
    CHECK_EQ(shownPath(completeSavePath(folder / "out", std::filesystem::path())), in("out.txt"));

    // A name without a folder is taken in the current one.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    CHECK_EQ(shownPath(completeSavePath("here")), in("here.txt"));
    std::filesystem::current_path(before);
}

void progressBar()
{
    const std::int64_t cases[][2] = {{256, 0},        {1073741824, 0}, {2147483647, 0},
                                     {2147483648, 1}, {4294967295, 1}, {4294967296, 2}};
    for (const auto& c : cases)
        CHECK_EQ(progressShift(c[0]), int(c[1]));
    // The scaled position never passes the scaled maximum.
    const int shift = progressShift(4294967296);
    CHECK((std::int64_t{4294967296} >> shift) <= INT_MAX);
}

void progressThrottle()
{
    using namespace std::chrono_literals;
    run::ProgressThrottle throttle(30ms);
    const auto start = run::ProgressThrottle::Clock::time_point{} + 1h;
    const std::int64_t total = 1 << 20;
    CHECK(throttle.shouldShow(0, total, start));
    CHECK(!throttle.shouldShow(1000, total, start + 10ms));
    CHECK(!throttle.shouldShow(2000, total, start + 29ms));
    CHECK(throttle.shouldShow(3000, total, start + 30ms));
    CHECK(!throttle.shouldShow(4000, total, start + 45ms));
    // The final report always shows, however soon it comes.
    CHECK(throttle.shouldShow(total, total, start + 46ms));
    // A new run shows its first report at once.
    CHECK(!throttle.shouldShow(0, total, start + 47ms));
    throttle.restart();
    CHECK(throttle.shouldShow(5000, total, start + 47ms));
    CHECK(!throttle.shouldShow(6000, total, start + 48ms));
}

// A screen reader hears of a run at the first and the last report, and
// between them of a new whole percent at most once an interval.
void accessiblePace()
{
    using namespace std::chrono_literals;
    AccessiblePace pace(250ms);
    const auto start = AccessiblePace::Clock::time_point{} + 1h;
    const std::int64_t total = 1000000;
    struct Step {
        std::int64_t index;
        std::chrono::milliseconds at;
        bool told;
    };
    const Step steps[] = {
        {0, 0ms, true},          // the first report
        {5000, 100ms, false},    // the same whole percent
        {20000, 200ms, false},   // a new percent, too soon
        {30000, 260ms, true},    // a new percent, late enough
        {39000, 600ms, false},   // still 3 %
        {40000, 601ms, true},
        {990000, 700ms, false},
        {total, 701ms, true},    // the last report, however soon
    };
    for (const Step& step : steps)
        CHECK_EQ(pace.shouldTell(step.index, total, start + step.at), step.told);
    // The next run (another total, or from its beginning again) is told at once.
    CHECK(pace.shouldTell(0, 2 * total, start + 702ms));
    CHECK(!pace.shouldTell(1000, 2 * total, start + 703ms));
    CHECK(pace.shouldTell(0, 2 * total, start + 704ms));
    // n = 32: the percent of 4294967295 lines needs 64 bits.
    const std::int64_t longest = std::int64_t(1) << 32;
    CHECK(pace.shouldTell(0, longest, start + 1s));
    CHECK(pace.shouldTell(longest / 2, longest, start + 2s));
    CHECK(!pace.shouldTell(longest / 2 + 1000, longest, start + 3s));
}

void windowTexts()
{
    run::RunResult result;
    result.status = run::RunResult::Status::Interrupted;
    result.target.path = "/tmp/a b.txt";
    result.length = 22;
    result.lines = 5;
    result.count = 4194304;
    // The name as the platform's shell reads it: '…' on POSIX, "…" for cmd.exe.
    const std::string name = platform::quotedName("/tmp/a b.txt");
    CHECK_EQ(stoppedText(result),
             std::string("Generov\xC3\xA1n\xC3\xAD zastaveno. Soubor ") + name + " nen\xC3\xAD \xC3\xBApln\xC3\xBD "
                 "(\xC5\x99\xC3\xA1" "dk\xC5\xAF: 5 z 4194304).\n"
                 "Dokon\xC4\x8D\xC3\xADte ho p\xC5\x99\xC3\xADkazem: kombinace-cli --resume 22 " + name);
    CHECK_EQ(interruptionReport(result),
             std::string("kombinace: P\xC5\x99" "eru\xC5\xA1" "eno. Soubor ") + name + " nen\xC3\xAD \xC3\xBApln\xC3\xBD "
                 "(\xC5\x99\xC3\xA1" "dk\xC5\xAF: 5 z 4194304).\n"
                 "kombinace: Dokon\xC4\x8D\xC3\xADte ho p\xC5\x99\xC3\xADkazem: kombinace-cli --resume 22 " + name + "\n");
    // A name that begins with - is not read as an option.
    result.target.path = "-x.txt";
    CHECK(stoppedText(result).ends_with("kombinace-cli --resume 22 -- -x.txt"));

    const platform::OutputError denied(platform::OutputError::Kind::AccessDenied, "/tmp/x.txt",
                                          "Permission denied");
    CHECK_EQ(errorReportText(denied).message, std::string("Access denied."));
    CHECK_EQ(errorReportText(denied).details, std::string("/tmp/x.txt\nPermission denied"));
    // A reason that only says the headline again is not shown twice.
    const platform::OutputError deniedTwice(platform::OutputError::Kind::AccessDenied, "/tmp/x.txt",
                                            "Access denied.");
    CHECK_EQ(errorReportText(deniedTwice).details, std::string("/tmp/x.txt"));
    CHECK_EQ(errorReportText(std::runtime_error("Hotovo.")).message, std::string("Hotovo."));
    CHECK_EQ(errorReportText(std::runtime_error("")).message, std::string("."));
    CHECK_EQ(errorReportText(std::runtime_error("x")).details, std::string());
}

// A window without a window: it answers the run's questions from its fields
// and records what the run showed.
struct FakeWindow : WindowRun::Window {
    std::optional<std::filesystem::path> target;
    int length = 10;
    bool goOnAfterError = true;
    bool stopWhenAsked = false;
    std::function<void()> onProgress;
    // While the end box is open, and while the window shows the wait for the disk.
    std::function<void()> onInformation;
    std::function<void()> onSyncing;

    int targetsAsked = 0;
    int questions = 0;
    std::vector<bool> startEnabled;
    std::vector<std::string> informations;
    std::vector<std::string> inPlaceQuestions;
    std::vector<std::string> tryAgainQuestions;
    bool writeInPlaceWhenAsked = false;
    // The commands that the box after a stop offers to copy.
    std::vector<std::string> commands;
    std::vector<ErrorReportText> errors;
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> reserving;
    // The waits for the disk, and how many progress reports had come before each.
    std::vector<std::pair<std::int64_t, std::int64_t>> syncing;
    std::vector<std::size_t> progressBeforeSyncing;
    int attentionAsked = 0;
    int runsEnded = 0;
    // The progress reports that had come when the reservation's last step was shown.
    std::size_t progressBeforeReserved = 0;
    std::optional<int> exitCode;

    std::optional<run::OutputTarget> askOutputTarget() override
    {
        ++targetsAsked;
        if (!target)
            return std::nullopt;
        return run::OutputTarget{*target};
    }
    int readLength() override { return length; }
    void setStartEnabled(bool enabled) override { startEnabled.push_back(enabled); }
    void reportProgress(std::int64_t index, std::int64_t total) override
    {
        progress.emplace_back(index, total);
        if (onProgress)
            onProgress();
    }
    void showInformation(const std::string& text) override
    {
        informations.push_back(text);
        if (onInformation)
            onInformation();
    }
    void showStopped(const std::string& text, const std::string& command) override
    {
        informations.push_back(text);
        commands.push_back(command);
    }
    void reportReserving(std::uint64_t done, std::uint64_t total) override
    {
        reserving.emplace_back(done, total);
        if (done == total)
            progressBeforeReserved = progress.size();
    }
    bool showErrorReport(const ErrorReportText& text) override
    {
        errors.push_back(text);
        return goOnAfterError;
    }
    bool askToStopTheRun() override
    {
        ++questions;
        return stopWhenAsked;
    }
    bool askToTryReplacingAgain(const std::string& question) override
    {
        tryAgainQuestions.push_back(question);
        return false;
    }
    bool askToWriteInPlace(const std::string& question) override
    {
        inPlaceQuestions.push_back(question);
        return writeInPlaceWhenAsked;
    }
    void finishProgram(int code) override { exitCode = code; }
    void reportSyncing(std::int64_t index, std::int64_t total) override
    {
        syncing.emplace_back(index, total);
        progressBeforeSyncing.push_back(progress.size());
        if (onSyncing)
            onSyncing();
    }
    void askForAttention() override { ++attentionAsked; }
    void runEnded() override { ++runsEnded; }
};

std::string endsWith(const std::string& text, std::size_t count)
{
    return text.size() < count ? text : text.substr(text.size() - count);
}

// A whole run; a second click while it runs is not a second run.
void aWholeRunFromTheWindow()
{
    const TemporaryFolder folder;
    FakeWindow window;
    WindowRun run(window);
    window.target = folder.path / "out.txt";
    window.onProgress = [&] { run.start(); };
    CHECK(run.closeRequested());
    run.start();
    CHECK(contents(folder.path / "out.txt") == reference(10));
    CHECK_EQ(window.targetsAsked, 1);
    CHECK_EQ(window.informations, std::vector<std::string>{"Dogenerov\xC3\xA1no!"});
    CHECK_EQ(window.startEnabled, std::vector<bool>({false, true}));
    CHECK_EQ(window.exitCode, std::optional<int>());
    CHECK(!run.running());
    // The wait for the disk comes with every line written and before the final report
    // (again every 100 ms while it lasts, on a busy disk).
    const std::int64_t total = combination::combinationCount(10);
    CHECK(!window.syncing.empty());
    using Report = std::pair<std::int64_t, std::int64_t>;
    CHECK_EQ(window.syncing, std::vector<Report>(window.syncing.size(), Report{total, total}));
    CHECK_EQ(window.progressBeforeSyncing,
             std::vector<std::size_t>(window.progressBeforeSyncing.size(), window.progress.size() - 1));
    CHECK_EQ(window.attentionAsked, 1);
    CHECK_EQ(window.runsEnded, 1);
}

// A file that other names (hard links) reach is replaced like any other; the
// end box says, after "Dogenerováno!", that those names keep the old content.
void aFileWithOtherNamesIsReplacedAndTheEndBoxSaysSo()
{
    const TemporaryFolder folder;
    const std::filesystem::path path = folder.path / "out.txt";
    std::ofstream(path) << "old";
    std::filesystem::create_hard_link(path, folder.path / "snapshot.txt");
    FakeWindow window;
    WindowRun run(window);
    window.target = path;
    run.start();
    CHECK(contents(path) == reference(10));
    CHECK(contents(folder.path / "snapshot.txt") == "old");
    CHECK_EQ(window.informations,
             std::vector<std::string>{"Dogenerov\xC3\xA1no!\n\n" + texts::otherNamesKeptText(path, 1)});
}

// A file that can only be written over in place (its folder takes no new
// file) is written only once the user has said so; declining changes nothing.
void writingInPlaceIsAskedFirst()
{
#ifndef _WIN32
    for (const bool writeInPlace : {false, true}) {
        const TemporaryFolder folder;
        const std::filesystem::path locked = folder.path / "locked";
        std::filesystem::create_directory(locked);
        const std::filesystem::path path = locked / "out.txt";
        std::ofstream(path) << "old contents";
        FakeWindow window;
        WindowRun run(window);
        window.target = path;
        window.writeInPlaceWhenAsked = writeInPlace;
        {
            const FolderTakingNoNewFile closed(locked);
            if (!closed.done()) {
                std::puts("tst_windowrules: skipped: no folder here can be closed to new files");
                return;
            }
            run.start();
        }
        CHECK_EQ(window.inPlaceQuestions,
                 std::vector<std::string>{inPlaceQuestionText(path, platform::InPlaceReason::FolderNotWritable)});
        CHECK(contents(path) == (writeInPlace ? reference(10) : std::string("old contents")));
        CHECK_EQ(window.informations,
                 writeInPlace ? std::vector<std::string>{"Dogenerov\xC3\xA1no!"} : std::vector<std::string>{});
        CHECK(!platform::OutputFile::inPlaceMarkOf(path));
        CHECK(window.errors.empty());
    }
#endif
}

// The window sees the first and the final report and few between: the run's
// 1049 reports at n = 20 take far less than 30 ms each. A second run starts its reports afresh.
void theWindowSeesFewProgressReports()
{
    const TemporaryFolder folder;
    FakeWindow window;
    WindowRun run(window);
    window.length = 20;
    window.target = folder.path / "n20.txt";
    run.start();
    const std::int64_t total = combination::combinationCount(20);
    CHECK_EQ(window.progress.empty() ? -1 : window.progress.front().first, std::int64_t{0});
    CHECK_EQ(window.progress.empty() ? -1 : window.progress.back().first, total);
    CHECK(window.progress.size() < std::size_t(100));
    window.progress.clear();
    window.target = folder.path / "n20-again.txt";
    run.start();
    CHECK_EQ(window.progress.empty() ? -1 : window.progress.front().first, std::int64_t{0});
}

// The space is set aside in steps the window can pump its events between,
// all before the first line: the 292 MB of n = 23 in five steps of 64 MiB.
void theSpaceIsSetAsideInSteps()
{
    const TemporaryFolder folder;
    FakeWindow window;
    WindowRun run(window);
    window.length = 23;
    window.target = folder.path / "n23.txt";
    run.start();
    const std::uint64_t size = std::uint64_t(combination::exactFileSize(23));
    CHECK_EQ(window.reserving.empty() ? std::uint64_t(1) : window.reserving.front().first, std::uint64_t(0));
    CHECK_EQ(window.reserving.empty() ? std::uint64_t(0) : window.reserving.back().first, size);
    CHECK(window.reserving.size() >= std::size_t(2) && window.reserving.size() <= std::size_t(6));
    CHECK_EQ(window.progressBeforeReserved, std::size_t(0));
    CHECK_EQ(window.progress.empty() ? std::int64_t(-1) : window.progress.front().first, std::int64_t(0));
}

// Cancelled in the dialog: nothing to look at.
void aCancelledDialogShowsNothing()
{
    FakeWindow window;
    WindowRun run(window);
    run.start();
    CHECK_EQ(window.targetsAsked, 1);
    CHECK_EQ(window.informations.size(), std::size_t(0));
    CHECK_EQ(window.errors.size(), std::size_t(0));
    CHECK_EQ(window.exitCode, std::optional<int>());
    CHECK_EQ(window.attentionAsked, 0);
}

// The error report: OK goes on with the button enabled, Cancel ends with 1.
void theErrorReportGoesOnOrEnds()
{
    const TemporaryFolder folder;
    for (const bool goOn : {true, false}) {
        FakeWindow window;
        WindowRun run(window);
        window.target = folder.path / "missing" / "out.txt";
        window.goOnAfterError = goOn;
        run.start();
        CHECK_EQ(window.errors.size(), std::size_t(1));
        CHECK_EQ(window.errors.empty() ? std::string() : window.errors.at(0).message, std::string("Access denied."));
        CHECK(!window.errors.empty() && window.errors.at(0).details.find("out.txt") != std::string::npos);
        // Refused before its first line: the window's progress is not touched.
        CHECK_EQ(window.progress.size(), std::size_t(0));
        CHECK(window.startEnabled.empty() ? false : bool(window.startEnabled.back()));
        CHECK_EQ(window.exitCode.value_or(-1), goOn ? -1 : 1);
        CHECK_EQ(window.attentionAsked, 1);
        CHECK_EQ(window.runsEnded, 1);
    }
}

// A file that another run writes (here this process, holding it open as a
// writer does) is refused at once and left as it was; so is a check of it.
void oneWriterPerFile()
{
    const TemporaryFolder folder;
    const std::filesystem::path path = folder.path / "held.txt";
    {
        std::ofstream(path, std::ios::binary) << "the other run's lines";
    }
    platform::OutputFile writer = platform::OutputFile::open(path, platform::OutputFile::Mode::Resume);
    FakeWindow window;
    WindowRun run(window);
    window.target = path;
    run.start();
    CHECK_EQ(window.errors.size(), std::size_t(1));
    CHECK_EQ(window.errors.empty() ? std::string() : window.errors.at(0).message, std::string("Access denied."));
    CHECK_EQ(window.errors.empty() ? std::string() : window.errors.at(0).details,
             platform::quotedPath(path) + "\nSoubor právě zapisuje jiný běh kombinace.");
    CHECK_EQ(contents(path), std::string("the other run's lines"));
    CHECK_EQ(window.startEnabled, std::vector<bool>({false, true}));

    std::optional<platform::OutputError::Finding> finding;
    try {
        run::checkOutput(path, combination::OutputShape::whole(10));
    } catch (const platform::OutputError& error) {
        finding = error.finding();
    }
    CHECK(finding == platform::OutputError::Finding::StillBeingWritten);
    writer.close();
    CHECK(!(run::checkOutput(path, combination::OutputShape::whole(10)).exact()));
}

// Going on: every close during the run asks again, the file is whole, then the program ends with 0.
void closingDuringARunAndGoingOn()
{
    const TemporaryFolder folder;
    FakeWindow window;
    WindowRun run(window);
    window.target = folder.path / "goes-on.txt";
    window.onProgress = [&] { CHECK(!run.closeRequested()); };
    run.start();
    CHECK(window.questions >= 2);
    CHECK_EQ(std::size_t(window.questions), window.progress.size());
    CHECK(contents(folder.path / "goes-on.txt") == reference(10));
    CHECK_EQ(window.informations.size(), std::size_t(1));
    CHECK_EQ(window.exitCode.value_or(-1), 0);
}

// Stopping at the first question, and at the second after going on at the first:
// whole lines, the box says how to complete the file, exit code 0.
void closingDuringARunAndStopping()
{
    const TemporaryFolder folder;
    for (const bool firstGoesOn : {false, true}) {
        FakeWindow window;
        WindowRun run(window);
        window.length = 20;
        const std::filesystem::path path = folder.path / (firstGoesOn ? "stopped-second.txt" : "stopped.txt");
        window.target = path;
        window.stopWhenAsked = !firstGoesOn;
        window.onProgress = [&] {
            run.closeRequested();
            // The throttle lets the next report through: the second close comes during the run.
            if (!window.stopWhenAsked)
                std::this_thread::sleep_for(std::chrono::milliseconds(40));
            window.stopWhenAsked = true;
        };
        run.start();
        CHECK_EQ(window.questions, firstGoesOn ? 2 : 1);
        CHECK_EQ(window.attentionAsked, 1);
        const std::string written = contents(path);
        CHECK(written.size() < std::size_t(combination::exactFileSize(20)));
        CHECK_EQ(reference(20).compare(0, written.size(), written), 0);
        CHECK_EQ(endsWith(written, 2), std::string("\r\n"));
        CHECK_EQ(window.informations.size(), std::size_t(1));
        const std::string text = window.informations.empty() ? std::string() : window.informations.at(0);
        CHECK_EQ(text.rfind("Generov\xC3\xA1n\xC3\xAD zastaveno. Soubor ", 0), std::size_t(0));
        const std::string command = "kombinace-cli --resume 20 " + platform::quotedPath(path);
        CHECK_EQ(window.commands, std::vector<std::string>{command});
        CHECK(text.ends_with(command));
        CHECK_EQ(window.exitCode.value_or(-1), 0);
    }
}

// A close once the run has ended, its box still open, asks nothing about a
// running run: the program ends when the box is closed. "Zastavit" answered
// while the disk takes the last data leaves a file that is either complete or
// stopped on a whole line, and the program ends either way.
void closingOnceTheRunHasEndedOrWhileTheDiskTakesTheRest()
{
    const TemporaryFolder folder;
    {
        FakeWindow window;
        WindowRun run(window);
        window.target = folder.path / "ended.txt";
        window.onInformation = [&] { CHECK(!run.closeRequested()); };
        run.start();
        CHECK_EQ(window.questions, 0);
        CHECK(contents(folder.path / "ended.txt") == reference(10));
        CHECK_EQ(window.informations, std::vector<std::string>{"Dogenerov\xC3\xA1no!"});
        CHECK_EQ(window.exitCode.value_or(-1), 0);
    }
    {
        FakeWindow window;
        WindowRun run(window);
        const std::filesystem::path path = folder.path / "syncing.txt";
        window.target = path;
        window.stopWhenAsked = true;
        window.onSyncing = [&] {
            if (window.questions == 0)
                CHECK(!run.closeRequested());
        };
        run.start();
        CHECK_EQ(window.questions, 1);
        const std::string written = contents(path);
        CHECK_EQ(reference(10).compare(0, written.size(), written), 0);
        CHECK_EQ(window.informations.size(), std::size_t(1));
        CHECK_EQ(window.exitCode.value_or(-1), 0);
    }
}

// The end of the session: whole lines and 128 + SIGTERM, without a question,
// also when the desktop then closes the window (a session manager's end does,
// through the toolkit's quit) while the run stops.
void theEndOfTheSessionDuringARun()
{
    const TemporaryFolder folder;
    FakeWindow window;
    WindowRun run(window);
    window.length = 20;
    window.target = folder.path / "session.txt";
    window.onProgress = [&] {
        run.sessionEnds();
        CHECK(!run.closeRequested());
    };
    run.start();
    const std::string written = contents(folder.path / "session.txt");
    CHECK(written.size() < std::size_t(combination::exactFileSize(20)));
    CHECK_EQ(endsWith(written, 2), std::string("\r\n"));
    CHECK_EQ(window.questions, 0);
    CHECK_EQ(window.informations.size(), std::size_t(0));
    CHECK_EQ(window.exitCode.value_or(-1), 128 + SIGTERM);
}

} // namespace

int main()
{
    lengthRules();
    savePaths();
    progressBar();
    progressThrottle();
    accessiblePace();
    windowTexts();
    aWholeRunFromTheWindow();
    aFileWithOtherNamesIsReplacedAndTheEndBoxSaysSo();
    writingInPlaceIsAskedFirst();
    theWindowSeesFewProgressReports();
    theSpaceIsSetAsideInSteps();
    aCancelledDialogShowsNothing();
    theErrorReportGoesOnOrEnds();
    closingDuringARunAndGoingOn();
    closingDuringARunAndStopping();
    closingOnceTheRunHasEndedOrWhileTheDiskTakesTheRest();
    theEndOfTheSessionDuringARun();
    oneWriterPerFile();
    return check::result("tst_windowrules");
}
