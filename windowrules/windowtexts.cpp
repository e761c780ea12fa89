#include "windowtexts.h"

#include "command/resumecommand.h"
#include "platform/outputerror.h"
#include "platform/quotedname.h"
#include "texts/refusaltexts.h"
#include "texts/runtexts.h"

namespace windowrules {

std::string missingFolderText(const std::filesystem::path& folder)
{
    return "Složka " + platform::quotedPath(folder) + " neexistuje. Zvolte jinou.";
}

std::string deviceNameText(const std::filesystem::path& name)
{
    // Only the last part of the path is quoted, since that part is what names the device.
    return "Název " + platform::quotedPath(name.filename()) + " patří zařízení, ne souboru. Zvolte jiný.";
}

std::string inPlaceQuestionText(const std::filesystem::path& file, platform::InPlaceReason why)
{
    return "Soubor " + platform::quotedPath(file) + " nejde nahradit novým souborem, protože " + texts::inPlaceReasonText(why)
        + ". Lze ho jen přepsat na místě: jeho dosavadní obsah se ztratí už s prvním zapsaným řádkem, a když "
          "generování zastavíte, zůstanou v něm zapsané řádky a za nimi zbytek starého obsahu (dokončí ho "
          "kombinace-cli --resume). Přepsat ho na místě?";
}

std::string openInAnotherProgramQuestionText(const std::filesystem::path& file)
{
    return "Soubor " + platform::quotedPath(file) + " je otevřen v jiném programu, a proto ho nejde nahradit novým "
           "souborem, který je už celý zapsaný. Zavřete ho v tom programu a zkuste to znovu. Zrušit: soubor zůstane, "
           "jak je, a nový soubor vedle něj na místo dá později příkaz, který program ukáže.";
}

std::string stoppedText(const run::RunResult& result)
{
    return "Generování zastaveno. " + texts::incompleteFileText(result) + "\n"
        + texts::completionCommandText(command::resumeCommand(result), result.target.path);
}

std::string interruptionReport(const run::RunResult& result)
{
    return "kombinace: Přerušeno. " + texts::incompleteFileText(result) + "\n" + completionCommandReport(result);
}

std::string completionCommandReport(const run::RunResult& result)
{
    return "kombinace: " + texts::completionCommandText(command::resumeCommand(result), result.target.path) + "\n";
}

namespace {

// A sentence without its closing full stop and spaces, in lower case, to tell
// whether a reason only repeats the headline.
std::string comparable(std::string sentence)
{
    while (!sentence.empty() && (sentence.back() == '.' || sentence.back() == ' ' || sentence.back() == '\n'))
        sentence.pop_back();
    // Only ASCII letters change; the bytes of accented letters in UTF-8 lie outside A to Z and
    // stay as they are.
    for (char& c : sentence)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return sentence;
}

} // namespace

ErrorReportText errorReportText(const std::exception& error)
{
    const auto* outputError = dynamic_cast<const platform::OutputError*>(&error);
    ErrorReportText text{outputError ? texts::outputErrorHeadline(outputError->kind()) : error.what(), std::string()};
    if (text.message.empty() || text.message.back() != '.')
        text.message += '.';
    if (outputError) {
        text.details = outputError->pathText();
        if (const std::string reason = texts::outputErrorReason(*outputError);
            comparable(reason) != comparable(text.message))
            text.details.append("\n").append(reason);
    }
    // A write that failed midway left a file that can be completed.
    if (const auto* incomplete = dynamic_cast<const run::IncompleteOutput*>(&error)) {
        text.details.append("\n").append(texts::incompleteFileText(*incomplete));
        if (incomplete->mayEndInsideALine())
            text.details.append("\n").append(texts::mayEndInsideALineText());
        if (const std::string command = incomplete->resumable() ? command::resumeCommand(incomplete->result()) : "";
            !command.empty())
            text.details.append("\n").append(texts::completionCommandText(command, incomplete->result().target.path));
    }
    return text;
}

} // namespace windowrules
