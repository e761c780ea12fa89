/*
 * Checks the text forms the command line exchanges with its user, in two table-driven tests. One
 * feeds size texts to the parser and compares the byte counts or the refusal. The other builds the
 * result of a run, has the resume command written for it, splits that into words and parses them
 * again. The request that comes back must name the same output, so a change to the writer or the
 * parser alone shows up here.
 */
#include "cli/cliarguments.h"
#include "cli/sizeargument.h"
#include "command/resumecommand.h"
#include "run/generationrun.h"

#include <QStringList>
#include <QTest>

#include <filesystem>
#include <vector>

using combination::LineFormat;

class TestCliArguments : public QObject {
    Q_OBJECT

private slots:
    void splitSizes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("bytes");
        // Stands for a refused text. No row expects a negative size, so it cannot be mistaken for
        // a result.
        const qint64 none = -1;
        QTest::newRow("bytes") << "1500" << qint64(1500);
        // A letter alone or with iB counts in powers of 1024, a letter with B in powers of 1000:
        // 4K is 4 * 1024 = 4096 bytes, while 1KB is 1000.
        QTest::newRow("KiB") << "4K" << qint64(4096);
        QTest::newRow("MiB") << "3M" << qint64(3145728);
        QTest::newRow("GiB") << "2G" << qint64(2147483648);
        QTest::newRow("k as K") << "1k" << qint64(1024);
        QTest::newRow("KiB spelt out") << "1KiB" << qint64(1024);
        QTest::newRow("KB, powers of 1000") << "1KB" << qint64(1000);
        QTest::newRow("MB") << "1MB" << qint64(1000000);
        QTest::newRow("MiB spelt out") << "2MiB" << qint64(2097152);
        QTest::newRow("GB") << "4GB" << qint64(4000000000);
        QTest::newRow("TiB") << "1T" << qint64(1099511627776);
        QTest::newRow("TB") << "1TB" << qint64(1000000000000);
        // Case matters here although a small k is accepted above.
        QTest::newRow("a lower-case m") << "1m" << none;
        QTest::newRow("Kib") << "1Kib" << none;
        QTest::newRow("an unknown unit") << "12X" << none;
        QTest::newRow("a unit alone") << "K" << none;
        QTest::newRow("empty") << "" << none;
        QTest::newRow("a negative number") << "-5" << none;
        // 17179869184 is 2^34 and G is 2^30, so the product is 2^64, one more than 64 bits hold.
        // An unchecked multiplication would wrap to 0.
        QTest::newRow("too large for its unit") << "17179869184G" << none;
    }
    void splitSizes()
    {
        QFETCH(QString, text);
        QFETCH(qint64, bytes);
        const std::optional<std::uint64_t> parsed = cli::parseSize(text.toStdString());
        QCOMPARE(parsed ? qint64(*parsed) : qint64(-1), bytes);
    }

    // The command that completes a stopped run's file, read by the command
    // line's own parser, asks for that same output.
    void resumeCommandsParseBack_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("plain");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        QTest::addColumn<qint64>("split");
        // The last index is inclusive: length 20 has 2^20 lines, so its whole output ends at
        // 1048575. A split of 0 means a single file.
        QTest::newRow("a whole output") << 20 << false << qint64(0) << qint64(1048575) << qint64(0);
        QTest::newRow("a plain range") << 23 << true << qint64(1000) << qint64(5000000) << qint64(0);
        QTest::newRow("a split set") << 25 << false << qint64(0) << qint64(33554431) << qint64(146800640);
        // The last index lies beyond the signed 32-bit range, so a narrowing on the way there or
        // back would show.
        QTest::newRow("all of them") << 32 << true << qint64(7) << qint64(4294967000) << qint64(4000000000);
    }
    void resumeCommandsParseBack()
    {
        QFETCH(int, length);
        QFETCH(bool, plain);
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        QFETCH(qint64, split);
        run::RunResult result;
        result.length = length;
        result.target.standardOutput = false;
        result.target.path = "/tmp/-out.txt";
        result.target.format = plain ? LineFormat::Plain : LineFormat::Numbered;
        result.target.first = first;
        result.target.last = last;
        if (split)
            result.target.splitSize = std::uint64_t(split);
        // The split at single spaces undoes no shell quoting, so the path above must hold no space
        // and nothing that would be quoted.
        const QStringList words = QString::fromStdString(command::resumeCommand(result)).split(' ');
        QCOMPARE(words.first(), QString("kombinace-cli"));
        std::vector<std::filesystem::path> arguments;
        // The parser takes the arguments without the program's name.
        for (const QString& word : words.mid(1))
            arguments.emplace_back(word.toStdString());
        const cli::ParseResult parsed = cli::parseArguments(arguments);
        QVERIFY2(parsed.ok(), parsed.error.c_str());
        QCOMPARE(parsed.request.length, length);
        QVERIFY(parsed.request.target.resume);
        QCOMPARE(parsed.request.target.path, result.target.path);
        QCOMPARE(parsed.request.target.format, result.target.format);
        QCOMPARE(parsed.request.target.first, first);
        QCOMPARE(*parsed.request.target.last, last);
        QCOMPARE(parsed.request.target.splitSize.value_or(0), std::uint64_t(split));
    }
};

QTEST_APPLESS_MAIN(TestCliArguments)
#include "tst_cliarguments.moc"
