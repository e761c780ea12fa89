/*
 * Runs the generation against a front end that answers from preset fields and records what it is
 * asked and told. The tests then compare three things: the order of the calls, the progress pairs
 * and the bytes of the file, which must equal the reference output. Cancelled, failing and
 * space-starved runs go through the same recorder, so that what must not happen is visible as a
 * missing call. Each test method makes its own front end, since the records only grow.
 */
#include "combination/generationrun.h"
#include "combination/lines.h"
#include "combination/outputerror.h"
#include "common/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

using namespace combination;
using namespace testfiles;

namespace {

// Records every call the run makes, in order.
class RecordingFrontEnd : public RunFrontEnd {
public:
    // Left empty, it answers the question as a user who cancels.
    std::optional<OutputTarget> target;
    int length = 10;
    // Zero leaves the length alone; another value replaces it once progress has been reported.
    int lengthAfterFirstReport = 0;
    QStringList calls;
    QList<QPair<qint64, qint64>> progress;
    // Counted apart from the calls, so the expected call lists need no entry for it.
    int lengthReads = 0;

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
        // A row of reports becomes one entry in the calls, while each pair is kept below. The test
        // for an empty list comes first because last() needs an element.
        if (progress.isEmpty() || calls.last() != "progress")
            calls << "progress";
        progress << qMakePair(qint64(index), qint64(total));
        if (lengthAfterFirstReport != 0)
            length = lengthAfterFirstReport;
    }
    void showInformation(const std::string& text) override { calls << "info:" + QString::fromStdString(text); }
};

QList<QPair<qint64, qint64>> expectedProgress(qint64 count, qint64 stride)
{
    QList<QPair<qint64, qint64>> expected;
    // The end is left to the closing pair, so it appears once even when the stride divides the
    // count. For 256 lines and a stride of 100 this gives 0, 100, 200 and then 256.
    for (qint64 i = 0; i < count; i += stride)
        expected << qMakePair(i, count);
    expected << qMakePair(count, count);
    return expected;
}

} // namespace

class TestGenerationRun : public QObject {
    Q_OBJECT

private slots:
    void wholeRun_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<qint64>("stride");
        QTest::newRow("8") << 8 << qint64(100);
        QTest::newRow("10") << 10 << qint64(100);
        // Lengths 10 and 11 stand on either side of the change of stride: 1024 lines are reported
        // by the hundred, 2048 by the thousand.
        QTest::newRow("11") << 11 << qint64(1000);
        QTest::newRow("17") << 17 << qint64(1000);
    }
    void wholeRun()
    {
        QFETCH(int, length);
        QFETCH(qint64, stride);
        QTemporaryDir folder;
        const QString path = folder.filePath("výstup.txt");
        // The target already holds this source text, so the final comparison also proves that old
        // content is replaced and leaves no tail.
        QFile::copy(QFINDTESTDATA("tst_generationrun.cpp"), path);
        RecordingFrontEnd frontEnd;
        frontEnd.length = length;
        frontEnd.target = OutputTarget{pathOf(path)};

        QVERIFY(runGeneration(frontEnd));
        QCOMPARE(frontEnd.calls,
                 QStringList({"ask", "disable", "progress", "enable", "info:Dogenerováno!"}));
        QCOMPARE(frontEnd.progress, expectedProgress(qint64(1) << length, stride));
        QCOMPARE(frontEnd.lengthReads, 1);
        QVERIFY(contents(path) == referenceFile(length));
    }

    // Without a target the run returns false before it disables the start control or reads the
    // length.
    void cancelChangesNothing()
    {
        RecordingFrontEnd frontEnd;
        QVERIFY(!runGeneration(frontEnd));
        QCOMPARE(frontEnd.calls, QStringList({"ask"}));
        QCOMPARE(frontEnd.lengthReads, 0);
    }

    // The length drops from 12 to 9 during the run, yet the total stays 2^12 = 4096 and the lines
    // keep 12 places. The run must work from the length it read at the start.
    void aLengthChangeDuringTheRunKeepsOneWidth()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("out.txt");
        RecordingFrontEnd frontEnd;
        frontEnd.length = 12;
        frontEnd.lengthAfterFirstReport = 9;
        frontEnd.target = OutputTarget{pathOf(path)};
        QVERIFY(runGeneration(frontEnd));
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
        QTest::newRow("a folder") << "folder" << 10 << int(OutputError::Kind::AccessDenied) << beforeWriting;
        // A regular file stands where the path needs a folder, so opening fails and no progress is
        // reported.
        QTest::newRow("below a file") << "plain/x.txt" << 10 << int(OutputError::Kind::AccessDenied) << beforeWriting;
        // Linux lets this device be opened but answers writes with "no space left", so the failure
        // comes after progress has begun.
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
        // Counted before and after the run: a file left open by the failure would raise the
        // number.
        const int descriptors = openDescriptors();
        try {
            runGeneration(frontEnd);
            QFAIL("no error");
        } catch (const OutputError& error) {
            QCOMPARE(int(error.kind()), kind);
        }
        QCOMPARE(frontEnd.calls, calls);
        QCOMPARE(openDescriptors(), descriptors);
        // Runs that fail at opening have no last pair to look at. The others must not have
        // reported completion.
        if (!frontEnd.progress.isEmpty())
            QVERIFY(frontEnd.progress.last().first < frontEnd.progress.last().second);
    }

    void tooLittleSpaceTouchesNoFile()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("out.txt");
        QFile existing(path);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("keep me");
        existing.close();
        RecordingFrontEnd frontEnd;
        frontEnd.length = 16;
        frontEnd.target = OutputTarget{pathOf(path)};
        RunOptions options;
        // The output for length 16 takes 1692826 bytes, so the run must stop at the space check,
        // before it opens the file.
        options.freeSpace = [](const std::filesystem::path&) { return std::optional<std::uintmax_t>(1000000); };
        try {
            runGeneration(frontEnd, options);
            QFAIL("no error");
        } catch (const OutputError& error) {
            QCOMPARE(error.kind(), OutputError::Kind::DiskFull);
        }
        QCOMPARE(frontEnd.calls, QStringList({"ask", "disable", "enable"}));
        QCOMPARE(contents(path), QByteArray("keep me"));

        // Replacing the file frees the 7 bytes of "keep me", so free space that is 7 bytes short
        // of the output is just enough.
        options.freeSpace = [](const std::filesystem::path&) { return std::optional<std::uintmax_t>(1692826 - 7); };
        QVERIFY(runGeneration(frontEnd, options));
        QVERIFY(contents(path) == referenceFile(16));
    }
};

QTEST_APPLESS_MAIN(TestGenerationRun)
#include "tst_generationrun.moc"
