/*
 * Reads outputs through OutputBlocks and compares the bytes with a reference put together line by
 * line. Rows vary the length, the line format, the range of lines and the starting byte, and run
 * both with the lines made on the calling thread and on a second one. next() hands out blocks
 * until an empty one marks the end, while end() tells the position reached. A second test destroys
 * the reader early, with the second thread still at work.
 */
#include "combination/lines.h"
#include "combination/outputshape.h"
#include "run/outputblocks.h"

#include <QTest>

#include <string>

using namespace combination;
using namespace run;

namespace {

// The output's bytes from `from` on, line by line from the reference lines.
std::string referenceBytes(const OutputShape& shape, std::uint64_t from)
{
    std::string bytes;
    for (std::int64_t index = shape.lineAt(from); index < shape.end; ++index)
        bytes += shape.line(index);
    return bytes.substr(std::size_t(from - shape.offsetOf(shape.lineAt(from))));
}

} // namespace

class TestOutputBlocks : public QObject {
    Q_OBJECT

private slots:
    void blocksAreTheOutputsBytes_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("plain");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<LineMaking>("making");
        const qint64 block = qint64(OutputBlocks::kSize);
        for (const LineMaking making : {LineMaking::ThisThread, LineMaking::SecondThread}) {
            const char* where = making == LineMaking::ThisThread ? "this thread" : "second thread";
            // The LL suffixes matter: Qt Test wants the type of a value to match its column
            // exactly, and the columns are qint64.
            QTest::addRow("%s: 8, one line", where) << 8 << false << 0LL << 1LL << 0LL << making;
            QTest::addRow("%s: 8 whole", where) << 8 << false << 0LL << 256LL << 0LL << making;
            QTest::addRow("%s: 17 whole, four blocks", where) << 17 << false << 0LL << 131072LL << 0LL << making;
            QTest::addRow("%s: 17 plain", where) << 17 << true << 0LL << 131072LL << 0LL << making;
            QTest::addRow("%s: 17 from a byte inside a line", where) << 17 << false << 0LL << 131072LL << 1234567LL << making;
            QTest::addRow("%s: 17 from a block's end", where) << 17 << false << 0LL << 131072LL << block << making;
            // 17 has 131,072 lines and 3,558,906 bytes, so this offset leaves a single byte, the
            // LF of the last line.
            QTest::addRow("%s: 17 from the last byte", where) << 17 << false << 0LL << 131072LL << 3558905LL << making;
            // The numbers grow from five to six digits and then to seven inside this range, so the
            // length of a line changes twice on the way.
            QTest::addRow("%s: 20 across 99999 and 1000000", where) << 20 << false << 99990LL << 1000010LL << 0LL << making;
            QTest::addRow("%s: 32 near its end", where) << 32 << false << 4294900000LL << 4294967296LL << 0LL << making;
            QTest::addRow("%s: 24 plain, a range", where) << 24 << true << 5000000LL << 5200000LL << 77LL << making;
        }
    }
    // Each block is exactly the output's bytes at its place, whichever
    // thread made it; the blocks are whole but the last and end with the output.
    void blocksAreTheOutputsBytes()
    {
        QFETCH(int, length);
        QFETCH(bool, plain);
        QFETCH(qint64, first);
        QFETCH(qint64, end);
        QFETCH(qint64, from);
        QFETCH(LineMaking, making);
        const OutputShape shape{length, plain ? LineFormat::Plain : LineFormat::Numbered, first, end};
        const std::string expected = referenceBytes(shape, std::uint64_t(from));

        OutputBlocks blocks(shape, std::uint64_t(from), making);
        QCOMPARE(blocks.end(), std::uint64_t(from));
        std::string got;
        for (std::span<const char> bytes = blocks.next(); !bytes.empty(); bytes = blocks.next()) {
            // If bytes remain after this block it is not the last one, and only the last may be
            // shorter than kSize.
            if (got.size() + bytes.size() < expected.size())
                QCOMPARE(bytes.size(), OutputBlocks::kSize);
            const std::uint64_t start = std::uint64_t(from) + got.size();
            QVERIFY2(std::string(bytes.data(), bytes.size()) == expected.substr(got.size(), bytes.size()),
                     qPrintable(QString("the block at byte %1 differs").arg(start)));
            got.append(bytes.data(), bytes.size());
            QCOMPARE(blocks.end(), std::uint64_t(from) + got.size());
        }
        // The loop compares only what was handed out, so an output that ended too early shows up
        // here.
        QCOMPARE(got.size(), expected.size());
        QCOMPARE(blocks.end(), shape.size());
        // Asking again after the end has to give an empty block once more, neither waiting nor
        // starting over.
        QVERIFY(blocks.next().empty());
    }

    // A reader that stops early lets the second thread go: nothing waits for it.
    void aReaderMayStopAfterAnyBlock()
    {
        const OutputShape shape = OutputShape::whole(22);
        for (int taken = 0; taken < 4; ++taken) {
            // Destroyed at the end of each pass, long before the 4,194,304 lines are made. The
            // destructor has to end the second thread, even when no block was taken, or the test
            // would hang here.
            OutputBlocks blocks(shape, 0, LineMaking::SecondThread);
            for (int k = 0; k < taken; ++k)
                QCOMPARE(blocks.next().size(), OutputBlocks::kSize);
        }
    }
};

QTEST_APPLESS_MAIN(TestOutputBlocks)
#include "tst_outputblocks.moc"
