// The rules both windows follow, checked without a window: on Linux and, in
// the Windows build, under Wine.
#include "check.h"

#include "combination/outputerror.h"
#include "combination/pathtext.h"
#include "combination/progressthrottle.h"
#include "windowrules/lengthtext.h"
#include "windowrules/progressscale.h"
#include "windowrules/savepath.h"
#include "windowrules/windowtexts.h"

#include <chrono>
#include <climits>
#include <fstream>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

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
        {" 12", 16, 16, "refused"},
        {"1.5", 17, 17, "refused"},
        {"d\xC3\xA9lka", 18, 18, "refused"},
        {"\xD9\xA3", 19, 19, "refused"},
    };
    for (const Case& c : cases) {
        CHECK_EQ(lengthFromText(c.text, c.previous), c.length);
        CHECK_EQ(stateName(lengthTextState(c.text)), std::string(c.state));
    }

    for (const char32_t allowed : {U'0', U'5', U'9', U'+', U'-'})
        CHECK_EQ(isTypedCharacterAllowed(allowed), true);
    for (const char32_t refused : {U'a', U' ', U'.', U',', U'/', U':', U'\u011B', U'\uFF11', U'\u0663'})
        CHECK_EQ(isTypedCharacterAllowed(refused), false);

    const int steps[][3] = {{10, 1, 11}, {10, -1, 9}, {32, 1, 32}, {8, -1, 8}, {31, 5, 32}, {9, -5, 8},
                            {20, INT_MAX, 32}, {20, INT_MIN, 8}};
    for (const auto& step : steps)
        CHECK_EQ(steppedLength(step[0], step[1]), step[2]);
    CHECK_EQ(lengthText(8), std::string("8"));
    CHECK_EQ(lengthText(32), std::string("32"));
}

std::string shownPath(const std::optional<std::filesystem::path>& path)
{
    return path ? combination::utf8Path(*path) : std::string("<nothing>");
}

void savePaths()
{
    std::mt19937_64 random(std::random_device{}());
    const std::filesystem::path folder
        = std::filesystem::temp_directory_path() / ("windowrules-" + std::to_string(random()));
    std::filesystem::create_directory(folder);
    std::ofstream(folder / "plain").put('x');
    std::ofstream(folder / "a.file").put('x');
    const auto in = [&](const std::string& name) { return combination::utf8Path(folder / combination::pathFromUtf8(name)); };
    const auto completed = [&](const std::string& name) { return shownPath(completeSavePath(folder / combination::pathFromUtf8(name))); };

    CHECK_EQ(completed("out"), in("out.txt"));
    CHECK_EQ(completed("v\xC3\xBDstup"), in("v\xC3\xBDstup.txt"));
    CHECK_EQ(completed("plain"), in("plain"));
    CHECK_EQ(completed("out.csv"), in("out.csv"));
    CHECK_EQ(completed("out.txt"), in("out.txt"));
    CHECK_EQ(completed(".profile"), in(".profile"));
    CHECK_EQ(completed("out."), in("out..txt"));
    CHECK_EQ(completed("missing/out"), std::string("<nothing>"));
    CHECK_EQ(completed("a.file/out"), std::string("<nothing>"));
    CHECK_EQ(shownPath(completeSavePath(std::filesystem::path())), std::string("<nothing>"));

    // A name without a folder is taken in the current one.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    CHECK_EQ(shownPath(completeSavePath("here")), in("here.txt"));
    std::filesystem::current_path(before);

    std::filesystem::remove_all(folder);
}

void progressBar()
{
    const std::int64_t cases[][2] = {{256, 0},        {1073741824, 0}, {2147483647, 0},
                                     {2147483648, 1}, {4294967295, 1}, {4294967296, 2}};
    for (const auto& c : cases)
        CHECK_EQ(progressShift(c[0]), int(c[1]));
    // The scaled position never passes the scaled maximum.
    const int shift = progressShift(4294967296);
    CHECK_EQ((std::int64_t{4294967296} >> shift) <= INT_MAX, true);
}

void progressThrottle()
{
    using namespace std::chrono_literals;
    combination::ProgressThrottle throttle(30ms);
    const auto start = combination::ProgressThrottle::Clock::time_point{} + 1h;
    const std::int64_t total = 1 << 20;
    CHECK_EQ(throttle.shouldShow(0, total, start), true);
    CHECK_EQ(throttle.shouldShow(1000, total, start + 10ms), false);
    CHECK_EQ(throttle.shouldShow(2000, total, start + 29ms), false);
    CHECK_EQ(throttle.shouldShow(3000, total, start + 30ms), true);
    CHECK_EQ(throttle.shouldShow(4000, total, start + 45ms), false);
    // The final report always shows, however soon it comes.
    CHECK_EQ(throttle.shouldShow(total, total, start + 46ms), true);
    // A new run shows its first report at once.
    CHECK_EQ(throttle.shouldShow(0, total, start + 47ms), false);
    throttle.restart();
    CHECK_EQ(throttle.shouldShow(5000, total, start + 47ms), true);
    CHECK_EQ(throttle.shouldShow(6000, total, start + 48ms), false);
}

void windowTexts()
{
    combination::RunResult result;
    result.status = combination::RunResult::Status::Interrupted;
    result.target.path = "/tmp/a b.txt";
    result.length = 22;
    result.lines = 5;
    result.count = 4194304;
    CHECK_EQ(stoppedText(result),
             std::string("Generov\xC3\xA1n\xC3\xAD zastaveno. Soubor '/tmp/a b.txt' nen\xC3\xAD \xC3\xBApln\xC3\xBD "
                         "(\xC5\x99\xC3\xA1" "dk\xC5\xAF: 5 z 4194304).\n"
                         "Dokon\xC4\x8D\xC3\xADte ho p\xC5\x99\xC3\xADkazem: kombinace-cli --resume 22 '/tmp/a b.txt'"));
    CHECK_EQ(interruptionReport(result),
             std::string("kombinace: P\xC5\x99" "eru\xC5\xA1" "eno. Soubor '/tmp/a b.txt' nen\xC3\xAD \xC3\xBApln\xC3\xBD "
                         "(\xC5\x99\xC3\xA1" "dk\xC5\xAF: 5 z 4194304).\n"
                         "kombinace: Dokon\xC4\x8D\xC3\xADte ho p\xC5\x99\xC3\xADkazem: kombinace-cli --resume 22 "
                         "'/tmp/a b.txt'\n"));

    const combination::OutputError denied(combination::OutputError::Kind::AccessDenied, "/tmp/x.txt",
                                          "Permission denied");
    CHECK_EQ(errorReportText(denied).message, std::string("Access denied."));
    CHECK_EQ(errorReportText(denied).details, std::string("/tmp/x.txt\nPermission denied"));
    CHECK_EQ(errorReportText(std::runtime_error("Hotovo.")).message, std::string("Hotovo."));
    CHECK_EQ(errorReportText(std::runtime_error("")).message, std::string("."));
    CHECK_EQ(errorReportText(std::runtime_error("x")).details, std::string());
}

} // namespace

int main()
{
    lengthRules();
    savePaths();
    progressBar();
    progressThrottle();
    windowTexts();
    return check::result("tst_windowrules");
}
