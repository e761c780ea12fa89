#include "combination/splitplan.h"

#include <QTest>

using namespace combination;

class TestSplitPlan : public QObject {
    Q_OBJECT

private slots:
    // The parts' numbers have as many digits as the last one, at least three,
    // so that the parts in name order are the output: 999 parts end at .999,
    // 1000 begin at .0001 and end at .1000.
    void partNamesSortInOrder_data()
    {
        QTest::addColumn<qint64>("parts");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("999") << qint64(999) << "o.001.txt" << "o.999.txt";
        QTest::newRow("1000") << qint64(1000) << "o.0001.txt" << "o.1000.txt";
        QTest::newRow("1001") << qint64(1001) << "o.0001.txt" << "o.1001.txt";
    }
    void partNamesSortInOrder()
    {
        QFETCH(qint64, parts);
        QFETCH(QString, first);
        QFETCH(QString, last);
        // Plain lines of 16 are 17 bytes each: a part of 17 bytes holds one.
        const SplitPlan plan(OutputShape{16, LineFormat::Plain, 0, parts}, 17);
        QCOMPARE(plan.partCount(), parts);
        QCOMPARE(QString::fromStdString(plan.partPath("o.txt", 0).string()), first);
        QCOMPARE(QString::fromStdString(plan.partPath("o.txt", parts - 1).string()), last);
    }

    // A part exactly as large as the longest line holds that line.
    void aPartTheSizeOfTheLongestLine()
    {
        // The longest line of 10 is "IIIIIIIIII - 1023" with CR LF: 19 bytes.
        QCOMPARE(SplitPlan(OutputShape::whole(10), 19).partCount(), qint64(1024));
        QVERIFY_THROWS_EXCEPTION(SplitPlanRefused, SplitPlan(OutputShape::whole(10), 18));
    }
};

QTEST_APPLESS_MAIN(TestSplitPlan)
#include "tst_splitplan.moc"
