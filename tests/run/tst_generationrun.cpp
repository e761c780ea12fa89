/*
 * Drives runGeneration against files in temporary folders and checks the bytes on disk, the order
 * of the front end's calls and the status or error that comes back. RecordingFrontEnd answers the
 * run from its fields and logs what it is told, so a test sets target and length, starts the run,
 * then reads calls and progress. RunOptions replaces the facts about the volume, hands in a stop
 * flag or picks the thread that makes lines, which lets most disk limits be tested without such a
 * disk. Expected bytes come from referenceFile. Resume points, strides and split plans are also
 * tested directly.
 */
#include "combination/lines.h"
#include "combination/splitplan.h"
#include "common/closedfolder.h"
#include "common/testfiles.h"
#include "platform/outputerror.h"
#include "run/generationrun.h"
#include "run/resumepoint.h"
#include "texts/refusaltexts.h"
#include "texts/runtexts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <csignal>
#include <functional>
#include <sys/mount.h>
#include <utility>

using namespace combination;
using namespace platform;
using namespace run;
using namespace testfiles;

namespace {

// Records every call the run makes, in order.
class RecordingFrontEnd : public RunFrontEnd {
public:
    // Left empty, the run ends as cancelled. The resume tests set the target's third value, which
    // makes the run continue the file at that path instead of beginning it again.
    std::optional<OutputTarget> target;
    int length = 10;
    // A nonzero value replaces length from inside a progress report, while the run is under way; a
    // run that read the length again would then produce lines of another width. Zero leaves length
    // alone.
    int lengthAfterFirstReport = 0;
    // Progress reports that follow each other share one entry, so the expected lists don't depend
    // on how many reports a length brings. The single reports are kept in progress.
    QStringList calls;
    QList<QPair<qint64, qint64>> progress;
    int lengthReads = 0;
    // Called from within reportProgress once the report is recorded, so a test can raise a stop
    // flag or fill the disk at a known index before the report returns.
    std::function<void(std::int64_t)> onProgress;

    std::optional<OutputTarget> askOutputTarget() override
    {
        calls << "ask";
        return target;
    }
    int readLength() override
    {
        ++lengthReads;
        return length;
    }
    void setStartEnabled(bool enabled) override { calls << (enabled ? "enable" : "disable"); }
    void reportProgress(std::int64_t index, std::int64_t total) override
    {
        // last() needs a list that isn't empty. Before the first report the empty progress list
        // ends the check early; later, even after a test has cleared calls, "ask" and "disable"
        // come in ahead of any progress.
        if (progress.isEmpty() || calls.last() != "progress")
            calls << "progress";
        progress << qMakePair(qint64(index), qint64(total));
        if (lengthAfterFirstReport != 0)
            length = lengthAfterFirstReport;
        if (onProgress)
            onProgress(index);
    }
    void reportCompletion(Completion completion) override
    {
        calls << "info:" + QString::fromStdString(texts::completionText(completion));
    }
};

using Status = RunResult::Status;
using Progress = QList<QPair<qint64, qint64>>;

// Gives each index the same total, in the form the front end records: progressOf(256, {0, 100}) is
// (0, 256), (100, 256).
Progress progressOf(qint64 total, std::initializer_list<qint64> indices)
{
    Progress list;
    for (const qint64 index : indices)
        list << qMakePair(index, total);
    return list;
}

// A small tmpfs of its own, where root may mount one; the tests that need a
// real full file system skip elsewhere.
class SmallFileSystem {
public:
    // Mounts over the temporary folder. A mount that fails raises no error, and filePath() then
    // still points into the ordinary folder on the ordinary disk, so ask mounted() before filling
    // anything up.
    explicit SmallFileSystem(const char* options)
    {
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_folder.path()).constData(), "tmpfs", 0, options) == 0;
    }
    // The body runs before m_folder is destroyed, so the mount is gone when QTemporaryDir removes
    // its folder; a mount point can't be removed. MNT_DETACH takes the mount away even if a file
    // on it is still open.
    ~SmallFileSystem()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder.path()).constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    QString filePath(const QString& name) const { return m_folder.filePath(name); }

private:
    QTemporaryDir m_folder;
    bool m_mounted = false;
};

// Writes a file until its file system is full; returns the bytes it got in.
qint64 fillUp(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    const QByteArray block(4096, 'x');
    qint64 total = 0;
    // QFile buffers writes, so without the flush a full disk would show up late and the total
    // would be too high. The block that fails isn't counted: the result is a multiple of 4096. The
    // file stays behind and keeps the space taken.
    while (file.write(block) == block.size() && file.flush())
        total += block.size();
    return total;
}

// Holds for empty bytes and for the whole output too, so callers that need a certain length must
// check the size as well.
bool isBeginningOfOutput(const QByteArray& bytes, int length)
{
    return referenceFile(length).startsWith(bytes);
}

} // namespace

class TestGenerationRun : public QObject {
    Q_OBJECT

private slots:
    // The rows cover both strides: totals of 256 and 1024 report every 100 lines, 2048 and 8192
    // every 1000. The last report is the total itself, such as 256 after 200, though it is no
    // multiple of the stride.
    void wholeRun_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<Progress>("progress");
        QTest::newRow("8") << 8 << progressOf(256, {0, 100, 200, 256});
        QTest::newRow("10") << 10 << progressOf(1024, {0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1024});
        QTest::newRow("11") << 11 << progressOf(2048, {0, 1000, 2000, 2048});
        QTest::newRow("13") << 13 << progressOf(8192, {0, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 8192});
    }
    void wholeRun()
    {
        QFETCH(int, length);
        QFETCH(Progress, progress);
        QTemporaryDir folder;
        const QString path = folder.filePath("výstup.txt");
        // Puts an existing file in the way. This source is longer than the 3,986 bytes of the
        // output for length 8, so old bytes left after the new end would make the comparison fail.
        QFile::copy(QFINDTESTDATA("tst_generationrun.cpp"), path);
        RecordingFrontEnd frontEnd;
        frontEnd.length = length;
        frontEnd.target = OutputTarget{pathOf(path)};

        QCOMPARE(runGeneration(frontEnd).status, Status::Completed);
        QCOMPARE(frontEnd.calls,
                 QStringList({"ask", "disable", "progress", "enable", "info:Dogenerováno!"}));
        QCOMPARE(frontEnd.progress, progress);
        // One read per run is what keeps the line count and the line width in step if the user
        // changes the length meanwhile.
        QCOMPARE(frontEnd.lengthReads, 1);
        QVERIFY(contents(path) == referenceFile(length));
    }

    void cancelChangesNothing()
    {
        RecordingFrontEnd frontEnd;
        QCOMPARE(runGeneration(frontEnd).status, Status::Cancelled);
        QCOMPARE(frontEnd.calls, QStringList({"ask"}));
        // The target is asked for before the length is read, so a cancelled run neither reads it
        // nor touches the start control.
        QCOMPARE(frontEnd.lengthReads, 0);
    }

    void aLengthChangeDuringTheRunKeepsOneWidth()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("out.txt");
        RecordingFrontEnd frontEnd;
        frontEnd.length = 12;
        frontEnd.lengthAfterFirstReport = 9;
        frontEnd.target = OutputTarget{pathOf(path)};
        QCOMPARE(runGeneration(frontEnd).status, Status::Completed);
        // Length 12 gives 2^12 = 4096 lines. Had the 9 set during the run been taken up, the total
        // would have been 512 or the lines would have been narrower.
        QCOMPARE(frontEnd.progress.last(), qMakePair(qint64(4096), qint64(4096)));
        QVERIFY(contents(path) == referenceFile(12));
    }

    // After a failure the file is closed and the start control is enabled
    // before the error reaches whoever started the run.
    void failures_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("calls");
        const QStringList beforeWriting{"ask", "disable", "enable"};
        // The first two rows fail on opening the path, before any progress: one names a directory,
        // the other treats the plain file as a directory. Both must come out as the same kind.
        QTest::newRow("a folder") << "folder" << 10 << int(OutputError::Kind::AccessDenied) << beforeWriting;
        QTest::newRow("below a file") << "plain/x.txt" << 10 << int(OutputError::Kind::AccessDenied) << beforeWriting;
        // /dev/full can be opened but answers writes with "no space left", so this run gets as far
        // as reporting progress and fails while writing.
        QTest::newRow("a full device") << "/dev/full" << 20 << int(OutputError::Kind::DiskFull)
                                       << QStringList{"ask", "disable", "progress", "enable"};
    }
    void failures()
    {
        QFETCH(QString, relative);
        QFETCH(int, length);
        QFETCH(int, kind);
        QFETCH(QStringList, calls);
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir("folder"));
        QFile plain(folder.filePath("plain"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        RecordingFrontEnd frontEnd;
        frontEnd.length = length;
        frontEnd.target = OutputTarget{pathOf(relative.startsWith('/') ? relative : folder.filePath(relative))};
        // Counted after the plain file is closed and before the run starts, so a higher count
        // afterwards means that the failed run left a file open.
        const int descriptors = openDescriptors();
        try {
            runGeneration(frontEnd);
            // QFAIL returns from the test instead of throwing, so the catch block below can't
            // mistake it for the expected error.
            QFAIL("no error");
        } catch (const OutputError& error) {
            QCOMPARE(int(error.kind()), kind);
        }
        QCOMPARE(frontEnd.calls, calls);
        QCOMPARE(openDescriptors(), descriptors);
        // A run that failed must not have reported the full total, or the user would see a
        // finished bar next to an error.
        if (!frontEnd.progress.isEmpty())
            QVERIFY(frontEnd.progress.last().first < frontEnd.progress.last().second);
    }

    void tooLittleSpaceTouchesNoFile()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("out.txt");
        writeFile(path, "keep me");
        RecordingFrontEnd frontEnd;
        frontEnd.length = 16;
        frontEnd.target = OutputTarget{pathOf(path)};
        RunOptions options;
        // 1,000,000 bytes are fewer than the 1,692,826 that length 16 needs. The figure is made up
        // by the callback, so the real disk's free space plays no part.
        options.volume = [](const OutputFile&) { return VolumeFacts{std::uint64_t(1000000), std::nullopt}; };
        try {
            runGeneration(frontEnd, options);
            QFAIL("no error");
        } catch (const OutputError& error) {
            QCOMPARE(error.kind(), OutputError::Kind::DiskFull);
        }
        QCOMPARE(frontEnd.calls, QStringList({"ask", "disable", "enable"}));
        // The old text is still there, so the space check has to come before the existing file is
        // cut or written over.
        QCOMPARE(contents(path), QByteArray("keep me"));

        // A new file that the run refused is not left behind.
        frontEnd.target = OutputTarget{pathOf(folder.filePath("new.txt"))};
        QVERIFY_THROWS_EXCEPTION(OutputError, runGeneration(frontEnd, options));
        QVERIFY(!QFile::exists(folder.filePath("new.txt")));

        // Exactly the size of the output: 10 x 22 + 90 x 23 + 900 x 24 + 9,000 x 25 + 55,536 x 26
        // bytes. Space that just suffices is accepted, with no reserve on top.
        options.volume = [](const OutputFile&) { return VolumeFacts{std::uint64_t(1692826), std::nullopt}; };
        QCOMPARE(runGeneration(frontEnd, options).status, Status::Completed);
        QVERIFY(contents(folder.filePath("new.txt")) == referenceFile(16));
    }

    void aFileLargerThanTheFileSystemTakesIsRefused()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("fat.txt");
        writeFile(path, "keep me");
        RecordingFrontEnd frontEnd;
        // The shortest length whose output passes 4,294,967,295 bytes: 26 gives 2,606,134,586
        // bytes, 27 gives 5,391,815,738.
        frontEnd.length = 27;
        frontEnd.target = OutputTarget{pathOf(path)};
        RunOptions options;
        options.volume = [](const OutputFile&) {
            // One TiB free rules out a lack of space as the reason, which leaves the file size
            // limit that addFactsOfKind enters for this kind.
            VolumeFacts facts{std::uint64_t(1) << 40, std::nullopt};
            addFactsOfKind(facts, FileSystemKind::Fat);
            return facts;
        };
        try {
            runGeneration(frontEnd, options);
            QFAIL("no error");
        } catch (const OutputError& error) {
            QCOMPARE(QString::fromStdString(texts::outputErrorReason(error)),
                     QString("Soubor bude mít 5.02 GiB (5391815738 B), souborový systém ale pojme soubor nejvýše "
                             "4.00 GiB (4294967295 B)."));
        }
        QCOMPARE(contents(path), QByteArray("keep me"));
    }

    // A file written over in place needs its space where its old bytes are,
    // which a copy-on-write file system cannot promise: refused, untouched.
    void anOverwriteInPlaceOnCopyOnWriteIsRefused()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("out.txt");
        writeFile(path, "keep me");
        // With no new file possible in the folder, the run can't write beside the old file and has
        // to write over it in place, which is the case under test.
        const FolderTakingNoNewFile closed(pathOf(folder.path()));
        if (!closed.done())
            QSKIP("the folder cannot be closed to new files here");
        RecordingFrontEnd frontEnd;
        frontEnd.length = 10;
        frontEnd.target = OutputTarget{pathOf(path)};
        const auto onA = [](FileSystemKind kind) {
            RunOptions options;
            // kind is captured by value because the callback is called after onA has returned; a
            // reference to the parameter would dangle by then.
            options.volume = [kind](const OutputFile&) {
                VolumeFacts facts{std::uint64_t(1) << 40, std::nullopt};
                addFactsOfKind(facts, kind);
                return facts;
            };
            return options;
        };
        try {
            runGeneration(frontEnd, onA(FileSystemKind::CopyOnWrite));
            QFAIL("no error");
        } catch (const OutputError& error) {
            QCOMPARE(error.finding(), OutputError::Finding::OverwriteCannotBeReserved);
        }
        QCOMPARE(contents(path), QByteArray("keep me"));
        // Same folder, same file and same free space, only the kind differs: this shows that the
        // refusal above came from copy-on-write and not from the closed folder.
        QCOMPARE(runGeneration(frontEnd, onA(FileSystemKind::Other)).status, Status::Completed);
        QVERIFY(contents(path) == referenceFile(10));
    }

    // A stop request ends the run after the block being written: the file
    // holds whole lines only, as many as the result says, wherever the lines
    // were made.
    void aStopRequestEndsOnAWholeLine_data()
    {
        QTest::addColumn<LineMaking>("making");
        QTest::newRow("this thread") << LineMaking::ThisThread;
        QTest::newRow("a second thread") << LineMaking::SecondThread;
    }
    void aStopRequestEndsOnAWholeLine()
    {
        QFETCH(LineMaking, making);
        QTemporaryDir folder;
        const QString path = folder.filePath("cut.txt");
        // Atomic because the run reads it through a pointer while the callback writes it. Zero
        // means no request; any signal number stored here comes back as stopSignal. It must
        // outlive the run.
        std::atomic<int> stop{0};
        RecordingFrontEnd frontEnd;
        frontEnd.length = 18;
        frontEnd.target = OutputTarget{pathOf(path)};
        frontEnd.onProgress = [&](std::int64_t index) {
            // Reports come every 1000 lines, so the request falls well inside the 262,144 lines of
            // length 18, with lines already written and lines still to come.
            if (index >= 100000)
                stop = SIGTERM;
        };
        RunOptions options;
        options.stopRequest = &stop;
        options.lineMaking = making;
        const RunResult result = runGeneration(frontEnd, options);
        QCOMPARE(result.status, Status::Interrupted);
        QCOMPARE(result.stopSignal, int(SIGTERM));
        QCOMPARE(result.count, qint64(262144));
        QVERIFY(result.lines > 100000 && result.lines < 262144);
        const QByteArray bytes = contents(path);
        QVERIFY(bytes.endsWith("\r\n"));
        // Ties the reported line count to the file: the size must be that of exactly result.lines
        // lines, so a later resume can go on from there without cutting anything.
        QCOMPARE(qint64(bytes.size()), exactSizeBefore(result.lines, 18));
        QVERIFY(isBeginningOfOutput(bytes, 18));
        QVERIFY(!frontEnd.calls.contains("info:Dogenerováno!"));
        QCOMPARE(frontEnd.calls.last(), QString("enable"));
    }

    // A resumed run first reports the index it goes on from, then the multiples of 1000 after it,
    // then the total: 4321, 5000 and so on up to 8192.
    void resumeCompletesTheOutput_data()
    {
        QTest::addColumn<int>("cutAt");
        QTest::addColumn<Progress>("progress");
        // 13: 8192 lines, 179,114 bytes; line 4321 begins at 93,952, the last one at 179,092.
        QTest::newRow("empty") << 0 << progressOf(8192, {0, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 8192});
        // The first line takes 19 bytes, so 7 bytes hold no whole line and the run starts again at
        // 0.
        QTest::newRow("inside the first line") << 7 << progressOf(8192, {0, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 8192});
        QTest::newRow("on a line end") << 93952 << progressOf(8192, {4321, 5000, 6000, 7000, 8000, 8192});
        QTest::newRow("after the CR") << 93951 << progressOf(8192, {4320, 5000, 6000, 7000, 8000, 8192});
        QTest::newRow("in the middle of a line") << 93960 << progressOf(8192, {4321, 5000, 6000, 7000, 8000, 8192});
        QTest::newRow("one byte short") << 179113 << progressOf(8192, {8191, 8192});
    }
    void resumeCompletesTheOutput()
    {
        QFETCH(int, cutAt);
        QFETCH(Progress, progress);
        QTemporaryDir folder;
        const QString path = folder.filePath("resumed.txt");
        const QByteArray whole = referenceFile(13);
        QCOMPARE(whole.size(), 179114);
        writeFile(path, whole.left(cutAt));
        RecordingFrontEnd frontEnd;
        frontEnd.length = 13;
        frontEnd.target = OutputTarget{pathOf(path), false, true};
        QCOMPARE(runGeneration(frontEnd).status, Status::Completed);
        QCOMPARE(frontEnd.progress, progress);
        QVERIFY(contents(path) == whole);

        // Resuming the finished file writes nothing, so no "progress" entry appears and the user
        // is told that there is nothing to add. Only calls is cleared; progress still holds the
        // first run's reports.
        frontEnd.calls.clear();
        QCOMPARE(runGeneration(frontEnd).status, Status::AlreadyComplete);
        QCOMPARE(frontEnd.calls, QStringList({"ask", "disable", "enable", "info:Soubor už je úplný, není co doplnit."}));
    }

    // A crash can leave zero bytes after the last line that reached the disk:
    // they are cut, with the cut line before them, and the run goes on.
    void resumeCutsAZeroTail_data()
    {
        QTest::addColumn<int>("cutAt");
        QTest::addColumn<int>("zeros");
        QTest::newRow("1 B after a whole line") << 93951 << 1;
        QTest::newRow("4 KiB after a cut line") << 93960 << 4096;
        // Here the zeros reach past the finished output: 93,951 + 1,048,576 = 1,142,527 bytes
        // against 179,114. Writing over them wouldn't be enough; the file has to be shortened.
        QTest::newRow("1 MiB after a whole line") << 93951 << (1 << 20);
        QTest::newRow("a file of zero bytes only") << 0 << 5000;
    }
    void resumeCutsAZeroTail()
    {
        QFETCH(int, cutAt);
        QFETCH(int, zeros);
        QTemporaryDir folder;
        const QString path = folder.filePath("crashed.txt");
        const QByteArray whole = referenceFile(13);
        writeFile(path, whole.left(cutAt) + QByteArray(zeros, '\0'));
        RecordingFrontEnd frontEnd;
        frontEnd.length = 13;
        frontEnd.target = OutputTarget{pathOf(path), false, true};
        QCOMPARE(runGeneration(frontEnd).status, Status::Completed);
        QVERIFY(contents(path) == whole);
    }

    // Resuming needs space for the missing lines only.
    void resumeChecksTheMissingBytes()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("half.txt");
        writeFile(path, referenceFile(16).left(1000000));
        RecordingFrontEnd frontEnd;
        frontEnd.length = 16;
        frontEnd.target = OutputTarget{pathOf(path), false, true};
        RunOptions options;
        std::uint64_t available = 0;
        // Captures available by reference, so the same options give the second run the new figure.
        options.volume = [&](const OutputFile&) { return VolumeFacts{available, std::nullopt}; };
        // 1,000,000 bytes hold 38,888 lines (999,978 bytes) and part of the next one, which is
        // cut; 692,848 bytes are missing.
        available = 600000;
        QVERIFY_THROWS_EXCEPTION(OutputError, runGeneration(frontEnd, options));
        // The cut line is still in the file: a refused resume must not shorten it, so the space
        // check comes before the cut.
        QCOMPARE(contents(path).size(), 1000000);
        // Exactly the 692,848 missing bytes. Asking for the whole 1,692,826 would refuse this run,
        // though the rest is already on the disk.
        available = 1692826 - 999978;
        QCOMPARE(runGeneration(frontEnd, options).status, Status::Completed);
        QVERIFY(contents(path) == referenceFile(16));
    }

    void resumeRefusesWhatIsNotABeginning_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray start = referenceFile(10).left(5000);
        QTest::newRow("another length") << referenceFile(11).left(5000);
        QTest::newRow("foreign text") << QByteArray("Dear diary,\r\ntoday I\r\n");
        QTest::newRow("a wrong first byte") << QByteArray("I") + referenceFile(10).mid(1, 4000);
        // 4,000 bytes are 228 whole lines (3,994 bytes) and six bytes of the next, so what is
        // appended lands inside a cut line. A cut line is dropped only if its bytes match the
        // output; otherwise the file is refused.
        QTest::newRow("a line left out") << referenceFile(10).left(4000) + QByteArray::fromStdString(buildLine(500, 10));
        // Cuts back to the last whole line, at 4,984 of the 5,000 bytes, which leaves 283 lines.
        // The line added after them is well formed but bears the number 99 where 283 is due.
        QTest::newRow("a wrong number") << start.left(start.lastIndexOf("\r\n", start.size() - 3) + 2)
                                               + "lllllIIIll - 99\r\n";
        QTest::newRow("a text after the last line") << referenceFile(10).left(4000) + "xyz";
        // A complete output with something after it is neither finished nor resumable, even if the
        // extra line is itself a genuine one.
        QTest::newRow("a line after the end") << referenceFile(10) + QByteArray::fromStdString(buildLine(0, 10));
        QTest::newRow("LF line ends") << referenceFile(10).left(3000).replace("\r\n", "\n");
        // Beginning and end are both right, so this is caught only by comparing the bytes between
        // them.
        QTest::newRow("a changed byte in the middle") << QByteArray(referenceFile(10).left(4000)).replace(2001, 1, "#");
        // The 100 zeros replace as many bytes, so what follows stands at its right place. Zeros
        // are forgiven only as the tail of the file, never with text after them.
        QTest::newRow("zero bytes in the middle")
            << referenceFile(10).left(1500) + QByteArray(100, '\0') + referenceFile(10).mid(1600, 2400);
        QTest::newRow("zero bytes, then text") << referenceFile(10).left(4000) + QByteArray(64, '\0') + "x";
    }
    void resumeRefusesWhatIsNotABeginning()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir folder;
        const QString path = folder.filePath("foreign.txt");
        writeFile(path, bytes);
        RecordingFrontEnd frontEnd;
        frontEnd.length = 10;
        frontEnd.target = OutputTarget{pathOf(path), false, true};
        QVERIFY_THROWS_EXCEPTION(ResumeRefused, runGeneration(frontEnd));
        // A refused file belongs to the user: nothing in it may change, not even an end that looks
        // like a cut line.
        QCOMPARE(contents(path), bytes);
        QCOMPARE(frontEnd.calls, QStringList({"ask", "disable", "enable"}));
    }

    // Near the ends of the longest outputs, where numbers have ten digits: a
    // range that begins two lines before the point finds it. The same lines
    // at their place in a sparse file are refused, for the zero bytes before
    // them are not the output.
    void resumeFindsItsPlaceInTheLongestOutputs_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<qint64>("nextIndex");
        QTest::addColumn<qint64>("offset");
        QTest::newRow("31 at 2^31 - 1") << 31 << qint64(2147483647) << qint64(97673136652);
        QTest::newRow("32 across 2^31") << 32 << qint64(2147483648) << qint64(99820620346);
        QTest::newRow("32 at 10^9") << 32 << qint64(1000000000) << qint64(45888888890);
        QTest::newRow("32 at the last line") << 32 << qint64(4294967295) << qint64(200752351755);
    }
    void resumeFindsItsPlaceInTheLongestOutputs()
    {
        QFETCH(int, length);
        QFETCH(qint64, nextIndex);
        QFETCH(qint64, offset);
        // Checks the table's offset against the size formula first, since the sparse file below is
        // laid out by it.
        QCOMPARE(exactSizeBefore(nextIndex, length), offset);
        QTemporaryDir folder;
        const QByteArray last = QByteArray::fromStdString(buildLine(nextIndex - 2, length) + buildLine(nextIndex - 1, length));
        // Nine bytes are fewer than a line's characters, so this is a cut line that
        // findResumePoint has to leave out.
        const QByteArray cut = QByteArray::fromStdString(buildLine(nextIndex, length)).left(9);

        const QString rangePath = folder.filePath("range.txt");
        writeFile(rangePath, last + cut);
        OutputShape range = OutputShape::whole(length);
        // The range file holds its two lines from byte 0 on. Moving first makes the search measure
        // offsets from line nextIndex - 2, and so point.offset is the size of those two lines and
        // not the table's offset.
        range.first = nextIndex - 2;
        ResumePoint point;
        try {
            point = findResumePoint(OutputFile::open(pathOf(rangePath), OutputFile::Mode::Resume), range);
        } catch (const ResumeRefused& refused) {
            QFAIL(texts::resumeRefusalText(refused.facts()).c_str());
        }
        QCOMPARE(point.nextIndex, nextIndex);
        QCOMPARE(qint64(point.offset), qint64(last.size()));

        const QString sparsePath = folder.filePath("sparse.txt");
        QFile file(sparsePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(buildLine(0, length)));
        // Seeking past the end leaves a hole that reads as zeros, so a file of up to 200 GB in
        // size takes up hardly any space. The lines then end where the whole output would have
        // them.
        QVERIFY(file.seek(offset - last.size()));
        file.write(last + cut);
        file.close();
        const OutputFile sparse = OutputFile::open(pathOf(sparsePath), OutputFile::Mode::Resume);
        try {
            findResumePoint(sparse, OutputShape::whole(length));
            QFAIL("a file of zero bytes between its first and last lines was taken for the output");
        } catch (const ResumeRefused& refused) {
            const std::string text = texts::resumeRefusalText(refused.facts());
            QVERIFY2(QString::fromStdString(text).startsWith("Řádek 1 se liší"), text.c_str());
        }
    }

    // Progress every 100 items below 2000 items, every 1000 from 2000 on.
    void progressStrides()
    {
        QCOMPARE(progressStride(256), qint64(100));
        QCOMPARE(progressStride(1999), qint64(100));
        QCOMPARE(progressStride(2000), qint64(1000));
        QCOMPARE(progressStride(std::int64_t{1} << 32), qint64(1000));
    }

    // Parts hold as many whole lines as fit; the names keep the extension.
    void splitPlans()
    {
        // 10: lines of 16, 17, 18 and 19 bytes.
        const SplitPlan plan(OutputShape::whole(10), 1000);
        QCOMPARE(plan.partCount(), qint64(19));
        QCOMPARE(plan.part(0).first, qint64(0));
        // 10 lines of 16 bytes and 49 of 17 make 993; one more line of 17 would give 1,010, over
        // the limit of 1,000.
        QCOMPARE(plan.part(0).end, qint64(59));
        QCOMPARE(plan.part(0).size(), std::uint64_t(993));
        QCOMPARE(plan.part(18).first, qint64(996));
        QCOMPARE(plan.part(18).end, qint64(1024));
        std::uint64_t total = 0;
        for (std::int64_t k = 0; k < plan.partCount(); ++k) {
            QVERIFY(plan.part(k).size() <= 1000);
            total += plan.part(k).size();
        }
        // The sum equals the size of the whole output, so the parts neither overlap nor leave a
        // line out.
        QCOMPARE(total, std::uint64_t(18346));
        // The first ten lines take exactly 160 bytes: a part of 160 holds all ten.
        QCOMPARE(SplitPlan(OutputShape::whole(10), 160).part(0).end, qint64(10));
        QCOMPARE(SplitPlan(OutputShape::whole(10), 159).part(0).end, qint64(9));
        // Parts count from 0 but names from 1, with three digits put before the extension, or at
        // the end where there is none: index 18 becomes 019.
        QCOMPARE(plan.partPath("/tmp/out.txt", 0), std::filesystem::path("/tmp/out.001.txt"));
        QCOMPARE(plan.partPath("/tmp/out", 18), std::filesystem::path("/tmp/out.019"));
        // The longest lines take 19 bytes. A part of 18 couldn't hold one whole, and lines aren't
        // divided, so the plan is refused on construction.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, SplitPlan(OutputShape::whole(10), 18));
    }

    // A file system's largest file (FAT: 4 GiB - 1) limits each part of a
    // split output, not the whole: here a volume that takes files of 100 KiB.
    void theLargestFileLimitsEachPart()
    {
        QTemporaryDir folder;
        RunOptions options;
        options.volume = [](const OutputFile&) {
            // The second value is the largest file the volume takes; the free space is large
            // enough not to matter.
            return VolumeFacts{std::uint64_t(1) << 40, std::uint64_t(102400)};
        };
        RecordingFrontEnd frontEnd;
        frontEnd.length = 14;
        frontEnd.target = OutputTarget{pathOf(folder.filePath("parts.txt"))};
        frontEnd.target->splitSize = 102400;
        QCOMPARE(runGeneration(frontEnd, options).status, Status::Completed);
        QByteArray parts;
        // The output is 382,106 bytes, which parts of at most 102,400 bytes hold in four. Joined
        // in order they must give the whole output.
        for (const char* name : {"parts.001.txt", "parts.002.txt", "parts.003.txt", "parts.004.txt"})
            parts += contents(folder.filePath(name));
        QVERIFY(parts == referenceFile(14));

        // A new target without a split size: the same 382,106 bytes now go into one file, which
        // the volume doesn't take.
        frontEnd.target = OutputTarget{pathOf(folder.filePath("whole.txt"))};
        try {
            runGeneration(frontEnd, options);
            QFAIL("a file larger than the volume takes was started");
        } catch (const OutputError& error) {
            QVERIFY2(QString::fromStdString(texts::outputErrorReason(error)).contains("pojme soubor nejvýše 100.00 KiB (102400 B)"), texts::outputErrorReason(error).c_str());
        }
        QVERIFY(!QFile::exists(folder.filePath("whole.txt")));
    }

    // Another program filling the disk during a run cannot make it fail: the
    // whole file's space was set aside before the first line.
    void theReservationHoldsWhileOthersFillTheDisk()
    {
        SmallFileSystem small("size=4m");
        if (!small.mounted())
            QSKIP("mounting a tmpfs needs root");
        RecordingFrontEnd frontEnd;
        frontEnd.length = 16;
        frontEnd.target = OutputTarget{pathOf(small.filePath("out.txt"))};
        // Stays -1 if the first report never comes, and then the range check at the end fails
        // instead of passing on a disk nobody filled.
        qint64 takenByOthers = -1;
        frontEnd.onProgress = [&](std::int64_t index) {
            // By the report of index 0 the space must already be set aside. Filling the disk here
            // leaves the run nothing else to draw on: without the reservation its writes would
            // fail.
            if (index == 0)
                takenByOthers = fillUp(small.filePath("other.bin"));
        };
        QCOMPARE(runGeneration(frontEnd).status, Status::Completed);
        QVERIFY(contents(small.filePath("out.txt")) == referenceFile(16));
        // The rest of the 4 MiB, less the 1,692,826 bytes set aside.
        QVERIFY2(takenByOthers > 2000000 && takenByOthers < 2600000, qPrintable(QString::number(takenByOthers)));
    }
};

// Makes no application object, so code tested here can't rely on an event loop. The moc file is
// included after the class because it needs the full definition.
QTEST_APPLESS_MAIN(TestGenerationRun)
#include "tst_generationrun.moc"
