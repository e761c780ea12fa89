/*
 * Turns the command line into a CliRequest or a Czech error text, and holds the help and version
 * texts. parseArguments first lets getopt_long scan everything, which only collects raw option
 * values and positional arguments. The length is then parsed, and after it the range and the split
 * size, because their meaning depends on the length and on each other. The first step that fails
 * sets the error and ends the parsing. The scan uses getopt's global variables, so two parses must
 * not run at the same time.
 */
#include "cliarguments.h"

#include "sizeargument.h"

#include "command/optionnames.h"
#include "command/version.h"
#include "combination/splitplan.h"
#include "platform/pathtext.h"
#include "platform/quotedname.h"
#include "texts/refusaltexts.h"

#include <charconv>
#include <stdexcept>
#include <getopt.h>

namespace cli {

namespace {

using namespace command;

// getopt_long's table, made from the names of the command grammar.
const option* longOptions()
{
    // Built on the first call and unchanged afterwards, so the returned pointer stays valid for
    // the rest of the program. The names are borrowed from kOptionNames, not copied.
    static const std::vector<option> table = [] {
        std::vector<option> options;
        for (const OptionName* o = kOptionNames; o->name; ++o)
            options.push_back({o->name, o->takesValue ? required_argument : no_argument, nullptr, o->code});
        // getopt_long has no length argument: it finds the end of the table by this zeroed entry,
        // and so does the loop in longOptionError.
        options.push_back({nullptr, 0, nullptr, 0});
        return options;
    }();
    return table.data();
}

std::string inQuotes(const std::string& text)
{
    return "„" + platform::quotedName(text) + "“";
}

bool parseLength(const std::string& text, int& length, std::string& error)
{
    int value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(begin, end, value);
    // from_chars stops at the first character that does not fit, so "12x" leaves result.ptr before
    // end and is refused here. A number too large for int is still read to its end, so it passes
    // on to the range check below.
    if (text.empty() || result.ptr != end || result.ec == std::errc::invalid_argument) {
        error = "Délka " + inQuotes(text) + " není číslo.";
        return false;
    }
    // On overflow from_chars leaves value at 0, so the error code is tested too and the refusal
    // does not hang on what value holds.
    if (result.ec == std::errc::result_out_of_range || value < combination::kMinLength
        || value > combination::kMaxLength) {
        error = "Délka " + text + " je mimo rozsah " + std::to_string(combination::kMinLength) + " až "
            + std::to_string(combination::kMaxLength) + ".";
        return false;
    }
    // The caller's length is written only once the text has passed both checks.
    length = value;
    return true;
}

// A line named by its index or by its combination of exactly `length` characters.
bool parseLine(const char* option, const std::string& text, int length, std::int64_t& index, std::string& error)
{
    const std::int64_t count = combination::combinationCount(length);
    if (!text.empty() && text.find_first_not_of("Il") == std::string::npos) {
        if (text.size() != std::size_t(length)) {
            error = std::string("Volba ") + option + ": kombinace " + inQuotes(text) + " nemá délku "
                + std::to_string(length) + ".";
            return false;
        }
        index = *combination::indexOfCombination(text);
        return true;
    }
    std::int64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // Digits alone count as a number even when they overflow: "99999999999999999999" does not fit
    // 64 bits, yet it gets the range message below instead of being called no number. "-1" is not
    // all digits but is read in full, so it ends in the range message as well.
    const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    if (!digits && (text.empty() || result.ptr != text.data() + text.size() || result.ec != std::errc())) {
        error = std::string("Volba ") + option + ": " + inQuotes(text)
            + " není číslo řádku ani kombinace ze znaků I a l.";
        return false;
    }
    // Indexes start at 0, so count itself is already out: with 256 combinations the last line is
    // 255.
    if (result.ec == std::errc::result_out_of_range || value < 0 || value >= count) {
        error = std::string("Volba ") + option + ": řádek " + text + " je mimo rozsah 0 až "
            + std::to_string(count - 1) + ".";
        return false;
    }
    index = value;
    return true;
}

// The arguments as the C strings that getopt_long reads.
class ArgumentVector {
public:
    // Stores the texts first and takes their addresses in a second pass. Adding a string can move
    // those before it, and a short string keeps its characters inside the object, so pointers
    // taken during the first loop could dangle.
    explicit ArgumentVector(const std::vector<std::filesystem::path>& arguments)
        : m_texts{"kombinace-cli"}
    {
        for (const std::filesystem::path& argument : arguments)
            m_texts.push_back(platform::utf8Path(argument));
        for (std::string& text : m_texts)
            m_argv.push_back(text.data());
        // The list ends with a null pointer as main's argv does; argc() leaves it out of the
        // count.
        m_argv.push_back(nullptr);
    }
    int argc() const { return int(m_argv.size() - 1); }
    char** argv() { return m_argv.data(); }

private:
    std::vector<std::string> m_texts;
    // Points into m_texts, which must therefore not change once this is filled. A copy of the
    // object would still point into the original's texts.
    std::vector<char*> m_argv;
};

// Why getopt_long refused the long option typed as `typed` (--name or
// --name=value), told from the option table itself.
std::string longOptionError(const std::string& typed)
{
    const std::size_t equals = typed.find('=');
    // Cuts off the two dashes and the value: in "--split=5" the equals sign is at 7, so 5
    // characters from position 2 give "split".
    const std::string name = typed.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    std::vector<const option*> candidates;
    for (const option* o = longOptions(); o->name; ++o) {
        const std::string full = o->name;
        // A full match wins over longer names that begin the same way, so the prefixes gathered so
        // far are dropped.
        if (full == name) {
            candidates.assign(1, o);
            break;
        }
        // getopt_long accepts a shortened name when it fits one option, so prefixes are gathered
        // here: "--s" fits both --split and --stats and is ambiguous. An empty name, as in "--=x",
        // would fit everything and is left to the unknown option message.
        if (!name.empty() && full.starts_with(name))
            candidates.push_back(o);
    }
    if (candidates.empty())
        return "Neznámá volba " + inQuotes(typed) + ".";
    if (candidates.size() > 1) {
        std::string names;
        for (const option* o : candidates)
            names += (names.empty() ? "--" : ", --") + std::string(o->name);
        return "Volba " + inQuotes(typed) + " není jednoznačná: může být " + names + ".";
    }
    // Told from what was typed: getopt_long of glibc and of mingw-w64 report
    // these two with different codes.
    const std::string full = std::string("--") + candidates.front()->name;
    // With one candidate left, the refusal is about its value: either one was given to an option
    // that takes none, or a needed one is missing.
    if (candidates.front()->has_arg == no_argument && equals != std::string::npos)
        return "Volba " + full + " nebere hodnotu, dostala " + inQuotes(typed.substr(equals + 1)) + ".";
    return "Volba " + full + " potřebuje hodnotu.";
}

// What the options said, before the length gives them a meaning.
struct GivenOptions {
    // --help or --version: nothing else matters.
    std::optional<CliRequest::Action> early;
    // The scan sets only the format and the resume flag here; the path, the range and the split
    // size are filled in later, in the request's copy.
    run::OutputTarget target{{}, true};
    // Kept as typed, because the length that decides which lines exist may come later, as in
    // "--first=5 8".
    std::optional<std::string> first;
    std::optional<std::string> last;
    std::optional<std::string> split;
    bool stats = false;
    bool check = false;
};

// The options, and the other arguments in their order: options may stand
// before and after the length whatever POSIXLY_CORRECT says, and everything
// after -- is an argument.
std::optional<GivenOptions> readOptions(ArgumentVector& arguments, std::vector<std::string>& positional,
                                        ParseResult& parsed)
{
    GivenOptions given;
    // Keeps getopt_long from printing its own messages; the reason goes to parsed.error instead.
    opterr = 0;
    // 0 starts the scan afresh, in glibc and in mingw-w64 alike.
    optind = 0;
    char** argv = arguments.argv();
    // A leading '-' returns each other argument in its place (as 1), which no
    // environment can change; then ':' reports a missing value apart from an
    // unknown option.
    for (int option; (option = getopt_long(arguments.argc(), argv, "-:hV", longOptions(), nullptr)) != -1;) {
        switch (option) {
        case 1: positional.emplace_back(optarg); break;
        // A repeated option replaces the earlier value, so "--first=1 --first=5" leaves 5. The
        // text is copied out of optarg.
        case kFirstOption: given.first = optarg; break;
        case kLastOption: given.last = optarg; break;
        case kPlainOption: given.target.format = combination::LineFormat::Plain; break;
        case kSplitOption: given.split = optarg; break;
        case kCheckOption: given.check = true; break;
        case kResumeOption: given.target.resume = true; break;
        case kStatsOption: given.stats = true; break;
        // Ends the scan at once, so nothing after it can cause an error, while a bad option before
        // it has already been refused.
        case 'h': given.early = CliRequest::Action::Help; return given;
        case 'V': given.early = CliRequest::Action::Version; return given;
        default: {
            // A long option is the argument just read; a short one is optopt.
            const std::string typed = argv[optind - 1];
            if (typed.starts_with("--"))
                parsed.error = longOptionError(typed);
            else if (option == ':')
                parsed.error = "Volba " + inQuotes(std::string{'-', char(optopt)}) + " potřebuje hodnotu.";
            else
                parsed.error = "Neznámá volba " + inQuotes(std::string{'-', char(optopt)}) + ".";
            return std::nullopt;
        }
        }
    }
    // After "--" the scan stops and the rest is taken as it stands, even with a leading dash.
    // Without "--" optind has reached argc and nothing is added.
    for (int k = optind; k < arguments.argc(); ++k)
        positional.emplace_back(argv[k]);
    return given;
}

// The length and the file, and whether the options allow them.
bool readPositional(const std::vector<std::string>& positional, const GivenOptions& given, CliRequest& request,
                    std::string& error)
{
    if (positional.empty()) {
        error = "Chybí délka kombinací.";
        return false;
    }
    if (!parseLength(positional[0], request.length, error))
        return false;
    // The three are different jobs on the file, so at most one may be given; --stats with --check
    // adds up to 2 and is refused.
    if (int(given.stats) + int(given.check) + int(given.target.resume) > 1) {
        error = "Volby --stats, --check a --resume nejdou spojit.";
        return false;
    }
    // Also the index of the first surplus argument: "--stats 8 out.txt" allows 1, so
    // positional[1], the file, is named in the error.
    const std::size_t allowed = given.stats ? 1 : 2;
    if (positional.size() > allowed) {
        error = "Přebytečný argument " + inQuotes(positional[allowed])
            + (given.stats ? ": --stats nezapisuje žádný soubor." : ": po DÉLCE následuje nejvýš SOUBOR.");
        return false;
    }
    request.target.standardOutput = positional.size() < 2 || positional[1] == "-";
    if (!request.target.standardOutput)
        request.target.path = platform::pathFromUtf8(positional[1]);
    // --check reads standard input when FILE is -.
    if ((request.target.resume && request.target.standardOutput) || (given.check && positional.size() < 2)) {
        // The check above let at most one of the two through, so the option named here is the one
        // at fault.
        error = std::string("Volba ") + (given.check ? "--check" : "--resume") + " potřebuje SOUBOR.";
        return false;
    }
    return true;
}

// --first and --last, once the length is known.
bool readRange(const GivenOptions& given, CliRequest& request, std::string& error)
{
    // Without --last the run goes to the final line, for length 8 to 255. parseLine overwrites
    // this only when it succeeds.
    std::int64_t last = combination::combinationCount(request.length) - 1;
    if (given.first && !parseLine("--first", *given.first, request.length, request.target.first, error))
        return false;
    if (given.last && !parseLine("--last", *given.last, request.length, last, error))
        return false;
    // Equal ends pass and give a run of a single line.
    if (request.target.first > last) {
        error = "Řádek --first (" + std::to_string(request.target.first) + ") je až za řádkem --last ("
            + std::to_string(last) + ").";
        return false;
    }
    // Set even when no --last was given; whether the user asked for a range is told by ranged
    // alone.
    request.target.last = last;
    request.ranged = given.first || given.last;
    return true;
}

// --split: a size, a file to split, and a plan that can be made.
bool readSplit(const GivenOptions& given, CliRequest& request, std::string& error)
{
    if (!given.split)
        return true;
    request.target.splitSize = parseSize(*given.split);
    if (!request.target.splitSize) {
        error = "Volba --split: " + inQuotes(*given.split)
            + " není velikost: bajty, nebo číslo s K, M, G, T (KiB, MiB, GiB, TiB) či KB, MB, GB, TB.";
        return false;
    }
    // The parts take their names from FILE, so standard output cannot be split. This also refuses
    // --split with --stats, which allows no FILE.
    if (request.target.standardOutput) {
        error = "Volba --split potřebuje SOUBOR.";
        return false;
    }
    try {
        // Built only to see whether the constructor throws; the plan itself is discarded. The
        // shape comes from the target, so readRange must have filled in the lines first.
        combination::SplitPlan plan(run::shapeOf(request.target, request.length), *request.target.splitSize);
    } catch (const combination::SplitPlanRefused& refused) {
        error = "Volba --split: " + texts::splitPlanRefusalText(refused);
        return false;
    }
    return true;
}

} // namespace

// The option names and the length limits are written out by hand, so a change in kOptionNames,
// kMinLength or kMaxLength has to be repeated here.
std::string usageText()
{
    return "Použití: kombinace-cli [VOLBY] DÉLKA [SOUBOR]\n"
           "Zapíše všechny řetězce ze znaků „I“ a „l“ o délce DÉLKA (8 až 32), každý\n"
           "na vlastní řádek s jeho pořadovým číslem. Bez SOUBORU, nebo když je SOUBOR\n"
           "„-“, píše na standardní výstup.\n"
           "\n"
           "      --first=ŘÁDEK     začne řádkem ŘÁDEK: jeho číslem, nebo kombinací dané\n"
           "                        délky\n"
           "      --last=ŘÁDEK      skončí řádkem ŘÁDEK, který ještě zapíše\n"
           "      --plain           zapíše jen kombinace, bez čísel, s konci řádků LF\n"
           "      --split=VELIKOST  rozdělí výstup do dílů po nejvýš VELIKOSTI bajtů,\n"
           "                        z nichž každý končí celým řádkem: ze SOUBOR.txt\n"
           "                        budou SOUBOR.001.txt, SOUBOR.002.txt, …; VELIKOST\n"
           "                        může mít příponu K, M, G, T (násobky 1024)\n"
           "                        nebo KB, MB, GB, TB (násobky 1000)\n"
           "      --resume          dokončí SOUBOR, který přerušený běh nedopsal\n"
           "      --check           ověří, že SOUBOR je přesně tento výstup; „-“ čte\n"
           "                        standardní vstup\n"
           "      --stats           vypíše jen počet kombinací a velikost souboru\n"
           "  -h, --help            vypíše tuto nápovědu\n"
           "  -V, --version         vypíše verzi programu\n"
           "\n"
           "Návratový kód:\n"
           "  0       hotovo (u --check: soubor je v pořádku)\n"
           "  1       soubor nešlo zapsat (u --check: soubor se liší nebo chybí)\n"
           "  2       chybné argumenty, soubor, který --resume nedokáže dokončit, nebo\n"
           "          výpis, který nešlo zapsat na standardní výstup\n"
#ifdef _WIN32
           "  128+N   přerušeno: 130 Ctrl+C, 149 Ctrl+Break, 129 zavření konzole\n";
#else
           "  128+N   přerušeno signálem N (130 Ctrl+C, 143 SIGTERM, 129 SIGHUP)\n";
#endif
}

std::string versionText()
{
    return std::string("kombinace-cli ") + kVersion
        + "\nCopyright (c) 2026 the kombinace authors. Licence MIT: smíte ho volně používat, měnit a šířit, "
          "bez jakékoli záruky.\n";
}

ParseResult parseArguments(const std::vector<std::filesystem::path>& arguments)
{
    ParseResult parsed;
    ArgumentVector argv(arguments);
    std::vector<std::string> positional;
    std::optional<GivenOptions> given = readOptions(argv, positional, parsed);
    if (!given)
        return parsed;
    // Help and version are answered before the positional arguments are looked at, so neither
    // needs a length.
    if (given->early) {
        parsed.request.action = *given->early;
        return parsed;
    }
    // Must come before readPositional, which tests the resume flag in this copy and adds the path
    // to it; copying later would wipe the path out.
    parsed.request.target = given->target;
    // The order matters: readRange needs the length, and readSplit needs the range and the choice
    // between file and standard output. The first failure skips the rest.
    if (!readPositional(positional, *given, parsed.request, parsed.error)
        || !readRange(*given, parsed.request, parsed.error) || !readSplit(*given, parsed.request, parsed.error))
        return parsed;
    // Resuming has no action of its own: it is Generate with target.resume set. After an error the
    // action keeps its default, Help, so a caller has to ask ok() first.
    parsed.request.action = given->stats ? CliRequest::Action::Stats
        : given->check                   ? CliRequest::Action::Check
                                         : CliRequest::Action::Generate;
    return parsed;
}

} // namespace cli
