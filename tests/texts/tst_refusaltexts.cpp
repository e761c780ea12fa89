/*
 * Pins the exact wording users get for sizes, output errors, refused resumes, check results and
 * refused split plans. The slots feed hand-made values to the text functions and compare the whole
 * sentence, mostly from tables of a value and its text; only the split refusals come from
 * exceptions that real plans throw. No file is touched. The number format is the one state the
 * slots share: the tables expect a decimal point and ungrouped digits, so a slot that sets another
 * format has to put the default back.
 */
#include "combination/splitplan.h"
#include "texts/refusaltexts.h"
#include "texts/sizetext.h"

#include <QTest>

#include <string>
#include <utility>
#include <vector>

using namespace texts;
using platform::OutputError;
using Finding = OutputError::Finding;
using Subject = OutputError::Space::Subject;

class TestRefusalTexts : public QObject {
    Q_OBJECT

private slots:
    // Sizes as people read them, with the exact bytes in the locale's form beside them.
    void sizesInMessages()
    {
        // Below 1024 the byte count is the whole text; from 1024 on it moves into parentheses
        // behind the scaled value.
        QCOMPARE(QString::fromStdString(sizeText(512)), QString("512 B"));
        QCOMPARE(QString::fromStdString(sizeText(1024)), QString("1.00 KiB (1024 B)"));
        // The scaled value is rounded, not cut: 200752351802 / 2^30 is about 186.965, shown as
        // 186.97.
        QCOMPARE(QString::fromStdString(sizeText(200752351802)), QString("186.97 GiB (200752351802 B)"));
        // The decimal mark comes first, the group separator second. The separator is a no-break
        // space, which takes two bytes in UTF-8, so it cannot be handled as a single char.
        setNumberFormat({",", "\u00A0"});
        QCOMPARE(QString::fromStdString(sizeText(200752351802)),
                 QString::fromUtf8("186,97 GiB (200\u00A0752\u00A0351\u00A0802 B)"));
        // Exactly 2^40 bytes already moves up to TiB instead of staying at 1024 GiB.
        QCOMPARE(QString::fromStdString(sizeText(1099511627776)), QString::fromUtf8("1,00 TiB (1\u00A0099\u00A0511\u00A0627\u00A0776 B)"));
        // Back to the default format, which the sizes in the following slots are written in.
        setNumberFormat({});
    }

    // Every finding of an output error has its sentence; the system's own
    // reason is passed on as it is.
    void outputErrors()
    {
        // Widened before the shift, since 1 << 32 does not fit a 32-bit int. The value is one byte
        // short of 4 GiB, so the rounded size reads 4.00 GiB and only the exact bytes show the
        // difference.
        const std::uint64_t fat = (std::uint64_t(1) << 32) - 1;
        // The braces hold what the size is about, the bytes asked for and the bytes allowed, in
        // that order. The subject picks the opening words: with 2048 and 512 the same finding
        // speaks of the file, the rest or the parts. The path appears in none of these sentences.
        const std::vector<std::pair<OutputError, std::string>> cases = {
            {OutputError(OutputError::Kind::AccessDenied, "a.txt", "Permission denied"), "Permission denied"},
            {OutputError(OutputError::Kind::AccessDenied, "a.txt", Finding::WrittenByAnotherRun),
             "Soubor právě zapisuje jiný běh kombinace."},
            {OutputError(OutputError::Kind::AccessDenied, "a.txt", Finding::StillBeingWritten),
             "Soubor se právě zapisuje; ověřte ho, až běh skončí."},
            {OutputError(OutputError::Kind::AccessDenied, "a.txt", Finding::HeldByAnotherProgram),
             "Soubor má otevřený jiný program, který ho nedovolí změnit; zůstal, jak byl. Zavřete ho v tom programu "
             "a spusťte běh znovu."},
            {OutputError(OutputError::Kind::AccessDenied, "a.004.txt", Finding::NamedLikeAPart),
             "Soubor se jmenuje jako díl výstupu, ale dílem výstupu není; zůstal, jak byl."},
            {OutputError(OutputError::Kind::DiskFull, "a.txt", Finding::LargerThanFileSystemTakes,
                         {Subject::File, 5391815738, fat}),
             "Soubor bude mít 5.02 GiB (5391815738 B), souborový systém ale pojme soubor nejvýše 4.00 GiB (4294967295 B)."},
            {OutputError(OutputError::Kind::DiskFull, "a.txt", Finding::LargerThanFileSystemTakes,
                         {Subject::LargestPart, 5391815738, fat}),
             "Největší díl bude mít 5.02 GiB (5391815738 B), souborový systém ale pojme soubor nejvýše 4.00 GiB "
             "(4294967295 B)."},
            {OutputError(OutputError::Kind::DiskFull, "a.txt", Finding::LargerThanProcessMayWrite,
                         {Subject::File, 2048, 1024}),
             "Soubor bude mít 2.00 KiB (2048 B), program ale smí zapsat soubor nejvýše 1.00 KiB (1024 B) (ulimit -f)."},
            {OutputError(OutputError::Kind::DiskFull, "a.txt", Finding::NotEnoughSpace, {Subject::File, 2048, 512}),
             "Nedostatek místa: soubor bude mít 2.00 KiB (2048 B), volných je jen 512 B."},
            {OutputError(OutputError::Kind::DiskFull, "a.txt", Finding::NotEnoughSpace, {Subject::Rest, 2048, 512}),
             "Nedostatek místa: zbývá zapsat 2.00 KiB (2048 B), volných je jen 512 B."},
            {OutputError(OutputError::Kind::DiskFull, "a.txt", Finding::NotEnoughSpace, {Subject::Parts, 2048, 512}),
             "Nedostatek místa: díly budou mít 2.00 KiB (2048 B), volných je jen 512 B."},
        };
        // QCOMPARE leaves the slot at the first mismatch, so the rows after a failing one are not
        // checked in that run.
        for (const auto& [error, reason] : cases)
            QCOMPARE(QString::fromStdString(outputErrorReason(error)), QString::fromStdString(reason));
        QCOMPARE(QString::fromStdString(outputErrorHeadline(OutputError::Kind::AccessDenied)), QString("Access denied"));
        QCOMPARE(QString::fromStdString(outputErrorHeadline(OutputError::Kind::DiskFull)), QString("Disk Full"));
    }

    // A sentence uses only the facts it needs: ForeignTextAfterLastLine is given length 12 too,
    // but does not print it.
    void resumeRefusals()
    {
        using Reason = run::ResumeRefused::Reason;
        // The facts run: reason, length, line, byte, part, and the size that part should have.
        // Trailing ones may be left out. 131072 is 128 * 1024, hence 128.00 KiB.
        const std::vector<std::pair<run::ResumeRefused::Facts, std::string>> cases = {
            {{Reason::NotARegularFile, 10}, "Dokončit lze jen obyčejný soubor."},
            {{Reason::WrongBeginning, 10}, "Soubor nezačíná prvním řádkem výstupu délky 10."},
            {{Reason::EndIsNoLine, 12}, "Konec souboru není řádek výstupu délky 12."},
            {{Reason::LastLineMisplaced, 12}, "Poslední celý řádek souboru nepatří na své místo ve výstupu délky 12."},
            {{Reason::ForeignTextAfterLastLine, 12}, "Za posledním celým řádkem souboru je cizí text."},
            {{Reason::LineDiffers, 14, 4396, 100000}, "Řádek 4396 se liší od výstupu délky 14 (bajt 100000)."},
            {{Reason::PartNotWhole, 14, 0, 0, "out 002.txt", 131072},
             "Díl 'out 002.txt' nemá délku, jakou má mít (128.00 KiB (131072 B))."},
        };
        for (const auto& [facts, text] : cases)
            QCOMPARE(QString::fromStdString(resumeRefusalText(facts)), QString::fromStdString(text));
    }

    void checkFindings()
    {
        using Found = run::CheckResult::Finding;
        // Each result holds the finding, line, byte and full output size. For a cut or missing
        // line the byte is also the file's length: 300000 / 1024 gives 292.97 KiB. Bytes count
        // from 0, so text after an output of 382106 B starts at byte 382106.
        const std::vector<std::pair<run::CheckResult, std::string>> cases = {
            {{Found::Exact, 0, 382106, 382106}, "v pořádku"},
            {{Found::LineDiffers, 4396, 100000, 382106}, "řádek 4396 se liší (bajt 100000)."},
            {{Found::LineCut, 12962, 300000, 382106},
             "řádek 12962 je useknutý: soubor má jen 292.97 KiB (300000 B) z 373.15 KiB (382106 B)."},
            {{Found::LineMissing, 12962, 299996, 382106},
             "řádek 12962 chybí: soubor má jen 292.96 KiB (299996 B) z 373.15 KiB (382106 B)."},
            {{Found::TextAfterLastLine, 0, 382106, 382106}, "za posledním řádkem je navíc text, od bajtu 382106."},
        };
        for (const auto& [result, text] : cases)
            QCOMPARE(QString::fromStdString(checkFindingText(result)), QString::fromStdString(text));
    }

    // The refusals of split plans that cannot be made, from the plans themselves.
    void splitPlanRefusals()
    {
        // Builds a plan only for its constructor's verdict: the refusal's text, or an empty string
        // when the plan can be made.
        const auto refusal = [](int length, std::uint64_t partSize) {
            try {
                combination::SplitPlan(combination::OutputShape::whole(length), partSize);
            } catch (const combination::SplitPlanRefused& refused) {
                return QString::fromStdString(splitPlanRefusalText(refused));
            }
            return QString();
        };
        // One byte short of the longest line, 19 B.
        QCOMPARE(refusal(10, 18), QString::fromUtf8("Díl 18 B nepojme ani jeden řádek (nejdelší má 19 B)."));
        // A million parts of 50 B hold at most 50 MB, less than the output of length 21 needs.
        QCOMPARE(refusal(21, 50), QString::fromUtf8("Dílů by bylo víc než 1000000; zvolte větší velikost dílu."));
        // The same output in parts of 1 MiB stays under the limit, so nothing is refused.
        QCOMPARE(refusal(21, 1 << 20), QString());
    }
};

// Runs without an application object, which is enough while the slots only build and compare
// strings.
QTEST_APPLESS_MAIN(TestRefusalTexts)
#include "tst_refusaltexts.moc"
