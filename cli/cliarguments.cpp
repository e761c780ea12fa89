#include "cliarguments.h"

#include "combination/lines.h"
#include "combination/quotedname.h"
#include "combination/version.h"

#include <charconv>

namespace cli {

namespace {

bool parseLength(const std::string& text, int& length, std::string& error)
{
    int value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(begin, end, value);
    if (text.empty() || result.ptr != end || result.ec == std::errc::invalid_argument) {
        error = "Délka „" + text + "“ není číslo.";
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

} // namespace

std::string usageText()
{
    return "Použití:\n"
           "  kombinace-cli DÉLKA [SOUBOR]   zapíše všechny kombinace „I“ a „l“ dané délky\n"
           "                                 do SOUBORU, bez něj nebo s „-“ na standardní výstup\n"
           "  kombinace-cli --resume DÉLKA SOUBOR\n"
           "                                 dokončí SOUBOR, který přerušený běh nedopsal\n"
           "  kombinace-cli --stats DÉLKA    vypíše jen počet kombinací a přibližnou velikost\n"
           "  kombinace-cli --help           vypíše tuto nápovědu\n"
           "  kombinace-cli --version        vypíše verzi programu\n"
           "DÉLKA je celé číslo od 8 do 32.\n";
}

std::string versionText()
{
    return std::string("kombinace-cli ") + combination::kVersion
        + "\nCopyright (c) 2026 the kombinace authors. Licence MIT: smíte ho volně používat, měnit a šířit, "
          "bez jakékoli záruky.\n";
}

ParseResult parseArguments(const std::vector<std::filesystem::path>& arguments)
{
    ParseResult parsed;
    std::vector<std::string> positional;
    bool stats = false;
    bool resume = false;
    bool optionsEnded = false;
    for (const std::filesystem::path& argument : arguments) {
        const std::string text = combination::utf8Path(argument);
        if (!optionsEnded && text == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (text == "--help" || text == "-h")) {
            parsed.request.action = CliRequest::Action::Help;
            return parsed;
        } else if (!optionsEnded && text == "--version") {
            parsed.request.action = CliRequest::Action::Version;
            return parsed;
        } else if (!optionsEnded && text == "--stats") {
            stats = true;
        } else if (!optionsEnded && text == "--resume") {
            resume = true;
        } else if (!optionsEnded && text.size() > 1 && text[0] == '-' && (text[1] < '0' || text[1] > '9')) {
            parsed.error = "Neznámá volba „" + text + "“.";
            return parsed;
        } else {
            if (positional.size() == 1)
                parsed.request.file = argument;
            positional.push_back(text);
        }
    }

    if (stats && resume) {
        parsed.error = "Volby --stats a --resume nejdou spojit.";
        return parsed;
    }
    const std::size_t allowed = stats ? 1 : 2;
    if (positional.empty()) {
        parsed.error = "Chybí délka kombinací.";
        return parsed;
    }
    if (positional.size() > allowed) {
        parsed.error = "Přebytečný argument „" + positional[allowed] + "“.";
        return parsed;
    }
    if (!parseLength(positional[0], parsed.request.length, parsed.error))
        return parsed;
    if (resume && (positional.size() < 2 || positional[1] == "-")) {
        parsed.error = "Volba --resume potřebuje SOUBOR, který má dokončit.";
        return parsed;
    }

    parsed.request.action = stats ? CliRequest::Action::Stats : CliRequest::Action::Generate;
    parsed.request.standardOutput = positional.size() < 2 || positional[1] == "-";
    parsed.request.resume = resume;
    return parsed;
}

} // namespace cli
