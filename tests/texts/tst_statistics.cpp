/*
 * Checks the estimated size of an output and the text that shows it, from the raw figures to the
 * rounded megabytes. Two tests are driven by tables: Qt calls the function ending in _data first,
 * then runs the test once per row. The decimal separator is passed in with each call, so the tests
 * share no state.
 */
#include "combination/estimate.h"
#include "texts/statisticstext.h"

#include <QTest>

using namespace combination;
using namespace texts;

class TestStatistics : public QObject {
    Q_OBJECT

private slots:
    void figures_data()
    {
        // The column types must match both the values streamed into the rows and the QFETCH types.
        // Counts and bytes need 64 bits, as length 32 has 4294967296 lines.
        QTest::addColumn<int>("length");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<int>("digits");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("shown");
        // In these rows bytes equal count * (length + digits + 5): 256 * (8 + 3 + 5) = 4096. A
        // megabyte here is 1048576 bytes, so this shows as 0.00.
        QTest::newRow("8") << 8 << qint64(256) << 3 << qint64(4096) << "0.00";
        QTest::newRow("9") << 9 << qint64(512) << 3 << qint64(8704) << "0.01";
        QTest::newRow("10") << 10 << qint64(1024) << 4 << qint64(19456) << "0.02";
        QTest::newRow("11") << 11 << qint64(2048) << 4 << qint64(40960) << "0.04";
        // 1703936 / 1048576 is exactly 1.625.
        QTest::newRow("16 tie rounds up") << 16 << qint64(65536) << 5 << qint64(1703936) << "1.63";
        QTest::newRow("20") << 20 << qint64(1048576) << 7 << qint64(33554432) << "32.00";
        QTest::newRow("31") << 31 << qint64(2147483648) << 10 << qint64(98784247808) << "94208.00";
        QTest::newRow("32") << 32 << qint64(4294967296) << 10 << qint64(201863462912) << "192512.00";
    }
    void figures()
    {
        QFETCH(int, length);
        QFETCH(qint64, count);
        QFETCH(int, digits);
        QFETCH(qint64, bytes);
        QFETCH(QString, shown);
        const Estimate estimate = estimateOutput(length);
        QCOMPARE(estimate.count, count);
        QCOMPARE(estimate.digits, digits);
        QCOMPARE(estimate.estimatedBytes, bytes);
        // The count is written without digit grouping, and the lines are parted by CR LF with none
        // at the end.
        const QString expected = QString("Počet kombinací: %1,\r\nPřibližná velikost: %2 MB").arg(count).arg(shown);
        QCOMPARE(QString::fromStdString(statisticsText(length, ".")), expected);
    }

    void localeSeparator()
    {
        QCOMPARE(QString::fromStdString(statisticsText(10, ",")),
                 QString("Počet kombinací: 1024,\r\nPřibližná velikost: 0,02 MB"));
        // The separator is a string because this one takes two bytes in UTF-8.
        QCOMPARE(QString::fromStdString(statisticsText(32, "٫")),
                 QString("Počet kombinací: 4294967296,\r\nPřibližná velikost: 192512٫00 MB"));
    }

    // Rounding looks at the exact binary value: 2.675 is stored a little below
    // the tie and goes down, 1.625 is exactly the tie and goes up.
    void twoDecimals_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0.0 << "0.00";
        QTest::newRow("exact tie up") << 1.625 << "1.63";
        QTest::newRow("exact tie 0.125") << 0.125 << "0.13";
        QTest::newRow("just below a tie") << 2.675 << "2.67";
        QTest::newRow("just above a tie") << 0.005 << "0.01";
        QTest::newRow("stored below 0.015") << 0.015 << "0.01";
        // 9.995 is stored slightly below its decimal value, so no carry happens.
        QTest::newRow("carry into units") << 9.995 << "9.99";
        // This value lies above 9.995, so rounding carries through both decimals into the units.
        QTest::newRow("carry at exact tie") << 9.9951171875 << "10.00";
        QTest::newRow("negative tie away from zero") << -1.625 << "-1.63";
        QTest::newRow("large") << 192512.0 << "192512.00";
        // Very small values still come out in fixed notation, without an exponent.
        QTest::newRow("tiny") << 1e-300 << "0.00";
    }
    void twoDecimals()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(QString::fromStdString(formatTwoDecimals(value, ".")), expected);
    }
};

QTEST_APPLESS_MAIN(TestStatistics)
#include "tst_statistics.moc"
