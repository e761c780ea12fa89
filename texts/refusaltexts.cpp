#include "refusaltexts.h"

#include "sizetext.h"

#include "platform/quotedname.h"

namespace texts {

using platform::OutputError;

namespace {

// The files beside the output that take some of the room and stay as they are.
std::string roomTakersText(const std::vector<OutputError::RoomTaker>& takers)
{
    if (takers.empty())
        return {};
    std::string names;
    for (const OutputError::RoomTaker& taker : takers)
        names += (names.empty() ? "" : "; ") + platform::quotedPath(taker.path) + ", " + sizeText(taker.bytes);
    if (takers.size() == 1)
        return " Místo zabírá i soubor " + names + ", který tento běh nechává, jak je.";
    return " Místo zabírají i soubory, které tento běh nechává, jak jsou: " + names + ".";
}

// Words the four findings that compare a size asked for with a size allowed. It expects one of
// those four: whatever is not matched by the ifs gets the last sentence, about the process's own
// limit.
std::string spaceText(OutputError::Finding finding, const OutputError::Space& space)
{
    using Subject = OutputError::Space::Subject;
    if (finding == OutputError::Finding::NotEnoughSpace) {
        // The subject decides what the asked size measures: all parts together, what is still to
        // be written, or the single file.
        const char* what = space.subject == Subject::Parts ? "díly budou mít "
            : space.subject == Subject::Rest               ? "zbývá zapsat "
                                                           : "soubor bude mít ";
        return std::string("Nedostatek místa: ") + what + sizeText(space.asked) + ", volných je jen " + sizeText(space.allowed) + ".";
    }
    // Here the old file stays until the new one is finished, so both need room at once; the
    // sentence therefore offers deleting the old one first.
    if (finding == OutputError::Finding::NotEnoughSpaceBesideOldFile)
        return "Nový soubor se vedle starého nevejde: bude mít " + sizeText(space.asked) + ", volných je jen "
            + sizeText(space.allowed) + ". Starý soubor zůstává celý, dokud není nový hotový; když ho nejdřív "
            "smažete, místo se najde.";
    // A limit on file size applies to each file by itself, so for a split output the largest part
    // is named, not the sum.
    const std::string subject = space.subject == Subject::LargestPart ? "Největší díl bude mít " : "Soubor bude mít ";
    if (finding == OutputError::Finding::LargerThanFileSystemTakes)
        return subject + sizeText(space.asked) + ", souborový systém ale pojme soubor nejvýše "
            + sizeText(space.allowed) + ".";
    return subject + sizeText(space.asked) + ", program ale smí zapsat soubor nejvýše " + sizeText(space.allowed)
        + " (ulimit -f).";
}

} // namespace

std::string outputErrorHeadline(OutputError::Kind kind)
{
    switch (kind) {
    case OutputError::Kind::AccessDenied:
        return "Access denied";
    case OutputError::Kind::InputOutput:
        return "I/O error";
    case OutputError::Kind::DiskFull:
        break;
    }
    return "Disk Full";
}

std::string outputErrorReason(const OutputError& error)
{
    switch (error.finding()) {
    case OutputError::Finding::SystemRefused:
        return error.systemReason();
    case OutputError::Finding::WrittenByAnotherRun:
        return "Soubor právě zapisuje jiný běh kombinace.";
    case OutputError::Finding::StillBeingWritten:
        return "Soubor se právě zapisuje; ověřte ho, až běh skončí.";
    case OutputError::Finding::HeldByAnotherProgram:
        return "Soubor má otevřený jiný program, který ho nedovolí změnit; zůstal, jak byl. Zavřete ho v tom "
               "programu a spusťte běh znovu.";
    case OutputError::Finding::NamedLikeAPart:
        return "Soubor se jmenuje jako díl výstupu, ale dílem výstupu není; zůstal, jak byl.";
    case OutputError::Finding::PartOfAnotherOutput:
        return "Soubor se jmenuje jako díl tohoto výstupu, ale je dílem jiného výstupu (jiné délky nebo podoby "
               "řádků); zůstal, jak byl. Zvolte jiný název, nebo díly toho výstupu nejdřív odstraňte.";
    case OutputError::Finding::NameTakenByAnotherFile:
        return "Jiný program mezitím starý soubor přesunul nebo pod tento název dal soubor svůj; ten nechávám, jak "
               "je, a nic nenahrazuji.";
    case OutputError::Finding::SocketAtTheName:
        return "Pod tímto názvem je soket (spojení mezi programy), ne soubor; zůstal, jak byl.";
    case OutputError::Finding::OpenInAnotherProgram:
        return "Soubor je otevřen v jiném programu, a dokud ho ten program má otevřený, nejde nahradit; zůstal, jak byl.";
    case OutputError::Finding::ChangedByAnotherProgram:
        return "Jiný program soubor během zápisu zkrátil, přesunul nebo nahradil; pod tímto názvem není celý výstup.";
    case OutputError::Finding::FileSystemTakesNoMore:
        return "Souborový systém nepřijal soubor větší než " + sizeText(error.space().allowed)
            + "; výstup rozdělte na menší díly volbou --split.";
    case OutputError::Finding::MorePartsThanOpenFiles:
        return "Výstup by měl " + std::to_string(error.space().asked) + " dílů, program ale smí mít otevřených jen "
            + std::to_string(error.space().allowed) + " souborů (ulimit -n); zvolte větší díly.";
    case OutputError::Finding::NoRoomForANewFile:
        return "Na souborovém systému už není místo pro nový soubor (žádný volný i-uzel nebo kvóta).";
    case OutputError::Finding::OverwriteCannotBeReserved:
        return "Soubor lze jen přepsat na místě a místo pro přepis nejde předem vyhradit (souborový systém "
               "kopíruje při zápisu, nebo soubor sdílí bloky s jiným souborem); soubor zůstal, jak byl. Zvolte jiný "
               "název, nebo ho nejdřív odstraňte.";
    case OutputError::Finding::DeviceName:
        return "Tento název patří zařízení, ne souboru; zvolte jiný název.";
    case OutputError::Finding::StandardInputIsTheFile:
        return "Z tohoto souboru čte standardní vstup; nic se nezapsalo. Přesměrujte standardní vstup jinam, "
               "nebo zvolte jiný soubor.";
    case OutputError::Finding::StandardErrorIsTheFile:
        return "Do tohoto souboru jde standardní chybový výstup, takže by se hlášení programu dostala mezi řádky; "
               "nic se nezapsalo. Přesměrujte chybový výstup jinam, nebo zvolte jiný soubor.";
    case OutputError::Finding::SplitIntoAStream:
        return "Tento název patří standardnímu proudu nebo zařízení, vedle kterého nejdou uložit díly (--split); "
               "nic se nezapsalo. Zvolte název souboru.";
    case OutputError::Finding::LargerThanFileSystemTakes:
    case OutputError::Finding::LargerThanProcessMayWrite:
    case OutputError::Finding::NotEnoughSpace:
    case OutputError::Finding::NotEnoughSpaceBesideOldFile:
        return spaceText(error.finding(), error.space()) + roomTakersText(error.roomTakers());
    }
    return error.systemReason();
}

// The length quoted in most of the sentences is the one the file was compared against, so the user
// can see when a wrong length was given.
std::string resumeRefusalText(const run::ResumeRefused::Facts& facts)
{
    using Reason = run::ResumeRefused::Reason;
    const std::string length = std::to_string(facts.length);
    switch (facts.reason) {
    case Reason::NotARegularFile:
        return "Dokončit lze jen obyčejný soubor.";
    case Reason::WrongBeginning:
        return "Soubor nezačíná prvním řádkem výstupu délky " + length + ".";
    case Reason::EndIsNoLine:
        return "Konec souboru není řádek výstupu délky " + length + ".";
    case Reason::LastLineMisplaced:
        return "Poslední celý řádek souboru nepatří na své místo ve výstupu délky " + length + ".";
    case Reason::ForeignTextAfterLastLine:
        return "Za posledním celým řádkem souboru je cizí text.";
    case Reason::LineDiffers:
        // A part's name is present when the differing line lies in a split output; the byte is
        // then worded as a position in that part, otherwise as one in the whole file.
        if (!facts.part.empty())
            return "Díl " + platform::quotedPath(facts.part) + ": řádek " + std::to_string(facts.line)
                + " se liší od výstupu délky " + length + " (bajt " + std::to_string(facts.byte) + " dílu).";
        return "Řádek " + std::to_string(facts.line) + " se liší od výstupu délky " + length + " (bajt "
            + std::to_string(facts.byte) + ").";
    case Reason::PartNotWhole:
        // partSize is the size the part should have, not the one found.
        return "Díl " + platform::quotedPath(facts.part) + " nemá délku, jakou má mít (" + sizeText(facts.partSize)
            + ").";
    }
    return "Soubor nejde dokončit.";
}

// Most results are fragments starting in lower case, so they read on after something the caller
// puts before them. Exact leaves the switch and gets the closing "v pořádku".
std::string checkFindingText(const run::CheckResult& result)
{
    using Finding = run::CheckResult::Finding;
    const std::string line = "řádek " + std::to_string(result.line);
    switch (result.finding) {
    case Finding::Exact:
        break;
    case Finding::LineDiffers:
        return line + " se liší (bajt " + std::to_string(result.byte) + ").";
    // Both cases mean that the file ends too early and differ in one word. The byte is worded here
    // as the size the file has, against the full size of the output.
    case Finding::LineCut:
    case Finding::LineMissing:
        return line + (result.finding == Finding::LineCut ? " je useknutý" : " chybí") + ": soubor má jen "
            + sizeText(result.byte) + " z " + sizeText(result.size) + ".";
    case Finding::TextAfterLastLine:
        return "za posledním řádkem je navíc text, od bajtu " + std::to_string(result.byte) + ".";
    }
    return "v pořádku";
}

std::string splitPlanRefusalText(const combination::SplitPlanRefused& refused)
{
    // Sizes are given in exact bytes because a part may be just one byte short of the longest
    // line, which a rounded size could hide.
    if (refused.reason() == combination::SplitPlanRefused::Reason::PartBelowOneLine)
        return "Díl " + std::to_string(refused.partSize()) + " B nepojme ani jeden řádek (nejdelší má "
            + std::to_string(refused.longestLine()) + " B).";
    // The other reason for refusal: the part size would give more than kMaxParts parts.
    return "Dílů by bylo víc než " + std::to_string(combination::SplitPlan::kMaxParts)
        + "; zvolte větší velikost dílu.";
}

} // namespace texts
