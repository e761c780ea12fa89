/*
 * Checks how an index becomes the text of an output line, how that text reads back as the index,
 * and how the size calculations agree with the bytes built. Fixed strings and byte counts pin the
 * format itself. Loops then compare the calculated sizes with lines that are really built, so a
 * formula and the builder cannot drift apart unnoticed. The tests share no state and can run alone
 * or in any order.
 */
#include "combination/estimate.h"
#include "combination/lines.h"

#include <QTest>

using namespace combination;

// Qt Test runs each private slot as a test and calls a slot ending in _data first to fill the rows
// for its namesake. The names and types in addColumn must match the QFETCH lines, and each row
// gives its values in column order.
class TestLines : public QObject {
    Q_OBJECT

private slots:
    void combinationStrings_data()
    {
        QTest::addColumn<qint64>("index");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("expected");
        QTest::newRow("n8 first") << qint64(0) << 8 << "llllllll";
        QTest::newRow("n8 index 5") << qint64(5) << 8 << "lllllIlI";
        QTest::newRow("n8 last") << qint64(255) << 8 << "IIIIIIII";
        QTest::newRow("n10 index 1") << qint64(1) << 10 << "lllllllllI";
        QTest::newRow("n10 index 2") << qint64(2) << 10 << "llllllllIl";
        QTest::newRow("n10 index 3") << qint64(3) << 10 << "llllllllII";
        QTest::newRow("n10 index 1022") << qint64(1022) << 10 << "IIIIIIIIIl";
        QTest::newRow("n10 index 1023") << qint64(1023) << 10 << "IIIIIIIIII";
        QTest::newRow("n32 top bit") << qint64(2147483648) << 32 << "I" + QString(31, 'l');
        QTest::newRow("n32 last") << qint64(4294967295) << 32 << QString(32, 'I');
        // 261 sets bits 8, 2 and 0; a length of 8 has places for bits 0 to 7 alone, so the text
        // equals that of 5.
        QTest::newRow("bits above the length are dropped") << qint64(256 + 5) << 8 << "lllllIlI";
        QTest::newRow("a longer width pads with l") << qint64(5) << 12 << "lllllllllIlI";
    }
    void combinationStrings()
    {
        QFETCH(qint64, index);
        QFETCH(int, length);
        QFETCH(QString, expected);
        QCOMPARE(QString::fromStdString(BuildCombination(index, length)), expected);
    }

    // Every string the table above builds reads back as its index; anything
    // else is no combination.
    void combinationsReadBack()
    {
        // Each index here fits its length. One with higher bits could not return: 261 at length 8
        // reads back as 5.
        for (const auto& [index, length] : {std::pair<qint64, int>{0, 8}, {5, 8}, {255, 8}, {1023, 10},
                                            {2147483648, 32}, {4294967295, 32}})
            QCOMPARE(indexOfCombination(BuildCombination(index, length)), std::optional<std::int64_t>(index));
        for (const char* other : {"", "lllIx", "lll l", "IIIIIIIIIIIIIIIIIIIIIIIIIIIIIIIII", "0101"})
            QCOMPARE(indexOfCombination(other), std::optional<std::int64_t>());
    }

    void lineFormat()
    {
        QCOMPARE(buildLine(0, 10), std::string("llllllllll - 0\r\n"));
        QCOMPARE(buildLine(1023, 10), std::string("IIIIIIIIII - 1023\r\n"));
        // The longest number at this length has ten digits: 32 + 3 + 10 + 2 = 47 bytes.
        QCOMPARE(buildLine(4294967295, 32), std::string(32, 'I') + " - 4294967295\r\n");
        QCOMPARE(buildLine(2147483648, 32), "I" + std::string(31, 'l') + " - 2147483648\r\n");
    }

    // Every line's length, the longest line, the exact sizes and the estimate
    // follow the one description of a line, in both formats: a change of it
    // that one of them missed fails here.
    void everythingFollowsTheLineDescription()
    {
        for (const LineFormat format : {LineFormat::Numbered, LineFormat::Plain}) {
            // 9 and 10 lie on either side of a change in digit count: 38 and 39 bytes numbered, 33
            // for both when plain.
            for (const std::int64_t index : {0LL, 9LL, 10LL, 99999LL, 4294967295LL}) {
                const std::string text = buildLine(index, 32, format);
                QCOMPARE(int(text.size()), line::size(32, decimalDigits(index), format));
                QVERIFY(text.ends_with(line::end(format)));
                QCOMPARE(text.find(line::kSeparator) == 32, format == LineFormat::Numbered);
            }
            std::int64_t sum = 0;
            for (std::int64_t i = 0; i < combinationCount(12); ++i)
                sum += std::int64_t(buildLine(i, 12, format).size());
            QCOMPARE(exactSizeBefore(combinationCount(12), 12, format), sum);
        }
        QCOMPARE(kMaxLineLength, buildLine(combinationCount(kMaxLength) - 1, kMaxLength).size());
        // The estimate counts every line as long as a line numbered with the count would be.
        for (const int length : {kMinLength, 20, kMaxLength}) {
            const Estimate estimate = estimateOutput(length);
            // The count is one past the last index, but only the line's size matters here. At
            // length 20, a count of 1048576 has seven digits: 32 bytes a line.
            QCOMPARE(estimate.estimatedBytes,
                     std::int64_t(buildLine(estimate.count, length).size()) * estimate.count);
        }
    }

    // A text that begins with a whole line of an output tells its index; a
    // cut line, another length, another format or a wrong number does not.
    void lineAtTheStartOfAText()
    {
        const std::optional<std::int64_t> none;
        QCOMPARE(indexOfLineAtStart("lllllllIlI - 5\r\nrest", 10, LineFormat::Numbered), std::optional<std::int64_t>(5));
        QCOMPARE(indexOfLineAtStart("IIIIIIII\n", 8, LineFormat::Plain), std::optional<std::int64_t>(255));
        // Without its LF the line may have been cut, so it is refused although its number is
        // right.
        QCOMPARE(indexOfLineAtStart("lllllllIlI - 5\r", 10, LineFormat::Numbered), none);
        QCOMPARE(indexOfLineAtStart("lllllllIlI - 6\r\n", 10, LineFormat::Numbered), none);
        QCOMPARE(indexOfLineAtStart("lllllllIlI - 5\r\n", 11, LineFormat::Numbered), none);
        QCOMPARE(indexOfLineAtStart("lllllllIlI - 5\r\n", 10, LineFormat::Plain), none);
        QCOMPARE(indexOfLineAtStart("", 8, LineFormat::Plain), none);
    }

    void isBitSet()
    {
        QVERIFY(IsBitSet(5, 0));
        QVERIFY(!IsBitSet(5, 1));
        QVERIFY(IsBitSet(5, 2));
        QVERIFY(IsBitSet(std::int64_t{1} << 31, 31));
        // 2^31 - 1 sets bits 0 to 30, so bit 31 is the first clear one.
        QVERIFY(!IsBitSet((std::int64_t{1} << 31) - 1, 31));
    }

    void exactSize_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<qint64>("bytes");
        // 256 lines of 13 bytes besides the number make 3328; the digits add 10 + 180 + 468 = 658.
        QTest::newRow("8") << 8 << qint64(3986);
        QTest::newRow("10") << 10 << qint64(18346);
        QTest::newRow("11") << 11 << qint64(39850);
        QTest::newRow("16") << 16 << qint64(1692826);
    }
    void exactSize()
    {
        QFETCH(int, length);
        QFETCH(qint64, bytes);
        QCOMPARE(exactFileSize(length), bytes);
    }

    void exactSizeIsTheSumOfTheLines()
    {
        for (int length = kMinLength; length <= 18; ++length) {
            std::int64_t sum = 0;
            for (std::int64_t i = 0; i < combinationCount(length); ++i)
                sum += static_cast<std::int64_t>(buildLine(i, length).size());
            QCOMPARE(exactFileSize(length), sum);
        }
    }
};

QTEST_APPLESS_MAIN(TestLines)
#include "tst_lines.moc"
