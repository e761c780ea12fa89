#include "cliarguments.h"

#include "combination/pathtext.h"
#include "combination/quotedname.h"
#include "combination/splitplan.h"
#include "combination/version.h"

#include <charconv>
#include <stdexcept>
#include <getopt.h>

namespace cli {

namespace {

enum Option : int {
    kFirst = 256,
    kLast,
    kPlain,
    kCheck,
    kResume,
    kStats,
    kVersion,
    kSplit,
};

const option kOptions[] = {
    {"first", required_argument, nullptr, kFirst},
    {"last", required_argument, nullptr, kLast},
    {"plain", no_argument, nullptr, kPlain},
    {"split", required_argument, nullptr, kSplit},
    {"check", no_argument, nullptr, kCheck},
    {"resume", no_argument, nullptr, kResume},
    {"stats", no_argument, nullptr, kStats},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

std::string inQuotes(const std::string& text)
{
    return "„" + combination::quotedName(text) + "“";
}

bool parseLength(const std::string& text, int& length, std::string& error)
{
    int value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(begin, end, value);
    if (text.empty() || result.ptr != end || result.ec == std::errc::invalid_argument) {
        error = "Délka " + inQuotes(text) + " není číslo.";
        return false;
    }
    if (result.ec == std::errc::result_out_of_range || value < combination::kMinLength
        || value > combination::kMaxLength) {
        error = "Délka " + text + " je mimo rozsah " + std::to_string(combination::kMinLength) + " až "
            + std::to_string(combination::kMaxLength) + ".";
        return false;
    }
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
        index = 0;
        for (const char c : text)
            index = index * 2 + (c == 'I' ? 1 : 0);
        return true;
    }
    std::int64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ptr != text.data() + text.size() || result.ec != std::errc()) {
        error = std::string("Volba ") + option + ": " + inQuotes(text)
            + " není číslo řádku ani kombinace ze znaků I a l.";
        return false;
    }
    if (value < 0 || value >= count) {
        error = std::string("Volba ") + option + ": řádek " + text + " je mimo rozsah 0 až "
            + std::to_string(count - 1) + ".";
        return false;
    }
    index = value;
    return true;
}

} // namespace

std::string usageText()
{
    return "Použití: kombinace-cli [VOLBY] DÉLKA [SOUBOR]\n"
           "Zapíše všechny kombinace znaků „I“ a „l“ dané DÉLKY (8 až 32), každou na řádek s jejím číslem,\n"
           "do SOUBORU, bez něj nebo s „-“ na standardní výstup.\n"
           "\n"
           "      --first=ŘÁDEK   začne řádkem ŘÁDEK (číslo, nebo kombinace o DÉLCE znacích)\n"
           "      --last=ŘÁDEK    skončí řádkem ŘÁDEK (včetně)\n"
           "      --plain         jen kombinace, bez čísel, řádky zakončené LF\n"
           "      --split=VELIKOST  zapíše výstup do dílů nejvýš po VELIKOSTI bajtů (s K, M, G v KiB, MiB, GiB):\n"
           "                      SOUBOR.txt → SOUBOR.001.txt, SOUBOR.002.txt, …, každý končí celým řádkem\n"
           "      --resume        dokončí SOUBOR, který přerušený běh téhož výstupu nedopsal\n"
           "      --check         ověří, že SOUBOR je přesně tento výstup\n"
           "      --stats         vypíše jen počet kombinací a velikost\n"
           "  -h, --help          vypíše tuto nápovědu\n"
           "      --version       vypíše verzi programu\n"
           "\n"
           "Návratový kód:\n"
           "  0        hotovo (u --check: soubor je v pořádku)\n"
           "  1        soubor nešlo zapsat (u --check: soubor se liší nebo chybí)\n"
           "  2        chybné argumenty, nebo soubor, který --resume nedokáže dokončit\n"
           "  128+N    přerušeno signálem N (130 Ctrl+C, 143 SIGTERM, 129 SIGHUP)\n";
}

std::string versionText()
{
    return std::string("kombinace-cli ") + combination::kVersion
        + "\nCopyright (c) 2026 the kombinace authors. Licence MIT: smíte ho volně používat, měnit a šířit, "
          "bez jakékoli záruky.\n";
}

ParseResult parseArguments(const std::vector<std::filesystem::path>& arguments)
{
    std::vector<std::string> texts{"kombinace-cli"};
    for (const std::filesystem::path& argument : arguments)
        texts.push_back(combination::utf8Path(argument));
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    ParseResult parsed;
    CliRequest& request = parsed.request;
    std::optional<std::string> firstText;
    std::optional<std::string> lastText;
    std::optional<std::string> splitText;
    bool stats = false;
    bool check = false;
    opterr = 0;
    // 0 starts the scan afresh, in glibc and in mingw-w64 alike.
    optind = 0;
    // A leading ':' reports a missing value apart from an unknown option.
    for (int option; (option = getopt_long(int(argv.size() - 1), argv.data(), ":h", kOptions, nullptr)) != -1;) {
        switch (option) {
        case kFirst: firstText = optarg; break;
        case kLast: lastText = optarg; break;
        case kPlain: request.target.format = combination::LineFormat::Plain; break;
        case kSplit: splitText = optarg; break;
        case kCheck: check = true; break;
        case kResume: request.target.resume = true; break;
        case kStats: stats = true; break;
        case 'h': request.action = CliRequest::Action::Help; return parsed;
        case kVersion: request.action = CliRequest::Action::Version; return parsed;
        case ':':
            parsed.error = "Volba " + inQuotes(argv[optind - 1]) + " potřebuje hodnotu.";
            return parsed;
        default: {
            const std::string name = optopt ? std::string{'-', char(optopt)} : std::string(argv[optind - 1]);
            parsed.error = "Neznámá volba " + inQuotes(name) + ".";
            return parsed;
        }
        }
    }

    // getopt_long has moved the options before the other arguments.
    const std::vector<std::string> positional(argv.begin() + optind, argv.end() - 1);
    if (positional.empty()) {
        parsed.error = "Chybí délka kombinací.";
        return parsed;
    }
    if (!parseLength(positional[0], request.length, parsed.error))
        return parsed;
    if (int(stats) + int(check) + int(request.target.resume) > 1) {
        parsed.error = "Volby --stats, --check a --resume nejdou spojit.";
        return parsed;
    }
    const std::size_t allowed = stats ? 1 : 2;
    if (positional.size() > allowed) {
        parsed.error = "Přebytečný argument " + inQuotes(positional[allowed])
            + (stats ? ": --stats nezapisuje žádný soubor." : ": po DÉLCE následuje nejvýš SOUBOR.");
        return parsed;
    }
    request.target.standardOutput = positional.size() < 2 || positional[1] == "-";
    if (!request.target.standardOutput)
        request.target.path = combination::pathFromUtf8(positional[1]);
    if ((request.target.resume || check) && request.target.standardOutput) {
        parsed.error = std::string("Volba ") + (check ? "--check" : "--resume") + " potřebuje SOUBOR.";
        return parsed;
    }

    std::int64_t last = combination::combinationCount(request.length) - 1;
    if (firstText && !parseLine("--first", *firstText, request.length, request.target.first, parsed.error))
        return parsed;
    if (lastText && !parseLine("--last", *lastText, request.length, last, parsed.error))
        return parsed;
    if (request.target.first > last) {
        parsed.error = "Řádek --first (" + std::to_string(request.target.first) + ") je až za řádkem --last ("
            + std::to_string(last) + ").";
        return parsed;
    }
    request.target.last = last;
    request.ranged = firstText || lastText;
    if (splitText) {
        request.target.splitSize = combination::parseSize(*splitText);
        if (!request.target.splitSize) {
            parsed.error = "Volba --split: " + inQuotes(*splitText) + " není velikost (bajty, nebo číslo s K, M, G).";
            return parsed;
        }
        if (request.target.standardOutput) {
            parsed.error = "Volba --split potřebuje SOUBOR.";
            return parsed;
        }
        try {
            combination::SplitPlan plan(combination::shapeOf(request.target, request.length), *request.target.splitSize);
        } catch (const std::invalid_argument& refused) {
            parsed.error = std::string("Volba --split: ") + refused.what();
            return parsed;
        }
    }
    request.action = stats ? CliRequest::Action::Stats
        : check            ? CliRequest::Action::Check
                           : CliRequest::Action::Generate;
    return parsed;
}

} // namespace cli
