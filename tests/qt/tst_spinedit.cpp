/*
 * Drives a SpinEdit with simulated keys, pastes and focus changes and checks three things after
 * them: the text it shows, the value it gives and how often it emits changed. Most tests start
 * from the same state, a focused box with range 8 to 32 and its text "10" selected, so that the
 * first key or paste replaces the whole text. The expected counts show that changed follows the
 * text rather than the value: rewriting "40" as "32" on leaving is reported although the value was
 * 32 already.
 */
#include "spinedit.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The window is declared first because the initializers of both children take its address; as
// their parent it also deletes them. The button exists to give the focus somewhere to go when a
// test leaves the box.
struct Fixture {
    QWidget window;
    SpinEdit* spin = new SpinEdit(&window);
    QPushButton* other = new QPushButton("other", &window);

    Fixture()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(spin);
        layout->addWidget(other);
        spin->setRange(8, 32);
        spin->setValue(10);
        window.show();
        window.activateWindow();
        // Focus is only given in an active window, and the tests that leave the box need it to
        // hold the focus first.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        spin->setFocus();
        spin->selectAll();
    }
};

} // namespace

class TestSpinEdit : public QObject {
    Q_OBJECT

private slots:
    void noReportWhileCreatedOrShown()
    {
        QWidget window;
        auto* spin = new SpinEdit(&window);
        // The spy is connected before the range and value are set, so a report from either call,
        // or from showing the window, would be counted.
        QSignalSpy changes(spin, &SpinEdit::changed);
        spin->setRange(8, 32);
        spin->setValue(10);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(changes.count(), 0);
    }

    // Keys typed over the selected text "10"; then the box is left.
    void typing_data()
    {
        // values and texts hold one entry per key, read after that key; reports also counts the
        // rewrite on leaving, if there is one.
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QList<int>>("values");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("textAfterLeaving");
        QTest::addColumn<int>("reports");
        // "4" gives 8 and "40" gives 32, both clamped while the text stays as typed; leaving
        // rewrites it to "32", the third report.
        QTest::newRow("4 then 0") << "40" << QList<int>{8, 32} << QStringList{"4", "40"} << 32 << 3;
        QTest::newRow("5 alone") << "5" << QList<int>{8} << QStringList{"5"} << 8 << 2;
        QTest::newRow("a value in range") << "17" << QList<int>{8, 17} << QStringList{"1", "17"} << 17 << 2;
        // A lone "+" is no number, so the value stays 10; "+1" is clamped to 8, and leaving drops
        // the sign for a fourth report.
        QTest::newRow("a plus sign") << "+12" << QList<int>{10, 8, 12} << QStringList{"+", "+1", "+12"} << 12 << 4;
        QTest::newRow("a minus sign") << "-" << QList<int>{10} << QStringList{"-"} << 10 << 2;
        // The last two texts exceed a 32-bit int, and the value must still stay at the upper
        // limit.
        QTest::newRow("a huge number") << "99999999999" << QList<int>{9, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32}
                                       << QStringList{"9", "99", "999", "9999", "99999", "999999", "9999999",
                                                      "99999999", "999999999", "9999999999", "99999999999"}
                                       << 32 << 12;
        QTest::newRow("letters are refused") << "ab" << QList<int>{10, 10} << QStringList{"10", "10"} << 10 << 0;
        QTest::newRow("32 typed over 10") << "32" << QList<int>{8, 32} << QStringList{"3", "32"} << 32 << 2;
    }
    void typing()
    {
        QFETCH(QString, keys);
        QFETCH(QList<int>, values);
        QFETCH(QStringList, texts);
        QFETCH(int, textAfterLeaving);
        QFETCH(int, reports);
        Fixture fixture;
        QSignalSpy changes(fixture.spin, &SpinEdit::changed);
        for (int k = 0; k < keys.size(); ++k) {
            QTest::keyClick(fixture.spin, keys.at(k).toLatin1());
            QCOMPARE(fixture.spin->value(), values.at(k));
            QCOMPARE(fixture.spin->text(), texts.at(k));
        }
        fixture.other->setFocus();
        // The focus change may need the event loop, so it is polled before the text is checked.
        QTRY_VERIFY(!fixture.spin->hasFocus());
        QCOMPARE(fixture.spin->text(), QString::number(textAfterLeaving));
        QCOMPARE(fixture.spin->value(), textAfterLeaving);
        QCOMPARE(changes.count(), reports);
    }

    // A text pasted over the selected "10" (Ctrl+V): the box shows the length the
    // statistics get, or keeps its text where the paste holds no length.
    void pasting_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("value");
        QTest::newRow("a blank after") << "20 " << "20" << 20;
        QTest::newRow("a blank before") << " 20" << "20" << 20;
        QTest::newRow("a line break after") << "24\n" << "24" << 24;
        // Refused as a whole: neither the 1 nor the 3 is picked out, and "10" stays.
        QTest::newRow("an exponent") << "1e3" << "10" << 10;
        QTest::newRow("a blank inside") << "2 4" << "10" << 10;
        QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("\xD9\xA3\xD9\xA2") << "32" << 32;
        QTest::newRow("full-width digits") << QString::fromUtf8("\xEF\xBC\x92\xEF\xBC\x90") << "20" << 20;
    }
    void pasting()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, shown);
        QFETCH(int, value);
        Fixture fixture;
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(fixture.spin, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(fixture.spin->text(), shown);
        QCOMPARE(fixture.spin->value(), value);
    }

    // An empty text is allowed while typing and leaves the value at 10; leaving the box puts "10"
    // back. Both text changes are reported.
    void emptyTextKeepsTheValue()
    {
        Fixture fixture;
        QSignalSpy changes(fixture.spin, &SpinEdit::changed);
        QTest::keyClick(fixture.spin, Qt::Key_Backspace);
        QCOMPARE(fixture.spin->text(), QString());
        QCOMPARE(fixture.spin->value(), 10);
        fixture.other->setFocus();
        QTRY_COMPARE(fixture.spin->text(), QString("10"));
        QCOMPARE(changes.count(), 2);
    }

    void arrowsStepAndStopAtTheLimits_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("reports");
        QTest::newRow("up") << 10 << int(Qt::Key_Up) << 11 << 1;
        QTest::newRow("down") << 10 << int(Qt::Key_Down) << 9 << 1;
        // At a limit the arrow changes neither text nor value, so nothing is reported.
        QTest::newRow("up at 32") << 32 << int(Qt::Key_Up) << 32 << 0;
        QTest::newRow("down at 8") << 8 << int(Qt::Key_Down) << 8 << 0;
    }
    void arrowsStepAndStopAtTheLimits()
    {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, expected);
        QFETCH(int, reports);
        Fixture fixture;
        fixture.spin->setValue(start);
        // Connected after setValue, so that only the arrow key is counted.
        QSignalSpy changes(fixture.spin, &SpinEdit::changed);
        QTest::keyClick(fixture.spin, Qt::Key(key));
        QCOMPARE(fixture.spin->value(), expected);
        QCOMPARE(fixture.spin->text(), QString::number(expected));
        QCOMPARE(changes.count(), reports);
    }

    // The step starts from the clamped value, not the typed text: "40" counts as 32, so Down gives
    // 31 and not 39.
    void anArrowAfterOutOfRangeTextRewritesIt()
    {
        Fixture fixture;
        QTest::keyClicks(fixture.spin, "40");
        QSignalSpy changes(fixture.spin, &SpinEdit::changed);
        QTest::keyClick(fixture.spin, Qt::Key_Down);
        QCOMPARE(fixture.spin->value(), 31);
        QCOMPARE(fixture.spin->text(), QString("31"));
        QCOMPARE(changes.count(), 1);
    }
};

QTEST_MAIN(TestSpinEdit)
#include "tst_spinedit.moc"
