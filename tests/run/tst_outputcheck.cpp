#include "combination/outputshape.h"
#include "platform/filereader.h"
#include "platform/outputfile.h"
#include "run/outputblocks.h"
#include "run/outputcheck.h"

#include <QTemporaryDir>
#include <QTest>

#include <cstdint>
#include <fstream>
#include <string>

using namespace combination;
using namespace run;

namespace {

// Bytes this process has read so far, by any read call (Linux: /proc/self/io).
std::uint64_t bytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return 0;
}

} // namespace

class TestOutputCheck : public QObject {
    Q_OBJECT

private slots:
    // The two lanes of a check of a regular file: once one lane finds a
    // difference, the other stops before its next block instead of reading
    // the rest of the file, and the earliest difference is the one told.
    void aDifferenceStopsBothLanes()
    {
        QTemporaryDir folder;
        const std::string path = folder.filePath("out23.txt").toStdString();
        const OutputShape shape = OutputShape::whole(23);
        {
            std::ofstream out(path, std::ios::binary);
            OutputBlocks blocks(shape, 0, LineMaking::ThisThread);
            for (std::span<const char> block = blocks.next(); !block.empty(); block = blocks.next())
                out.write(block.data(), std::streamsize(block.size()));
        }
        {
            std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(100);
            file.put('x');
        }
        platform::FileReader reader = platform::FileReader::open(path);
        QVERIFY(reader.readsAnywhere());
        const std::uint64_t before = bytesRead();
        const Agreement agreement = compareWithOutput(reader, shape, {}, LineMaking::SecondThread);
        const std::uint64_t read = bytesRead() - before;
        QCOMPARE(agreement.differs, true);
        QCOMPARE(agreement.same, std::uint64_t(100));
        // Read on to the end, the second lane would take half the file (145 MB).
        QVERIFY2(read < shape.size() / 4, qPrintable(QString("%1 bytes read of %2").arg(read).arg(shape.size())));
    }
};

QTEST_APPLESS_MAIN(TestOutputCheck)
#include "tst_outputcheck.moc"
