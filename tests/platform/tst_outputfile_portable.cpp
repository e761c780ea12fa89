// What the output file does the same on every platform, as a plain C++ suite
// that runs natively and, cross-built, under Wine: the Windows file of its
// own (share modes, wide names, the replacement's rename) has these checks.
#include "common/check.h"
#include "common/scratchfolder.h"

#include "platform/filereader.h"
#include "platform/outputerror.h"
#include "platform/outputfile.h"
#include "platform/replacementname.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using platform::FileReader;
using platform::OutputError;
using platform::OutputFile;

namespace {

bool beginsWith(const std::filesystem::path::string_type& text, const std::filesystem::path::string_type& start)
{
    return text.compare(0, start.size(), start) == 0;
}

// An existing file is never written: its replacement is, beside it, under a
// name of its own, and takes its place only once it is complete; a name in
// Czech on the way.
void theOldFileStaysUntilItsReplacementIsComplete()
{
    const TemporaryFolder folder;
    const std::filesystem::path path = folder.path / std::filesystem::u8path("Příliš žluťoučký kůň.txt");
    writeFile(path, "older and longer contents");
    OutputFile file = OutputFile::open(path);
    const std::filesystem::path replacement = file.pendingReplacement();
    CHECK(file.created());
    CHECK(file.isRegularFile());
    CHECK_EQ(file.size(), std::uint64_t(0));
    CHECK_EQ(replacement.parent_path(), folder.path);
    CHECK(beginsWith(replacement.filename().native(),
                        std::filesystem::u8path(".Příliš žluťoučký kůň.txt.").native()));
    CHECK(platform::isReplacementName(path, replacement));
    file.write("abc\r\n", 5);
    file.finish();
    CHECK_EQ(contents(path), std::string("older and longer contents"));
    CHECK_EQ(contents(replacement), std::string("abc\r\n"));
    file.confirmWhole(5);
    file.putInPlace();
    CHECK_EQ(contents(path), std::string("abc\r\n"));
    CHECK(!std::filesystem::exists(replacement));
    file.close();
    CHECK(!file.isOpen());
}

std::optional<OutputFile> pendingOf(const std::filesystem::path& path, std::vector<platform::ForeignReplacement>& leftAlone,
                                    const std::string& beginning = "abc")
{
    platform::ReplacementsSeen seen;
    std::optional<OutputFile> found = OutputFile::openPendingReplacement(
        path,
        [&](const OutputFile& candidate) {
            std::string head(beginning.size(), '\0');
            head.resize(FileReader(candidate).readAt(0, head.data(), head.size()));
            return head == beginning;
        },
        seen);
    leftAlone = std::move(seen.leftAlone);
    return found;
}

// A stopped replacement stays beside the old file and a resume completes it;
// one that never started goes again, and the old file stays.
void aStoppedReplacementIsResumedAndARefusedOneGoes()
{
    const TemporaryFolder folder;
    const std::filesystem::path path = folder.path / "old.txt";
    writeFile(path, "older and longer contents");
    std::filesystem::path replacement;
    {
        OutputFile stopped = OutputFile::open(path);
        replacement = stopped.pendingReplacement();
        stopped.write("abc\r\n", 5);
        stopped.close();
    }
    CHECK_EQ(contents(path), std::string("older and longer contents"));
    CHECK_EQ(contents(replacement), std::string("abc\r\n"));
    CHECK(OutputFile::hasReplacementBeside(path));
    {
        std::vector<platform::ForeignReplacement> leftAlone;
        std::optional<OutputFile> resumed = pendingOf(path, leftAlone);
        CHECK(resumed.has_value());
        CHECK_EQ(leftAlone.size(), std::size_t(0));
        CHECK_EQ(resumed->size(), std::uint64_t(5));
        CHECK_EQ(resumed->pendingReplacement(), replacement);
        resumed->beginAt(5);
        resumed->write("de\r\n", 4);
        resumed->finish();
        resumed->confirmWhole(9);
        resumed->putInPlace();
        resumed->close();
    }
    CHECK_EQ(contents(path), std::string("abc\r\nde\r\n"));
    CHECK(!std::filesystem::exists(replacement));

    OutputFile refused = OutputFile::open(path);
    const std::filesystem::path made = refused.pendingReplacement();
    CHECK(std::filesystem::exists(made));
    refused.discard();
    CHECK(!std::filesystem::exists(made));
    CHECK_EQ(contents(path), std::string("abc\r\nde\r\n"));
}

// A file that has a replacement's name is nobody's replacement but its own:
// a new run never writes it, and a resume takes it only when it is this
// output's beginning, and otherwise leaves it as it is and says so.
void aFileUnderAReplacementsNameIsLeftAlone()
{
    const TemporaryFolder folder;
    const std::filesystem::path path = folder.path / "out.txt";
    const std::filesystem::path planted = folder.path / ".out.txt.AAAAAA.kombinace";
    writeFile(path, "old");
    writeFile(planted, "precious");
    {
        OutputFile file = OutputFile::open(path);
        CHECK(file.pendingReplacement() != planted);
        file.write("abc\n", 4);
        file.finish();
        file.confirmWhole(4);
        file.putInPlace();
        file.close();
    }
    CHECK_EQ(contents(path), std::string("abc\n"));
    CHECK_EQ(contents(planted), std::string("precious"));
    std::vector<platform::ForeignReplacement> leftAlone;
    CHECK(!pendingOf(path, leftAlone).has_value());
    CHECK_EQ(leftAlone.size(), std::size_t(1));
    CHECK(leftAlone.empty() || leftAlone.front().path == planted);
    CHECK(leftAlone.empty() || leftAlone.front().why == platform::ForeignReplacement::Why::NotThisOutput);
    CHECK_EQ(contents(planted), std::string("precious"));
    CHECK_EQ(contents(path), std::string("abc\n"));
    // Names that only look alike are not looked at at all.
    CHECK(!platform::isReplacementName(path, folder.path / ".out.txt.kombinace"));
    CHECK(!platform::isReplacementName(path, folder.path / ".out.txt.AAAAA!.kombinace"));
    CHECK(!platform::isReplacementName(path, folder.path / ".out.txtAAAAAAA.kombinace"));
}

// A folder listed once answers for each of its files what a listing of its
// own would: only the names of that file's replacements, in order, however
// alike the other names begin.
void aFolderListedOnceFindsEachFilesReplacements()
{
    const TemporaryFolder folder;
    for (const char* name : {".a.txt.BBBBBB.kombinace", ".a.txt.AAAAAA.kombinace", ".a.txt.b.CCCCCC.kombinace",
                             ".b.txt.DDDDDD.kombinace", ".a.txt.kombinace", ".a.txt.AAAAAA.kombinace.old", "a.txt"})
        writeFile(folder.path / name, "x");
    const platform::ReplacementsInFolder listed(folder.path / "a.txt");
    const std::vector<std::pair<const char*, std::vector<const char*>>> cases = {
        {"a.txt", {".a.txt.AAAAAA.kombinace", ".a.txt.BBBBBB.kombinace"}},
        {"a.txt.b", {".a.txt.b.CCCCCC.kombinace"}},
        {"b.txt", {".b.txt.DDDDDD.kombinace"}},
        {"c.txt", {}},
    };
    for (const auto& [file, expected] : cases) {
        std::vector<std::filesystem::path> wanted;
        for (const char* name : expected)
            wanted.push_back(folder.path / name);
        CHECK(listed.beside(folder.path / file) == wanted);
        CHECK(platform::replacementsBeside(folder.path / file) == wanted);
    }
}

// A name as long as a folder takes is replaced too: its replacement's name is
// shortened to fit, and still found again by a resume.
void aLongNameIsReplacedUnderAShorterOne()
{
    const TemporaryFolder folder;
    const std::filesystem::path path = folder.path / (std::string(246, 'a') + ".txt");
    writeFile(path, "old");
    std::filesystem::path replacement;
    {
        OutputFile stopped = OutputFile::open(path);
        replacement = stopped.pendingReplacement();
        stopped.write("abc\n", 4);
        stopped.close();
    }
    CHECK(replacement.filename().native().size() <= 255);
    CHECK_EQ(contents(replacement), std::string("abc\n"));
    CHECK(platform::isReplacementName(path, replacement));
    CHECK(!(platform::isReplacementName(folder.path / (std::string(246, 'a') + ".txx"), replacement)));
    std::vector<platform::ForeignReplacement> leftAlone;
    std::optional<OutputFile> resumed = pendingOf(path, leftAlone);
    CHECK(resumed.has_value());
    if (resumed) {
        resumed->finish();
        resumed->confirmWhole(4);
        resumed->putInPlace();
        resumed->close();
    }
    CHECK_EQ(contents(path), std::string("abc\n"));
}

// appends after where it cuts it.
void aResumeReadsAnywhereAndAppendsAfterACut()
{
    const TemporaryFolder folder;
    const std::filesystem::path path = folder.path / "part.txt";
    writeFile(path, "line one\r\nline tw");
    OutputFile file = OutputFile::open(path, OutputFile::Mode::Resume);
    FileReader reader(file);
    CHECK(reader.readsAnywhere());
    char bytes[8];
    CHECK_EQ(reader.readAt(5, bytes, sizeof bytes), std::size_t(8));
    CHECK_EQ(std::string(bytes, 8), std::string("one\r\nlin"));
    CHECK_EQ(reader.readAt(15, bytes, sizeof bytes), std::size_t(2));
    CHECK_EQ(std::string(bytes, 2), std::string("tw"));
    CHECK_EQ(reader.readAt(0, bytes, 4), std::size_t(4));
    CHECK_EQ(std::string(bytes, 4), std::string("line"));
    file.truncate(10);
    file.write("two\r\n", 5);
    file.close();
    CHECK_EQ(contents(path), std::string("line one\r\ntwo\r\n"));
}

// A file written over in place carries the mark of what it is being made
// into (an extended attribute; a named stream on Windows) from before its
// first byte changes until its whole output is on the disk: a resume of a
// stopped run reads it, and the finished file has none.
void aFileWrittenInPlaceCarriesItsMarkUntilItIsFinished()
{
    const TemporaryFolder folder;
    const std::filesystem::path path = folder.path / "marked.txt";
    writeFile(path, "the old contents");
    {
        OutputFile file = OutputFile::open(path, OutputFile::Mode::Resume);
        CHECK(!file.inPlaceMark().has_value());
        file.markAsWrittenInPlace("20 numbered");
        file.truncate(0);
        file.write("abc\r\n", 5);
        // Stopped here: the mark stays with the file.
    }
    CHECK_EQ(OutputFile::inPlaceMarkOf(path).value_or("none"), std::string("20 numbered"));
    OutputFile resumed = OutputFile::open(path, OutputFile::Mode::Resume);
    CHECK_EQ(resumed.inPlaceMark().value_or("none"), std::string("20 numbered"));
    resumed.removeMarkWhenFinished();
    resumed.truncate(5);
    resumed.write("def\r\n", 5);
    resumed.finish();
    CHECK(resumed.inPlaceMark().has_value());
    resumed.putInPlace();
    resumed.close();
    CHECK(!OutputFile::inPlaceMarkOf(path).has_value());
    CHECK_EQ(contents(path), std::string("abc\r\ndef\r\n"));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path))
        names.push_back(entry.path().filename().string());
    CHECK_EQ(names.size(), std::size_t(1));
}

// A run that cannot start removes the file it made and nothing else.
void aDiscardRemovesOnlyWhatItCreated()
{
    const TemporaryFolder folder;
    const std::filesystem::path fresh = folder.path / "new.txt";
    OutputFile created = OutputFile::open(fresh);
    CHECK(created.created());
    created.discard();
    CHECK(!std::filesystem::exists(fresh));

    const std::filesystem::path old = folder.path / "old.txt";
    writeFile(old, "keep me");
    OutputFile existing = OutputFile::open(old);
    existing.discard();
    CHECK_EQ(contents(old), std::string("keep me"));
}

// A run that did not start (discard) and a part that no line reached
// (removeIfEmpty) remove exactly the replacement they made: a file that took
// its name meanwhile stays, and so does the old file.
void aRemovalTakesOnlyTheFileItHeld()
{
    for (const bool emptyPart : {false, true}) {
        for (const bool nameTaken : {false, true}) {
            const TemporaryFolder folder;
            const std::filesystem::path old = folder.path / "old.txt";
            writeFile(old, "keep me");
            OutputFile file = OutputFile::open(old);
            const std::filesystem::path made = file.pendingReplacement();
            CHECK(!made.empty());
            if (nameTaken) {
                std::filesystem::rename(made, folder.path / "moved.txt");
                writeFile(made, "another program's");
            }
            if (emptyPart)
                file.removeIfEmpty();
            else
                file.discard();
            CHECK_EQ(std::filesystem::exists(made), nameTaken);
            if (nameTaken)
                CHECK_EQ(contents(made), std::string("another program's"));
            CHECK_EQ(contents(old), std::string("keep me"));
        }
    }
}

// Space set aside changes neither the length nor the bytes, and what was not
// written is given back at the end.
void aReservationKeepsTheLength()
{
    const TemporaryFolder folder;
    const std::filesystem::path path = folder.path / "reserved.txt";
    OutputFile file = OutputFile::open(path);
    if (file.reserve(0, 8 << 20))
        CHECK_EQ(file.size(), std::uint64_t(0));
    file.write("abc\r\n", 5);
    file.close();
    CHECK_EQ(std::filesystem::file_size(path), std::uintmax_t(5));
    CHECK_EQ(contents(path), std::string("abc\r\n"));
}

// A file that a run writes is refused to every other writer and to a reader,
// and left as it was.
void aFileBeingWrittenIsRefusedToOthers()
{
    const TemporaryFolder folder;
    const std::filesystem::path path = folder.path / "held.txt";
    OutputFile writer = OutputFile::open(path);
    writer.write("first run\r\n", 11);
    const auto refusal = [&](const auto& open) {
        std::optional<OutputError::Finding> finding;
        try {
            open();
        } catch (const OutputError& error) {
            finding = error.finding();
        }
        return finding;
    };
    CHECK(refusal([&] { OutputFile::open(path); }) == OutputError::Finding::WrittenByAnotherRun);
    CHECK(refusal([&] { OutputFile::open(path, OutputFile::Mode::Resume); }) == OutputError::Finding::WrittenByAnotherRun);
    CHECK(refusal([&] { FileReader::open(path); }) == OutputError::Finding::StillBeingWritten);
    writer.close();
    CHECK_EQ(contents(path), std::string("first run\r\n"));
    const FileReader reader = FileReader::open(path);
    CHECK_EQ(reader.file().size(), std::uint64_t(11));
}

} // namespace

int main()
{
    theOldFileStaysUntilItsReplacementIsComplete();
    aStoppedReplacementIsResumedAndARefusedOneGoes();
    aFileUnderAReplacementsNameIsLeftAlone();
    aFolderListedOnceFindsEachFilesReplacements();
    aLongNameIsReplacedUnderAShorterOne();
    aResumeReadsAnywhereAndAppendsAfterACut();
    aFileWrittenInPlaceCarriesItsMarkUntilItIsFinished();
    aDiscardRemovesOnlyWhatItCreated();
    aRemovalTakesOnlyTheFileItHeld();
    aReservationKeepsTheLength();
    aFileBeingWrittenIsRefusedToOthers();
    return check::result("tst_outputfile_portable");
}
