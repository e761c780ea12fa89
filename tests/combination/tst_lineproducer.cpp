#include "combination/lineproducer.h"
#include "combination/lines.h"

#include <QTest>

#include <vector>

using namespace combination;

namespace {

std::string referenceLines(int length, std::int64_t first, std::int64_t end,
                           LineFormat format = LineFormat::Numbered)
{
    std::string text;
    for (std::int64_t i = first; i < end; ++i)
        text += buildLine(i, length, format);
    return text;
}

// Runs the producer with buffers of one capacity and checks that it never
// stores past the capacity it was given.
std::string producedLines(int length, std::int64_t first, std::int64_t end, std::size_t capacity,
                          LineFormat format = LineFormat::Numbered)
{
    constexpr char kGuard = '#';
    // Room for a whole block beyond the capacity, so that a producer that
    // overruns it fails here instead of corrupting the heap.
    constexpr std::size_t kGuardBytes = 1 << 16;
    LineProducer producer(length, first, end, format);
    std::vector<char> buffer(capacity + kGuardBytes, kGuard);
    std::string text;
    while (!producer.finished()) {
        const std::size_t written = producer.fill(buffer.data(), capacity);
        if (written == 0) {
            QTest::qFail("the producer made no progress", __FILE__, __LINE__);
            return text;
        }
        for (std::size_t k = capacity; k < buffer.size(); ++k) {
            if (buffer[k] != kGuard) {
                QTest::qFail("the producer stored past its capacity", __FILE__, __LINE__);
                return text;
            }
        }
        text.append(buffer.data(), written);
    }
    return text;
}

void addRange(const char* name, int length, std::int64_t first, std::int64_t end)
{
    QTest::newRow(name) << length << qint64(first) << qint64(end);
}

} // namespace

class TestLineProducer : public QObject {
    Q_OBJECT

private slots:
    void wholeFilesEqualTheReference_data()
    {
        QTest::addColumn<int>("length");
        for (int length = kMinLength; length <= 20; ++length)
            QTest::addRow("%d", length) << length;
    }
    void wholeFilesEqualTheReference()
    {
        QFETCH(int, length);
        const std::string expected = referenceLines(length, 0, combinationCount(length));
        QCOMPARE(std::int64_t(expected.size()), exactFileSize(length));
        const std::string produced = producedLines(length, 0, combinationCount(length), 1 << 20);
        QVERIFY(produced == expected);
    }

    // Ranges that start and stop anywhere, cross digit-count changes and the
    // top of the 31- and 32-bit ranges.
    void rangesEqualTheReference_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("end");
        addRange("n31 around 2^31 - 1", 31, (std::int64_t{1} << 31) - 5003, (std::int64_t{1} << 31));
        addRange("n32 around 2^31", 32, (std::int64_t{1} << 31) - 4999, (std::int64_t{1} << 31) + 5007);
        addRange("n32 to the last index", 32, (std::int64_t{1} << 32) - 10003, std::int64_t{1} << 32);
        addRange("n30 across 10^9", 30, 999999000 - 3, 1000001000 + 1);
        addRange("n24 across 10^7", 24, 9999000 + 7, 10001000);
        addRange("n17 from an odd start", 17, 12345, 23456);
        addRange("a single line", 32, 4294967295, 4294967296);
    }
    void rangesEqualTheReference()
    {
        QFETCH(int, length);
        QFETCH(qint64, first);
        QFETCH(qint64, end);
        const std::string expected = referenceLines(length, first, end);
        QVERIFY(producedLines(length, first, end, 1 << 20) == expected);
    }

    // Small and odd capacities put the end of a buffer at every kind of place.
    void anyCapacityGivesTheSameBytes()
    {
        const std::string expected = referenceLines(12, 0, combinationCount(12));
        for (std::size_t capacity : {std::size_t(80), std::size_t(97), std::size_t(1000), std::size_t(4099)})
            QVERIFY2(producedLines(12, 0, combinationCount(12), capacity) == expected,
                     qPrintable(QString("capacity %1").arg(capacity)));
        const std::string top = referenceLines(32, (std::int64_t{1} << 32) - 3000, std::int64_t{1} << 32);
        QVERIFY(producedLines(32, (std::int64_t{1} << 32) - 3000, std::int64_t{1} << 32, 111) == top);
    }

    // The stores of a line reach 16 bytes past its combination: a buffer that
    // ends one byte before, at or one byte after that reach, after whole lines,
    // for lengths whose reach is longer than the 32-byte store.
    void capacitiesAtTheReachOfTheLastLine_data()
    {
        QTest::addColumn<int>("length");
        for (const int length : {17, 24, 32})
            QTest::newRow(qPrintable(QString::number(length))) << length;
    }
    void capacitiesAtTheReachOfTheLastLine()
    {
        QFETCH(int, length);
        // From 10^6 on every number has seven digits: lines of length + 12 bytes.
        const std::int64_t first = 1000000;
        const std::int64_t end = first + 500;
        const std::size_t line = std::size_t(length) + 12;
        const std::string expected = referenceLines(length, first, end);
        for (const std::size_t lines : {std::size_t(1), std::size_t(3)}) {
            for (const std::size_t beyond : {std::size_t(length) + 15, std::size_t(length) + 16, std::size_t(length) + 17}) {
                const std::size_t capacity = lines * line + beyond;
                QVERIFY2(producedLines(length, first, end, capacity) == expected,
                         qPrintable(QString("capacity %1").arg(capacity)));
            }
        }
    }

    // Plain strings: the combination and LF, for whole outputs, ranges and small buffers.
    void plainLinesEqualTheReference_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<qint64>("bytes");
        QTest::newRow("8 whole") << 8 << qint64(0) << qint64(256) << (1 << 20) << qint64(2304);
        QTest::newRow("13 whole, small buffer") << 13 << qint64(0) << qint64(8192) << 61 << qint64(114688);
        QTest::newRow("20 whole") << 20 << qint64(0) << qint64(1048576) << (1 << 20) << qint64(22020096);
        QTest::newRow("32 across 2^31") << 32 << qint64(2147483000) << qint64(2147484000) << 1000
                                        << qint64(33000);
        QTest::newRow("32 to the end") << 32 << qint64(4294966000) << qint64(4294967296) << (1 << 20)
                                       << qint64(42768);
    }
    void plainLinesEqualTheReference()
    {
        QFETCH(int, length);
        QFETCH(qint64, first);
        QFETCH(qint64, end);
        QFETCH(int, capacity);
        QFETCH(qint64, bytes);
        const std::string expected = referenceLines(length, first, end, LineFormat::Plain);
        QCOMPARE(qint64(expected.size()), bytes);
        QVERIFY(producedLines(length, first, end, std::size_t(capacity), LineFormat::Plain) == expected);
    }

    void tooSmallABufferTakesNothing()
    {
        LineProducer producer(32, 0, 10);
        char buffer[40];
        QCOMPARE(producer.fill(buffer, sizeof buffer), std::size_t(0));
        QCOMPARE(producer.next(), std::int64_t(0));
    }
};

QTEST_APPLESS_MAIN(TestLineProducer)
#include "tst_lineproducer.moc"
