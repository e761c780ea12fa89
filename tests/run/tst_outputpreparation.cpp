#include "combination/lines.h"
#include "combination/splitplan.h"
#include "common/testfiles.h"
#include "platform/outputerror.h"
#include "platform/outputfile.h"
#include "platform/volume.h"
#include "run/outputpreparation.h"
#include "run/resumepoint.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <optional>

using namespace run;
using namespace testfiles;
using combination::OutputShape;
using platform::OutputError;
using platform::OutputFile;

// The preparation of an output, reached directly: which part a resume goes on
// in, what is held, what is reserved and what is removed.
class TestOutputPreparation : public QObject {
    Q_OBJECT

    class SilentFrontEnd : public RunFrontEnd {
    public:
        std::optional<OutputTarget> askOutputTarget() override { return std::nullopt; }
        int readLength() override { return 0; }
        void setStartEnabled(bool) override {}
        void reportProgress(std::int64_t, std::int64_t) override {}
        void reportCompletion(Completion) override {}
    };

    static OutputTarget splitTarget(const QString& path, std::uint64_t partSize, bool resume = false)
    {
        OutputTarget target;
        target.path = pathOf(path);
        target.splitSize = partSize;
        target.resume = resume;
        return target;
    }

    // Writes the parts of `length` split at `partSize` as a finished run leaves them.
    static void writeSet(const QString& path, int length, std::uint64_t partSize)
    {
        const OutputShape shape = OutputShape::whole(length);
        const combination::SplitPlan plan(shape, partSize);
        const QByteArray whole = referenceFile(length);
        for (std::int64_t k = 0; k < plan.partCount(); ++k) {
            const OutputShape part = plan.part(k);
            writeFile(QString::fromStdString(plan.partPath(pathOf(path), k).string()),
                      whole.mid(qsizetype(shape.offsetOf(part.first)), qsizetype(part.size())));
        }
    }

    // What a re-split of `base` (length 14, parts of 100,000 B over an earlier
    // split into parts of 20,000 B) leaves when it is stopped in its third
    // part: parts 1 and 2 complete and in place, part 3 begun in its
    // replacement, and the replacement of part 4 (which the earlier split has
    // too) begun as well.
    struct StoppedResplit {
        OutputShape shape = OutputShape::whole(14);
        combination::SplitPlan plan{shape, 100000};
        QByteArray whole = referenceFile(14);
        QString thirdReplacement;
        QString fourthReplacement;
    };
    static StoppedResplit stopAResplit(const QTemporaryDir& folder, const QString& base)
    {
        StoppedResplit stopped;
        writeSet(base, 14, 20000);
        const auto partBytes = [&](std::int64_t k, qsizetype size) {
            return stopped.whole.mid(qsizetype(stopped.shape.offsetOf(stopped.plan.part(k).first)), size);
        };
        for (std::int64_t k = 0; k < 2; ++k)
            writeFile(QString::fromStdString(stopped.plan.partPath(pathOf(base), k).string()),
                      partBytes(k, qsizetype(stopped.plan.part(k).size())));
        stopped.thirdReplacement = folder.filePath(".s.003.txt.Xy12ab.kombinace");
        writeFile(stopped.thirdReplacement, partBytes(2, 5000));
        stopped.fourthReplacement = folder.filePath(".s.004.txt.Yz34cd.kombinace");
        writeFile(stopped.fourthReplacement, partBytes(3, 3000));
        return stopped;
    }

    static bool heldByAnotherRun(const QString& path)
    {
        try {
            platform::FileReader::open(pathOf(path));
            return false;
        } catch (const OutputError& error) {
            return error.finding() == OutputError::Finding::StillBeingWritten;
        }
    }

private slots:
    // A re-split stopped in its third part: the two before it are proven and
    // held, the third goes on in its unfinished replacement, every later part
    // (old parts of the earlier split among them) has a new file reserved
    // whole, and the old parts past the new plan are held until the end.
    void aStoppedResplitGoesOnInItsUnfinishedPart()
    {
        QTemporaryDir folder;
        const QString base = folder.filePath("s.txt");
        const StoppedResplit stopped = stopAResplit(folder, base);
        const OutputShape& shape = stopped.shape;
        const combination::SplitPlan& plan = stopped.plan;
        QCOMPARE(plan.partCount(), std::int64_t(4));
        const QString third = QString::fromStdString(plan.partPath(pathOf(base), 2).string());
        const QString& thirdReplacement = stopped.thirdReplacement;
        const QByteArray thirdBefore = contents(third);
        // The fourth part's replacement, which the stopped run had begun too, is written anew.
        const QString& fourthReplacement = stopped.fourthReplacement;

        SilentFrontEnd frontEnd;
        const OutputParts parts(splitTarget(base, 100000, true), shape);
        PreparedOutput output = prepareOutput(splitTarget(base, 100000, true), parts, shape, {}, frontEnd);
        QCOMPARE(output.startPart, std::int64_t(2));
        QCOMPARE(output.files[2].pendingReplacement(), pathOf(thirdReplacement));
        // The replacement keeps its whole lines; the line it cut is written again.
        QVERIFY(output.first > plan.part(2).first);
        QCOMPARE(output.files[2].size(), shape.offsetOf(output.first) - shape.offsetOf(plan.part(2).first));
        for (std::int64_t k = 0; k < plan.partCount(); ++k) {
            QVERIFY2(output.files.holds(k), qPrintable(QString("part %1 is not held").arg(k + 1)));
            QVERIFY(heldByAnotherRun(QString::fromStdString(plan.partPath(pathOf(base), k).string())));
        }
        // The fourth part exists from the earlier split: its replacement (the one the
        // stopped run began) is emptied and reserved whole.
        QCOMPARE(output.files[3].pendingReplacement(), pathOf(fourthReplacement));
        QCOMPARE(output.files[3].size(), std::uint64_t(0));
        QCOMPARE(output.files[3].position(), std::uint64_t(0));
        QVERIFY(platform::allocatedBytes(output.files[3]) >= plan.part(3).size());
        // Nothing that existed has changed yet.
        QCOMPARE(contents(third), thirdBefore);
        QVERIFY(output.strays.size() > 0);
        for (const OutputFile& stray : output.strays)
            QVERIFY(heldByAnotherRun(QString::fromStdString(stray.path().string())));
        output.files.closeAll();
    }

    // A stopped split run reserved each later part whole in its replacement;
    // the resume writes those anew, so their space counts as free: a resume
    // that fits only with it is not refused, and the free space it names
    // includes it.
    void aStoppedSplitCountsTheSpaceOfItsLaterReplacementsAsFree()
    {
        QTemporaryDir folder;
        const QString base = folder.filePath("s.txt");
        const StoppedResplit stopped = stopAResplit(folder, base);
        const OutputShape& shape = stopped.shape;
        const combination::SplitPlan& plan = stopped.plan;
        const QString& fourth = stopped.fourthReplacement;
        {
            const int fd = ::open(QFile::encodeName(fourth).constData(), O_WRONLY);
            QVERIFY(fd >= 0);
            const bool reserved = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(plan.part(3).size())) == 0;
            ::close(fd);
            if (!reserved)
                QSKIP("this file system sets no space aside");
        }
        struct stat status {};
        QVERIFY(::stat(QFile::encodeName(fourth).constData(), &status) == 0);
        const std::uint64_t fourthOccupies = std::uint64_t(status.st_blocks) * 512;

        const auto prepareWith = [&](std::uint64_t available) {
            RunOptions options;
            options.volume = [available](const OutputFile&) {
                platform::VolumeFacts facts;
                facts.available = available;
                return facts;
            };
            SilentFrontEnd frontEnd;
            const OutputParts parts(splitTarget(base, 100000, true), shape);
            prepareOutput(splitTarget(base, 100000, true), parts, shape, options, frontEnd).files.closeAll();
        };
        std::uint64_t needed = 0;
        std::uint64_t free = 0;
        try {
            prepareWith(1);
            QFAIL("a resume was prepared in one byte");
        } catch (const OutputError& error) {
            QCOMPARE(error.finding(), OutputError::Finding::NotEnoughSpace);
            needed = error.space().asked;
            free = error.space().allowed;
        }
        const std::uint64_t givenBack = free - 1;
        QVERIFY2(givenBack >= fourthOccupies, qPrintable(QString("%1 given back, the fourth part's replacement "
                                                                 "alone occupies %2").arg(givenBack).arg(fourthOccupies)));
        prepareWith(needed - givenBack);
    }

    // A set whose parts are a part of an earlier split with other sizes goes
    // on where the first part is not yet this plan's: that part is written anew.
    void aPartOfAnEarlierSplitIsWrittenAnew()
    {
        QTemporaryDir folder;
        const QString base = folder.filePath("s.txt");
        const int length = 14;
        const OutputShape shape = OutputShape::whole(length);
        writeSet(base, length, 100000);
        const combination::SplitPlan smaller(shape, 60000);
        const QByteArray whole = referenceFile(length);
        // The first part already of the new plan, the second still the old one.
        writeFile(QString::fromStdString(smaller.partPath(pathOf(base), 0).string()),
                  whole.mid(0, qsizetype(smaller.part(0).size())));
        SilentFrontEnd frontEnd;
        const OutputParts parts(splitTarget(base, 60000, true), shape);
        PreparedOutput output = prepareOutput(splitTarget(base, 60000, true), parts, shape, {}, frontEnd);
        QCOMPARE(output.startPart, std::int64_t(1));
        QCOMPARE(output.first, smaller.part(1).first);
        QCOMPARE(output.files[1].size(), std::uint64_t(0));
        QVERIFY(!output.files[1].pendingReplacement().empty());
        output.files.closeAll();
    }

    // A preparation refused for space changes nothing that existed and
    // leaves nothing it made: no new part, no replacement.
    void aRefusedPreparationLeavesEverythingAsItWas()
    {
        QTemporaryDir folder;
        const QString base = folder.filePath("s.txt");
        const int length = 14;
        const OutputShape shape = OutputShape::whole(length);
        writeSet(base, length, 200000);
        const QStringList before = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        const QByteArray first = contents(folder.filePath("s.001.txt"));
        RunOptions options;
        options.volume = [](const OutputFile&) {
            platform::VolumeFacts facts;
            facts.available = 1000;
            return facts;
        };
        SilentFrontEnd frontEnd;
        const OutputParts parts(splitTarget(base, 50000), shape);
        try {
            prepareOutput(splitTarget(base, 50000), parts, shape, options, frontEnd);
            QFAIL("a set of 382 KB was prepared in 1000 bytes");
        } catch (const OutputError& error) {
            QCOMPARE(error.kind(), OutputError::Kind::DiskFull);
        }
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), before);
        QCOMPARE(contents(folder.filePath("s.001.txt")), first);
    }

    // A set of which a part before the one to go on differs is refused, by
    // that part and its line, and nothing is held afterwards.
    void aChangedEarlierPartIsRefused()
    {
        QTemporaryDir folder;
        const QString base = folder.filePath("s.txt");
        const int length = 14;
        const OutputShape shape = OutputShape::whole(length);
        writeSet(base, length, 100000);
        QFile second(folder.filePath("s.002.txt"));
        QVERIFY(second.open(QIODevice::ReadWrite));
        QVERIFY(second.seek(700));
        QVERIFY(second.write("X") == 1);
        second.close();
        QVERIFY(QFile::remove(folder.filePath("s.004.txt")));
        SilentFrontEnd frontEnd;
        const OutputParts parts(splitTarget(base, 100000, true), shape);
        try {
            prepareOutput(splitTarget(base, 100000, true), parts, shape, {}, frontEnd);
            QFAIL("a set with a changed part was resumed");
        } catch (const ResumeRefused& refused) {
            QCOMPARE(refused.facts().reason, ResumeRefused::Reason::LineDiffers);
            QCOMPARE(refused.facts().part, std::filesystem::path("s.002.txt"));
            QCOMPARE(refused.facts().byte, std::uint64_t(700));
        }
        QVERIFY(!heldByAnotherRun(folder.filePath("s.001.txt")));
        QVERIFY(!QFile::exists(folder.filePath("s.004.txt")));
    }
};

QTEST_GUILESS_MAIN(TestOutputPreparation)
#include "tst_outputpreparation.moc"
