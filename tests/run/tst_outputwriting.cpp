#include "combination/splitplan.h"
#include "common/testfiles.h"
#include "platform/outputfile.h"
#include "run/outputpreparation.h"
#include "run/outputwriting.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <sys/resource.h>
#include <utility>
#include <vector>

using namespace run;
using namespace testfiles;
using combination::OutputShape;
using platform::OutputFile;

// The writing of a prepared output, reached directly: where a stop ends it,
// what a failed write leaves, and the progress it reports across parts.
class TestOutputWriting : public QObject {
    Q_OBJECT

    class RecordingFrontEnd : public RunFrontEnd {
    public:
        std::vector<std::int64_t> progress;
        std::vector<std::int64_t> syncing;
        std::atomic<int> stop{0};
        // The stop is asked for once progress reaches this index.
        std::int64_t stopAt = -1;

        std::optional<OutputTarget> askOutputTarget() override { return std::nullopt; }
        int readLength() override { return 0; }
        void setStartEnabled(bool) override {}
        void reportProgress(std::int64_t index, std::int64_t) override
        {
            progress.push_back(index);
            if (stopAt >= 0 && index >= stopAt)
                stop = SIGTERM;
        }
        void reportSyncing(std::int64_t index, std::int64_t) override
        {
            if (syncing.empty() || syncing.back() != index)
                syncing.push_back(index);
        }
        void reportCompletion(Completion) override {}
    };

    static OutputTarget splitTarget(const QString& path, std::uint64_t partSize)
    {
        OutputTarget target;
        target.path = pathOf(path);
        target.splitSize = partSize;
        return target;
    }

    static QByteArray partOf(const QByteArray& whole, const OutputShape& shape, const OutputShape& part)
    {
        return whole.mid(qsizetype(shape.offsetOf(part.first)), qsizetype(part.size()));
    }

private slots:
    // A stop asked for in the second of five parts: that part ends whole (a
    // part is smaller than a block, so the stop comes between parts), the
    // parts before it are in place, the three after it are gone, and the
    // progress counts the whole output's lines from 0 at every stride.
    void aStopEndsTheSetAfterThePartItCameInAndTheEmptyPartsGo()
    {
        QTemporaryDir folder;
        const QString base = folder.filePath("s.txt");
        const OutputShape shape = OutputShape::whole(14);
        const OutputTarget target = splitTarget(base, 80000);
        const OutputParts parts(target, shape);
        QCOMPARE(parts.count(), std::int64_t(5));
        RecordingFrontEnd frontEnd;
        frontEnd.stopAt = parts.shape(1).first;
        RunOptions options;
        options.stopRequest = &frontEnd.stop;
        PreparedOutput output = prepareOutput(target, parts, shape, options, frontEnd);
        ProgressCounter progress{frontEnd, shape, 1000, 0};

        const PartsWritten written = writeAllParts(output, parts, false, progress, options);
        QCOMPARE(written.lastPart, std::int64_t(1));
        QCOMPARE(written.lines.stopSignal, SIGTERM);
        QCOMPARE(written.lines.end, parts.shape(1).end);
        const QByteArray whole = referenceFile(14);
        for (std::int64_t k = 0; k < parts.count(); ++k) {
            const QString part = QString::fromStdString(parts.path(k).string());
            if (k <= 1)
                QCOMPARE(contents(part), partOf(whole, shape, parts.shape(k)));
            else
                QVERIFY2(!QFile::exists(part), qPrintable(part));
        }
        std::vector<std::int64_t> strides;
        for (std::int64_t index = 0; index < parts.shape(1).end; index += 1000)
            strides.push_back(index);
        QCOMPARE(frontEnd.progress, strides);
        QCOMPARE(frontEnd.syncing, (std::vector<std::int64_t>{parts.shape(0).end, parts.shape(1).end}));
    }

    // A write that the system refuses midway (here the process's file size
    // limit): the part is cut back to its last whole line and the failure
    // names that part and line.
    void aFailedWriteLeavesItsPartOnAWholeLine()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("cut.txt");
        const OutputShape shape = OutputShape::whole(18);
        OutputTarget target;
        target.path = pathOf(path);
        const OutputParts parts(target, shape);
        PreparedOutput output{HeldFiles(1, parts.path(0)), {}, 0, shape.first};
        output.files.hold(0, OutputFile::open(parts.path(0)));
        RecordingFrontEnd frontEnd;
        ProgressCounter progress{frontEnd, shape, 1000, 0};

        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit before {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
        struct rlimit limited = before;
        limited.rlim_cur = 3000001;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        std::optional<CutAfterFailure> failure;
        try {
            writeAllParts(output, parts, false, progress, RunOptions{});
        } catch (const CutAfterFailure& cut) {
            failure = cut;
        }
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, previousHandler);

        QVERIFY2(failure.has_value(), "the write past the limit did not fail");
        QCOMPARE(failure->part(), std::int64_t(0));
        QVERIFY(!failure->cutFailed());
        const std::int64_t end = shape.lineAt(3000001);
        QCOMPARE(failure->end(), end);
        const QByteArray written = contents(path);
        QCOMPARE(written, referenceFile(18).left(qsizetype(shape.offsetOf(end))));
        QVERIFY(written.endsWith("\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestOutputWriting)
#include "tst_outputwriting.moc"
