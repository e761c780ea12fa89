/*
 * Reads outputs block by block through OutputBlocks and compares each block with lines built one
 * at a time by OutputShape. The reader calls next() until it gets an empty span, and endLine()
 * tells after each call where the block ended. The rows run with lines made on the reading thread
 * and on a second one, which must give the same bytes. A last test drops the reader early to see
 * that the second thread ends with it.
 */
#include "combination/lines.h"
#include "combination/lineblocks.h"
#include "combination/outputshape.h"
#include "run/outputblocks.h"

#include <QTest>

#include <algorithm>
#include <string>

using namespace combination;
using namespace run;

namespace {

// The output's bytes of the lines first to end - 1, from the reference lines.
std::string referenceBytes(const OutputShape& shape, std::int64_t first, std::int64_t end)
{
    std::string bytes;
    for (std::int64_t index = first; index < end; ++index)
        bytes += shape.line(index);
    return bytes;
}

} // namespace

class TestOutputBlocks : public QObject {
    Q_OBJECT

private slots:
    void blocksAreTheOutputsBytes_data()
    {
        // The column types must match the values exactly, hence the LL endings for qint64: a plain
        // int in such a column stops the test.
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("plain");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<LineMaking>("making");
        for (const LineMaking making : {LineMaking::ThisThread, LineMaking::SecondThread}) {
            const char* where = making == LineMaking::ThisThread ? "this thread" : "second thread";
            QTest::addRow("%s: 8, one line", where) << 8 << false << 0LL << 1LL << 0LL << making;
            QTest::addRow("%s: 8 whole", where) << 8 << false << 0LL << 256LL << 0LL << making;
            QTest::addRow("%s: 17 whole", where) << 17 << false << 0LL << 131072LL << 0LL << making;
            // Starts at the last of 2^17 = 131,072 lines, so the first block is also the last and
            // holds one line.
            QTest::addRow("%s: 17 plain from its last line", where) << 17 << true << 0LL << 131072LL << 131071LL << making;
            QTest::addRow("%s: 20 across 99999 and 1000000", where) << 20 << false << 99990LL << 1000010LL << 99991LL << making;
            // From 24 on, a block made into a slot that held lines alike is patched.
            QTest::addRow("%s: 24 from its start, past 100000 and 1000000", where) << 24 << false << 0LL << 1300000LL << 0LL << making;
            QTest::addRow("%s: 24 plain, a range", where) << 24 << true << 5000000LL << 5200000LL << 5000077LL << making;
            // 2^24 = 16,777,216 lies inside this range, so a high position of the combination
            // changes on the way.
            QTest::addRow("%s: 25 across bit 24", where) << 25 << false << 16000000LL << 17500000LL << 16000003LL << making;
            QTest::addRow("%s: 26 across 9999999 and 10000000", where) << 26 << false << 9800001LL << 10300000LL << 9800001LL << making;
            QTest::addRow("%s: 32 across 999999999 and 1000000000", where) << 32 << false << 999000000LL << 1000500000LL << 999000013LL << making;
            // The end, 2^32, no longer fits into 32 bits; indices have to stay 64 bits wide up to
            // here.
            QTest::addRow("%s: 32 plain to its end", where) << 32 << true << 4294000000LL << 4294967296LL << 4294000000LL << making;
            QTest::addRow("%s: 32 to its end", where) << 32 << false << 4293000000LL << 4294967296LL << 4293000099LL << making;
        }
    }
    // Each block holds whole lines, exactly the output's bytes at their place,
    // whichever thread made it into whichever slot; the blocks run on to the
    // output's end, all of one count of lines but the last.
    void blocksAreTheOutputsBytes()
    {
        QFETCH(int, length);
        QFETCH(bool, plain);
        QFETCH(qint64, first);
        QFETCH(qint64, end);
        QFETCH(qint64, from);
        QFETCH(LineMaking, making);
        const OutputShape shape{length, plain ? LineFormat::Plain : LineFormat::Numbered, first, end};
        const std::int64_t lines = BlockCut::of(shape, from).lines;

        OutputBlocks blocks(shape, from, making);
        // Before the first next() the end is the starting line, so endLine() can serve as the next
        // line to be made at any time.
        QCOMPARE(blocks.endLine(), std::int64_t(from));
        std::int64_t line = from;
        for (std::span<const char> bytes = blocks.next(); !bytes.empty(); bytes = blocks.next()) {
            const std::int64_t blockEnd = blocks.endLine();
            // The last block is cut at the range's end: from 0 with 256 lines, a cut of 100 would
            // give ends at 100, 200 and 256.
            QCOMPARE(blockEnd, std::min<std::int64_t>(line + lines, end));
            QVERIFY2(std::string(bytes.data(), bytes.size()) == referenceBytes(shape, line, blockEnd),
                     qPrintable(QString("the block of the lines %1 to %2 differs").arg(line).arg(blockEnd - 1)));
            line = blockEnd;
        }
        QCOMPARE(line, std::int64_t(end));
        // Asking again after the end must give another empty span, not wait for a block that
        // nobody makes.
        QVERIFY(blocks.next().empty());
    }

    // A reader that stops early lets the second thread go: nothing waits for it.
    void aReaderMayStopAfterAnyBlock()
    {
        const OutputShape shape = OutputShape::whole(24);
        // Leaves the reader after 0 to 5 blocks. With 0 it is destroyed before anything was read,
        // while the second thread may still be at work; a thread that isn't let go shows as a test
        // that hangs.
        for (int taken = 0; taken < 6; ++taken) {
            OutputBlocks blocks(shape, 0, LineMaking::SecondThread);
            for (int k = 0; k < taken; ++k)
                QVERIFY(!blocks.next().empty());
        }
    }
};

QTEST_APPLESS_MAIN(TestOutputBlocks)
#include "tst_outputblocks.moc"
