#include "runtexts.h"

#include "platform/quotedname.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace texts {

namespace {

// Whole percent of done in total; 100 once done (or for nothing to do).
std::string percentText(std::uint64_t done, std::uint64_t total)
{
    // The test for a total of 0 comes first and prevents a division by zero. The division rounds
    // down, so 199 of 200 gives 99 % and 100 % appears only at the end. The product fits 64 bits
    // while done is below about 1.8e17.
    return std::to_string(total == 0 || done >= total ? 100 : done * 100 / total) + " %";
}

// "N z M": the lines the output holds of those of its range.
std::string linesOfCount(const run::RunResult& result)
{
    return std::to_string(result.lines) + " z " + std::to_string(result.count);
}

} // namespace

std::string progressText(std::int64_t index, std::int64_t total)
{
    return "Položka " + std::to_string(index) + " z " + std::to_string(total);
}

// Returns the same progress in several wordings, from the fullest to the bare percentage, which is
// always the last. With speed and time left there are five, with speed alone three, with time left
// alone four, with neither two.
std::vector<std::string> progressLineTexts(std::int64_t index, std::int64_t total,
                                           std::optional<double> bytesPerSecond,
                                           std::optional<std::int64_t> secondsLeft)
{
    // Negative values are raised to 0 before the cast; an index of -1 would otherwise become a
    // huge unsigned number and show as 100 %.
    const std::string percent = percentText(std::uint64_t(std::max<std::int64_t>(index, 0)),
                                            std::uint64_t(std::max<std::int64_t>(total, 0)));
    const std::string position = progressText(index, total) + " (" + percent + ")";
    // Decimal megabytes rounded to the nearest whole: 1 600 000 bytes per second gives 2 MB/s, 400
    // 000 gives 0 MB/s. An unknown speed leaves the string empty.
    const std::string speed = bytesPerSecond ? ", " + std::to_string(std::llround(*bytesPerSecond / 1e6)) + " MB/s" : "";
    std::string left;
    if (secondsLeft) {
        const std::int64_t seconds = std::max<std::int64_t>(*secondsLeft, 0);
        char clock[32];
        // Hours are not wrapped at a day: 3725 seconds give 1:02:05 and 90000 give 25:00:00. Even
        // the largest 64-bit number of seconds fits the 32 characters.
        std::snprintf(clock, sizeof clock, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
        left = std::string(", zbývá ") + clock;
    }
    std::vector<std::string> texts{position + speed + left};
    // Without a speed this wording would equal the first one, so it is added only when there is
    // one to drop.
    if (!speed.empty())
        texts.push_back(position + left);
    // Without a time left, the bare position is already in the list and the percentage would
    // appear twice.
    if (!left.empty()) {
        texts.push_back(position);
        texts.push_back(percent + left);
    }
    texts.push_back(percent);
    return texts;
}

std::string proofProgressText(std::uint64_t done, std::uint64_t total)
{
    return "Ověřuji, co soubor už obsahuje: " + percentText(done, total);
}

std::string reservingText(std::uint64_t done, std::uint64_t total)
{
    return "Vyhrazuji místo na disku: " + percentText(done, total);
}

std::string syncingText()
{
    return "Čekám, až disk uloží zapsaná data…";
}

std::string completionText(run::Completion completion)
{
    return completion == run::Completion::AlreadyComplete ? "Soubor už je úplný, není co doplnit." : "Dogenerováno!";
}

std::string incompleteFileText(const run::RunResult& result)
{
    const std::string lines = linesOfCount(result);
    if (result.target.standardOutput)
        return "Výstup není úplný (řádků: " + lines + ").";
    // The lines of a split output are the whole set's: the part named is where writing stopped.
    if (result.target.splitSize && !result.lastFile.empty())
        return "Výstup " + platform::quotedPath(result.target.path) + " v dílech není úplný (řádků: " + lines
            + ", naposledy se psal díl " + platform::quotedPath(result.lastFile)
            + (result.unfinished.empty() ? std::string()
                                         : " do nového souboru " + platform::quotedPath(result.unfinished)
                       + ", starý díl zůstal, jak byl")
            + ").";
    const bool everyLine = result.lines == result.count;
    if (!result.unfinished.empty() && everyLine)
        return "Soubor " + platform::quotedPath(result.target.path) + " zůstal, jak byl; nový soubor "
            + platform::quotedPath(result.unfinished) + ", který ho nahradí, má všechny řádky (" + lines
            + "), ale na jeho místo se nedostal.";
    if (!result.unfinished.empty())
        return "Soubor " + platform::quotedPath(result.target.path) + " zůstal, jak byl; nový soubor "
            + platform::quotedPath(result.unfinished) + ", který ho nahradí, není úplný (řádků: " + lines + ").";
    if (everyLine)
        return "Soubor " + platform::quotedPath(result.target.path) + " má všechny řádky (" + lines
            + "), ale disk nepotvrdil, že je uložil.";
    return "Soubor " + platform::quotedPath(result.target.path) + " není úplný (řádků: " + lines + ").";
}

std::string incompleteFileText(const run::IncompleteOutput& incomplete)
{
    const run::RunResult& result = incomplete.result();
    if (incomplete.finding() != platform::OutputError::Finding::NameTakenByAnotherFile || result.unfinished.empty())
        return incompleteFileText(result);
    return "Výstup (řádků: " + linesOfCount(result) + ") zůstal v souboru "
        + platform::quotedPath(result.unfinished) + "; na místo souboru " + platform::quotedPath(result.target.path)
        + " ho dejte sami, nebo ho smažte.";
}

std::string inPlaceReasonText(platform::InPlaceReason why)
{
    switch (why) {
    case platform::InPlaceReason::OwnedByAnotherUser:
        return "patří jinému uživateli nebo skupině, které nový soubor tohoto uživatele dostat nemůže";
    case platform::InPlaceReason::PermissionsNotKept:
        return "jeho práva (ACL) nebo rozšířené atributy nejdou přenést na nový soubor";
    case platform::InPlaceReason::FolderNotWritable:
        return "do jeho složky nelze zapsat nový soubor";
    case platform::InPlaceReason::NameCannotMove:
        return "jeho název nejde dát jinému souboru (je na něm připojený soubor nebo souborový systém, nebo jeho "
               "složka dovoluje názvy jen přidávat)";
    case platform::InPlaceReason::None:
        break;
    }
    return "nový soubor by nebyl tím, čím je on";
}

std::string writtenInPlaceText(const std::filesystem::path& file, platform::InPlaceReason why)
{
    return "Soubor " + platform::quotedPath(file) + " přepisuji na místě, protože " + inPlaceReasonText(why)
        + "; jeho dosavadní obsah se tím ztratí.";
}

std::string otherNamesKeptText(const std::filesystem::path& file, std::uint64_t otherNames)
{
    return "Další jména, která vedou ke starému souboru " + platform::quotedPath(file) + " (pevné odkazy: "
        + std::to_string(otherNames) + "), mají dál jeho dosavadní obsah; nový obsah je jen pod jménem "
        + platform::quotedPath(file) + ".";
}

std::string leftoversRemovedText(const std::vector<std::filesystem::path>& removed)
{
    std::string names;
    for (const std::filesystem::path& name : removed)
        names += (names.empty() ? "" : ", ") + platform::quotedPath(name);
    if (removed.size() == 1)
        return "Nedokončený soubor dřívějšího běhu " + names + " jsem odstranil; tento běh začíná znovu.";
    return "Nedokončené soubory dřívějších běhů (" + std::to_string(removed.size()) + ") jsem odstranil: " + names
        + "; tento běh začíná znovu.";
}

std::string openInAnotherProgramText(const std::filesystem::path& file, std::chrono::milliseconds wait)
{
    return "Soubor " + platform::quotedPath(file) + " je otevřen v jiném programu, a proto ho zatím nejde nahradit; "
        "zkouším to znovu ještě " + std::to_string(wait.count() / 1000) + " s.";
}

std::string oldFilesRemovedText(const std::filesystem::path& file, const std::vector<std::filesystem::path>& removed)
{
    std::string names;
    for (const std::filesystem::path& name : removed)
        names += (names.empty() ? "" : ", ") + platform::quotedPath(name);
    return "Starý obsah souboru " + platform::quotedPath(file) + ", který dřívější běh už nahradil výstupem, zůstal v "
        + names + "; odstranil jsem ho.";
}

std::string unfinishedInPlaceText()
{
    return "soubor rozepsal běh, který ho přepisoval na místě, a nedokončil ho: za zapsanými řádky je zbytek "
           "starého obsahu. Dokončíte ho pomocí --resume.";
}

std::string leftAloneText(const platform::ForeignReplacement& found)
{
    using Why = platform::ForeignReplacement::Why;
    const std::string what = [&found] {
        switch (found.why) {
        case Why::NotARegularFile:
            return "není obyčejný soubor";
        case Why::OtherLinks:
            return "má i další jména (pevné odkazy)";
        case Why::AnotherUsers:
            return "patří jinému uživateli";
        case Why::HeldByAnotherRun:
            return "právě zapisuje jiný běh";
        case Why::MadeForAnotherFile:
            return "měl nahradit soubor, který pod tímto názvem už není (název teď vede k souboru jiného programu)";
        case Why::NotThisOutput:
            break;
        }
        return "není začátkem tohoto výstupu";
    }();
    return "Soubor " + platform::quotedPath(found.path) + " se jmenuje jako nedokončená náhrada, ale " + what
        + "; nechávám ho, jak je.";
}

std::string mayEndInsideALineText()
{
    return "Zkrátit soubor na poslední celý řádek se nepodařilo, může proto končit uprostřed řádku; --resume ten "
           "řádek před dokončením usekne.";
}

// The command comes ready made; the file's name is examined only to choose the warning before it.
std::string completionCommandText(const std::string& command, const std::filesystem::path& file)
{
    // What to mind stands before the command, so that the line ends with what is pasted.
    switch (platform::nameReading(file)) {
    // cmd.exe replaces %NAME% by the variable's value even inside quotes, so quoting alone cannot
    // keep such a name as it is.
    case platform::NameReading::VariablesMayExpand:
        return "Dokončíte ho příkazem (v cmd.exe jen tehdy, když text mezi dvěma % v názvu není jméno proměnné "
               "prostředí; jinak soubor nejdřív přejmenujte): " + command;
    // The command shows such characters as placeholders, so pasting it unchanged would name a
    // different file.
    case platform::NameReading::NotTypable:
        return "Dokončíte ho příkazem (znaky zapsané jako <U+…> napište jako znaky názvu, nebo soubor nejdřív "
               "přejmenujte): " + command;
    case platform::NameReading::Exact:
        break;
    }
    return "Dokončíte ho příkazem: " + command;
}

} // namespace texts
