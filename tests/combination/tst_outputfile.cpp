/*
 * Checks the output file and the free space check against real files in temporary folders and
 * against the Linux devices /dev/full and /dev/null. Failures arrive as OutputError, whose kind,
 * text, path and reason are compared. The space check takes its figure from a query function
 * passed to it, so the tests can set the free bytes and see which folder was asked about. Tests
 * that provoke a failure also count the process's open descriptors before and after, to show that
 * none is left behind.
 */
#include "combination/outputerror.h"
#include "combination/outputfile.h"
#include "combination/spacecheck.h"
#include "common/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

using namespace combination;
using namespace testfiles;

class TestOutputFile : public QObject {
    Q_OBJECT

private slots:
    void createsWritesAndReplaces()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("Příliš žluťoučký kůň.txt");
        // The old contents are longer than the new five bytes, so a file that was not emptied
        // first would show its old tail in the comparison below.
        writeFile(path, "older and longer contents");
        OutputFile file = OutputFile::create(pathOf(path));
        file.write("abc\r\n", 5);
        file.close();
        QVERIFY(!file.isOpen());
        QCOMPARE(contents(path), QByteArray("abc\r\n"));
    }

    void cannotCreate_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::newRow("a folder") << "folder";
        QTest::newRow("below a regular file") << "plain.txt/out.txt";
        QTest::newRow("in a missing folder") << "missing/out.txt";
    }
    void cannotCreate()
    {
        QFETCH(QString, relative);
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir("folder"));
        writeFile(folder.filePath("plain.txt"), "x");
        // Taken after the setup, so that a difference at the end can come only from the failed
        // create().
        const int before = openDescriptors();
        try {
            OutputFile::create(pathOf(folder.filePath(relative)));
            QFAIL("no error");
        } catch (const OutputError& error) {
            QCOMPARE(error.kind(), OutputError::Kind::AccessDenied);
            QCOMPARE(QString(error.what()), QString("Access denied"));
            QCOMPARE(QString::fromStdString(error.pathText()), folder.filePath(relative));
            QVERIFY(!error.reason().empty());
        }
        QCOMPARE(openDescriptors(), before);
        QCOMPARE(contents(folder.filePath("plain.txt")), QByteArray("x"));
    }

    void writeToAFullDevice()
    {
        const int before = openDescriptors();
        try {
            // The file lives inside the try block: the exception destroys it on the way out,
            // before the descriptors are counted again. /dev/full can be opened, but writes to it
            // fail as on a full disk.
            OutputFile file = OutputFile::create("/dev/full");
            const std::string block(1 << 20, 'l');
            file.write(block.data(), block.size());
            QFAIL("no error");
        } catch (const OutputError& error) {
            QCOMPARE(error.kind(), OutputError::Kind::DiskFull);
            QCOMPARE(QString(error.what()), QString("Disk Full"));
            QCOMPARE(QString::fromStdString(error.pathText()), QString("/dev/full"));
            QVERIFY(!error.reason().empty());
        }
        QCOMPARE(openDescriptors(), before);
    }

    void spaceCheck_data()
    {
        QTest::addColumn<qint64>("freeBytes");
        QTest::addColumn<QByteArray>("existing");
        QTest::addColumn<qint64>("needed");
        QTest::addColumn<bool>("fits");
        QTest::newRow("room to spare") << qint64(1000) << QByteArray() << qint64(999) << true;
        QTest::newRow("exactly enough") << qint64(1000) << QByteArray() << qint64(1000) << true;
        QTest::newRow("one byte short") << qint64(1000) << QByteArray() << qint64(1001) << false;
        // 1000 free bytes and the 500 of the file to be replaced make room for 1500; the next row
        // asks for 1501 and is refused.
        QTest::newRow("the replaced file counts") << qint64(1000) << QByteArray(500, 'x') << qint64(1500) << true;
        QTest::newRow("short even with it") << qint64(1000) << QByteArray(500, 'x') << qint64(1501) << false;
    }
    void spaceCheck()
    {
        QFETCH(qint64, freeBytes);
        QFETCH(QByteArray, existing);
        QFETCH(qint64, needed);
        QFETCH(bool, fits);
        QTemporaryDir folder;
        const QString path = folder.filePath("out.txt");
        // Rows without contents leave the path missing, so the check is also tried on a file that
        // does not exist yet.
        if (!existing.isEmpty())
            writeFile(path, existing);
        std::filesystem::path askedFor;
        // Stands in for the system: it notes the path it was asked about and answers with the
        // row's figure.
        const FreeSpaceQuery query = [&](const std::filesystem::path& where) {
            askedFor = where;
            return std::optional<std::uintmax_t>(freeBytes);
        };
        bool threw = false;
        try {
            checkSpaceFor(pathOf(path), needed, query);
        } catch (const OutputError& error) {
            threw = true;
            QCOMPARE(error.kind(), OutputError::Kind::DiskFull);
            QVERIFY(!error.reason().empty());
        }
        QCOMPARE(threw, !fits);
        // The question is about the folder, which exists even when the file does not.
        QCOMPARE(askedFor, pathOf(folder.path()));
        // The check itself neither creates the file nor removes the old one.
        QCOMPARE(QFile::exists(path), !existing.isEmpty());
    }

    void noCheckWhereSpaceMeansNothing()
    {
        bool asked = false;
        // An answer of zero would refuse any size, so passing shows that a device is not measured
        // at all.
        const FreeSpaceQuery none = [&](const std::filesystem::path&) {
            asked = true;
            return std::optional<std::uintmax_t>(0);
        };
        checkSpaceFor("/dev/null", 1 << 30, none);
        QVERIFY(!asked);
        // An empty answer means that the free space is unknown, and then even 1 TiB is let
        // through; an exception here would fail the test.
        const FreeSpaceQuery unknown = [](const std::filesystem::path&) { return std::optional<std::uintmax_t>(); };
        QTemporaryDir folder;
        checkSpaceFor(pathOf(folder.filePath("out.txt")), std::int64_t{1} << 40, unknown);
    }

    void systemQueryAnswersForARealFolder()
    {
        QTemporaryDir folder;
        QVERIFY(systemFreeSpace(pathOf(folder.path())).has_value());
        // A folder that cannot be queried gives an empty answer, the same one the check above lets
        // through.
        QVERIFY(!systemFreeSpace(pathOf(folder.filePath("missing"))).has_value());
    }
};

QTEST_APPLESS_MAIN(TestOutputFile)
#include "tst_outputfile.moc"
