/*
 * Runs the output file classes against real files, links, pipes and devices, and compares what is
 * left on disk with what was there before. The usual path of an output is open, write, finish,
 * confirmWhole, putInPlace and close; tests stop, repeat or disturb it at chosen points to see
 * which bytes survive. Space checks run on invented volume facts handed in through a query
 * function, so their limits can be hit to the byte without filling a disk. The remaining tests
 * feed names to plain string functions: Windows device names and the quoting of names for a shell
 * and for cmd. Rows come from the _data slot that bears the test's name. Process-wide settings
 * such as the umask, the file size limit and the source of drawn names are put back before the
 * checks that follow them.
 */
#include "common/closedfolder.h"
#include "common/testfiles.h"
#include "platform/devicename.h"
#include "platform/filereader.h"
#include "platform/outputerror.h"
#include "platform/outputfile.h"
#include "platform/quotedname.h"
#include "platform/replacementname.h"
#include "platform/spacecheck.h"
#include "platform/volume.h"
#include "texts/refusaltexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <filesystem>
#include <csignal>
#include <fcntl.h>
#include <vector>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace platform;
using namespace testfiles;

namespace {

// An extended attribute of the file (an ACL is one), or nothing.
QByteArray attributeOf(const QString& path, const QByteArray& name)
{
    // The buffer bounds what can be read: for a value longer than 4096 bytes getxattr fails, and
    // the result is the same empty array as for an attribute that is absent. Two such results
    // compare equal, which is what the rows without an ACL rely on.
    QByteArray value(4096, '\0');
    const ssize_t size = ::getxattr(QFile::encodeName(path).constData(), name.constData(), value.data(), value.size());
    return size < 0 ? QByteArray() : value.left(size);
}

// Writes `bytes` as the whole file and ends it as a run does: finished,
// confirmed whole, put in place and closed.
void writeWhole(OutputFile& file, const std::string& bytes)
{
    // The order matters. After finish the old name still gives its former bytes, and it is
    // putInPlace that makes the name reach the new ones, so the confirmation comes between the
    // two, while the old file can still be kept.
    file.write(bytes.data(), bytes.size());
    file.finish();
    // The count is the length of the whole file, not of the last write; for "new\n" it is 4. A
    // file that is shorter or longer than this is refused with an OutputError.
    file.confirmWhole(bytes.size());
    file.putInPlace();
    file.close();
}

} // namespace

// Qt Test runs the private slots as tests, and a slot with a _data partner once for each of its
// rows. QVERIFY, QCOMPARE, QFAIL and QSKIP return from the function they stand in, so what must be
// undone on failure is undone before them or by a destructor. Inside a helper or a lambda they
// leave just that function, and the test goes on.
class TestOutputFile : public QObject {
    Q_OBJECT

private slots:
    // A replacement is what the old file was: owner and group, mode without
    // its set-id bits (as the kernel drops them when another user writes a
    // file), ACL and extended attributes, whatever the umask; no ACL beyond
    // the mode where the old file had none, whatever its folder gives.
    void aReplacementKeepsWhatTheOldFileWas_data()
    {
        // Modes and umasks are octal. An empty acl, xattr or folderDefault means that its step of
        // the preparation is left out.
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("umaskValue");
        QTest::addColumn<QString>("acl");
        QTest::addColumn<QString>("xattr");
        QTest::addColumn<bool>("anotherOwner");
        QTest::addColumn<QString>("folderDefault");
        QTest::newRow("0640 under umask 022") << 0640 << 022 << "" << "" << false << "";
        QTest::newRow("0664 under umask 077") << 0664 << 077 << "" << "" << false << "";
        QTest::newRow("set-gid 02750") << 02750 << 022 << "" << "" << false << "";
        QTest::newRow("an ACL that denies a user") << 0660 << 022 << "u:12345:---" << "" << false << "";
        QTest::newRow("a user attribute") << 0644 << 022 << "" << "user.kombinace.note" << false << "";
        QTest::newRow("another user's file, set-uid (as root)") << 04755 << 022 << "" << "" << true << "";
        // The file itself ends up without an ACL here; just the folder has a default one. A
        // replacement created in that folder would inherit it, so this row fails if the inherited
        // ACL is not taken off again.
        QTest::newRow("no ACL in a folder whose default gives one") << 0640 << 022 << "" << "" << false << "d:u:12345:r";
        QTest::newRow("an ACL in a folder whose default gives another") << 0640 << 022 << "u:12345:---" << "" << false
                                                                        << "d:u:12346:rw";
    }
    void aReplacementKeepsWhatTheOldFileWas()
    {
        // The old file is prepared first, then measured, then replaced, and the new file is held
        // against the measurements. Nothing is compared with the row's values directly, except the
        // attribute's value "x", so what the file system made of a mode or an ACL is what counts.
        QFETCH(int, mode);
        QFETCH(int, umaskValue);
        QFETCH(QString, acl);
        QFETCH(QString, xattr);
        QFETCH(bool, anotherOwner);
        QFETCH(QString, folderDefault);
        if (anotherOwner && ::geteuid() != 0)
            QSKIP("only root can give a file to another user");
        QTemporaryDir folder;
        const QString path = folder.filePath("kept.txt");
        // The default ACL must be on the folder before anything is created in it. It then applies
        // to the old file as well as to the replacement, which is why the old file's inherited ACL
        // is stripped further down.
        if (!folderDefault.isEmpty() && QProcess::execute("setfacl", {"-m", folderDefault, folder.path()}) != 0)
            QSKIP("this file system takes no ACL here");
        const QByteArray name = QFile::encodeName(path);
        writeFile(path, "old");
        // The owner is changed before the mode is set, because Linux clears the set-id bits of an
        // executable file when its owner changes. The other way round, 04755 would already be 0755
        // before the replacement begins, and the row would prove nothing.
        if (anotherOwner)
            QVERIFY(::chown(name.constData(), 65534, 65534) == 0);
        QVERIFY(::chmod(name.constData(), mode_t(mode)) == 0);
        // Removes what the old file inherited from the folder, so that the row starts from a file
        // with no ACL, or with just the one it is given next.
        if (!folderDefault.isEmpty())
            QCOMPARE(QProcess::execute("setfacl", {"-b", path}), 0);
        if (!acl.isEmpty() && QProcess::execute("setfacl", {"-m", acl, path}) != 0)
            QSKIP("this file system takes no ACL here");
        if (!xattr.isEmpty() && ::setxattr(name.constData(), xattr.toUtf8().constData(), "x", 1, 0) != 0)
            QSKIP("this file system takes no user attribute here");
        // Measured after all the preparation, since setting an ACL can itself alter the group bits
        // that stat reports.
        struct stat before {};
        QVERIFY(::stat(name.constData(), &before) == 0);
        const QByteArray aclBefore = attributeOf(path, "system.posix_acl_access");
        // The umask belongs to the whole process, so it is changed around the opening alone and
        // restored before a check can return. It would show in a file created plainly: 0664 under
        // 077 comes out as 0600, where the row wants 0664.
        const mode_t previous = ::umask(mode_t(umaskValue));
        OutputFile file = OutputFile::open(pathOf(path));
        ::umask(previous);
        // No reason for writing in place, together with a pending name, means that the bytes go to
        // a second file beside the old one.
        QCOMPARE(file.writtenInPlace(), InPlaceReason::None);
        QVERIFY(!file.pendingReplacement().empty());
        file.write("new\n", 4);
        file.finish();
        // The new bytes are complete at this point, yet the name still reaches the old file. A run
        // that stops here has lost nothing.
        QCOMPARE(contents(path), QByteArray("old"));
        file.confirmWhole(4);
        file.putInPlace();
        file.close();
        QCOMPARE(contents(path), QByteArray("new\n"));
        struct stat after {};
        QVERIFY(::stat(name.constData(), &after) == 0);
        // A different inode shows that the name was moved to a new file. Equal contents alone
        // would also result from writing over the old one.
        QVERIFY(after.st_ino != before.st_ino);
        // The mask 01777 drops the two set-id bits from the expected mode and keeps the sticky bit
        // and the permissions: 02750 becomes 0750, and 04755 becomes 0755. The new mode is masked
        // with 07777, so a set-id bit that survived would make the two differ.
        QCOMPARE(after.st_mode & 07777, before.st_mode & 01777);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
        QCOMPARE(attributeOf(path, "system.posix_acl_access"), aclBefore);
        if (!xattr.isEmpty())
            QCOMPARE(attributeOf(path, xattr.toUtf8()), QByteArray("x"));
    }

    // A file that other names (hard links: a second name, a `cp -al`
    // snapshot in another folder) reach is replaced like any other: the name
    // gets the output, every other name keeps the old bytes.
    void aFileWithOtherNamesIsReplaced_data()
    {
        QTest::addColumn<QString>("otherFolder");
        QTest::newRow("a second name in the folder") << "";
        QTest::newRow("a snapshot in another folder") << "snapshot";
    }
    void aFileWithOtherNamesIsReplaced()
    {
        QFETCH(QString, otherFolder);
        QTemporaryDir folder;
        const QString path = folder.filePath("linked.txt");
        // Making the path "." succeeds on a folder that is there, so the row with no other folder
        // needs no branch of its own.
        QVERIFY(QDir(folder.path()).mkpath(otherFolder.isEmpty() ? "." : otherFolder));
        const QString other = folder.filePath(otherFolder.isEmpty() ? "other name.txt" : otherFolder + "/linked.txt");
        const QString third = folder.filePath("third.txt");
        writeFile(path, "older and longer contents");
        // Two links are made, so the old file has three names in all. The count expected below
        // leaves out the name being replaced: 3 - 1 = 2.
        QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()) == 0);
        QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(third).constData()) == 0);
        OutputFile file = OutputFile::open(pathOf(path));
        QCOMPARE(file.writtenInPlace(), InPlaceReason::None);
        QCOMPARE(file.otherNamesOfReplaced(), std::uint64_t(2));
        QVERIFY(!file.pendingReplacement().empty());
        file.beginAt(0);
        writeWhole(file, "new\n");
        QCOMPARE(contents(path), QByteArray("new\n"));
        QCOMPARE(contents(other), QByteArray("older and longer contents"));
        QCOMPARE(contents(third), QByteArray("older and longer contents"));
        struct stat status {};
        QVERIFY(::stat(QFile::encodeName(path).constData(), &status) == 0);
        // The new file has a single name. The other two names still share the old inode, which is
        // why they keep the old contents.
        QCOMPARE(status.st_nlink, nlink_t(1));
    }

    // Where a new file cannot be made beside the old one (its folder takes
    // none), the old file is written over where it is: its old bytes stay
    // until the lines reach them, a run refused before its first line leaves
    // it whole, and what is left of it goes at the end.
    // The replacement is created only where no file is: a file already at
    // the name the run draws (planted there, by anyone) is never written,
    // renamed or removed, however often the run draws that name.
    void aFileAtTheDrawnNameIsNeverTaken()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("out.txt");
        writeFile(path, "old");
        // A replacement's name is a dot, the file's name, a dot, the drawn part and ".kombinace".
        // With "Plant6" drawn for out.txt that gives exactly the planted file.
        const QString planted = folder.filePath(".out.txt.Plant6.kombinace");
        writeFile(planted, "precious");
        // The same part is returned however often it is asked for, so drawing again never leads to
        // a free name, and the run has to give up with an error.
        platform::drawReplacementPartsFrom([] { return std::string("Plant6"); });
        bool refused = false;
        try {
            // Opening and writing stand together in the block, so the refusal may come from
            // either. An exception of another type would escape and fail the test.
            OutputFile file = OutputFile::open(pathOf(path));
            writeWhole(file, "new\n");
        } catch (const platform::OutputError&) {
            refused = true;
        }
        // The source of names is shared by the whole process. It is reset before the first check,
        // because a failing check returns at once and later tests would go on drawing "Plant6".
        platform::drawReplacementPartsFrom(nullptr);
        QVERIFY(refused);
        QCOMPARE(contents(planted), QByteArray("precious"));
        QCOMPARE(contents(path), QByteArray("old"));
    }

    void aFileWhoseFolderTakesNoNewFileIsWrittenInPlace()
    {
        QTemporaryDir top;
        const QString locked = top.filePath("locked");
        QVERIFY(QDir(top.path()).mkdir("locked"));
        const QString path = locked + "/old.txt";
        writeFile(path, "older and longer contents");
        // Declared after the temporary folder and therefore destroyed before it: the folder takes
        // changes again by the time its contents are to be removed. The old file has to be written
        // earlier, while the folder still accepts new files.
        FolderTakingNoNewFile closed(pathOf(locked));
        if (!closed.done())
            QSKIP("no folder here can be closed to new files (chattr +i needs ext4 or the like as root)");
        {
            // A run that ends before its first line. It has its own block so that the file is
            // closed before the same path is opened again below.
            OutputFile refused = OutputFile::open(pathOf(path));
            QCOMPARE(refused.writtenInPlace(), InPlaceReason::FolderNotWritable);
            QVERIFY(!refused.created());
            refused.beginAt(0);
            // Asks for 1 MiB of space on a file of 25 bytes. Whether the file system grants it is
            // not checked; what matters is that after the discard the old bytes and their length
            // are as before.
            refused.reserve(0, 1 << 20);
            refused.discard();
        }
        QCOMPARE(contents(path), QByteArray("older and longer contents"));
        OutputFile file = OutputFile::open(pathOf(path));
        QVERIFY(file.pendingReplacement().empty());
        QCOMPARE(file.otherNamesOfReplaced(), std::uint64_t(0));
        file.beginAt(0);
        // Beginning at zero must not cut the file by itself, or a run refused after this call
        // would already have destroyed the old contents.
        QCOMPARE(contents(path), QByteArray("older and longer contents"));
        writeWhole(file, "new\n");
        // Four bytes go over the first four of 25. The comparison of the whole file shows that the
        // 21 old bytes after them were cut off too.
        QCOMPARE(contents(path), QByteArray("new\n"));
        // Replacement names begin with a dot, so the listing has to include hidden files for a
        // forgotten one to be counted.
        QCOMPARE(QDir(locked).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    // What lies beside a file under a replacement's name and is not this
    // user's regular file of one name is never opened to be written, waited
    // on or removed: a resume leaves it and says what it found.
    void whatIsPlantedUnderAReplacementsNameIsLeftAlone_data()
    {
        // The reason travels through the table as an int, and both sides are converted to int
        // again for the comparison.
        QTest::addColumn<QString>("planted");
        QTest::addColumn<int>("why");
        QTest::newRow("a named pipe") << "fifo" << int(ForeignReplacement::Why::NotARegularFile);
        QTest::newRow("a link to a file") << "symlink" << int(ForeignReplacement::Why::NotARegularFile);
        QTest::newRow("a folder") << "folder" << int(ForeignReplacement::Why::NotARegularFile);
        QTest::newRow("a hard link to a file") << "hardlink" << int(ForeignReplacement::Why::OtherLinks);
        QTest::newRow("another user's file (as root)") << "another user's" << int(ForeignReplacement::Why::AnotherUsers);
    }
    void whatIsPlantedUnderAReplacementsNameIsLeftAlone()
    {
        QFETCH(QString, planted);
        QFETCH(int, why);
        if (planted == "another user's" && ::geteuid() != 0)
            QSKIP("only root can give a file to another user");
        QTemporaryDir folder;
        const QString path = folder.filePath("old.txt");
        const QString precious = folder.filePath("precious.txt");
        const QString name = folder.filePath(".old.txt.AAAAAA.kombinace");
        const QByteArray encoded = QFile::encodeName(name);
        writeFile(path, "old");
        writeFile(precious, "abc and more");
        // The pipe has no reader, so a plain opening for writing would wait for one without end.
        // Code that touched it that way would show itself by hanging here.
        if (planted == "fifo")
            QVERIFY(::mkfifo(encoded.constData(), 0666) == 0);
        else if (planted == "symlink")
            QVERIFY(QFile::link(precious, name));
        else if (planted == "folder")
            QVERIFY(QDir(folder.path()).mkdir(".old.txt.AAAAAA.kombinace"));
        else if (planted == "hardlink")
            QVERIFY(::link(QFile::encodeName(precious).constData(), encoded.constData()) == 0);
        else {
            // The file is made to look like a usable beginning in every respect but its owner,
            // 65534, so that the owner must be the reason for leaving it.
            writeFile(name, "abc and more");
            QVERIFY(::chown(encoded.constData(), 65534, 65534) == 0);
        }
        platform::ReplacementsSeen seen;
        // The callback accepts whatever it is shown. A candidate that is not taken was therefore
        // turned down for what it is, not for its contents.
        const std::optional<OutputFile> taken = OutputFile::openPendingReplacement(
            pathOf(path), [](const OutputFile&) { return true; }, seen);
        const std::vector<ForeignReplacement>& leftAlone = seen.leftAlone;
        QVERIFY(!taken);
        QCOMPARE(leftAlone.size(), std::size_t(1));
        QCOMPARE(leftAlone.front().path, pathOf(name));
        QCOMPARE(int(leftAlone.front().why), why);
        // QFileInfo::exists follows links and is false for a link whose target is gone; the second
        // half still finds the link itself in that case.
        QVERIFY(QFileInfo::exists(name) || QFileInfo(name).isSymLink());
        // The symbolic link and the hard link both lead to this file, so a write made through the
        // planted name would appear here.
        QCOMPARE(contents(precious), QByteArray("abc and more"));
        QCOMPARE(contents(path), QByteArray("old"));
    }

    // A file held to be removed (an old part past a new split) goes only
    // while its name still reaches it: another program's file that took the
    // name meanwhile stays.
    void removingAHeldFileRemovesOnlyThatFile()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("s.009.txt");
        writeFile(path, "an old part");
        // Holding ties the object to the file that is there now. The name is then freed and given
        // to a different file, and the removal has to notice that the two no longer belong
        // together.
        OutputFile held = OutputFile::open(pathOf(path), OutputFile::Mode::Hold);
        QVERIFY(QFile::remove(path));
        writeFile(path, "another program's");
        held.removeHeld();
        QCOMPARE(contents(path), QByteArray("another program's"));
        // The counterpart: opened anew, the held file is the one that the name reaches, so this
        // time it does go. Without this half, a removal that did nothing at all would pass.
        OutputFile again = OutputFile::open(pathOf(path), OutputFile::Mode::Hold);
        again.removeHeld();
        QVERIFY(!QFile::exists(path));
    }

    // Through a link, the file the link reaches is replaced, beside it; the
    // link stays a link. A file changed by another program is not replaced.
    void replacesWhatALinkReachesAndNothingMoved()
    {
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir("real"));
        const QString target = folder.filePath("real/target.txt");
        const QString link = folder.filePath("link.txt");
        writeFile(target, "old");
        QVERIFY(QFile::link(target, link));
        OutputFile file = OutputFile::open(pathOf(link));
        // The replacement lies in the target's folder, not in the link's. A rename works within
        // one file system only, and a link may point into another.
        QCOMPARE(file.pendingReplacement().parent_path(), pathOf(folder.filePath("real")));
        writeWhole(file, "new\n");
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(contents(target), QByteArray("new\n"));

        // confirmWhole is left out on purpose in this part and the next: the refusal has to come
        // from putInPlace itself, which must look at both names before it moves anything.
        OutputFile moved = OutputFile::open(pathOf(target));
        moved.write("x\n", 2);
        moved.finish();
        // The old file lives on under another name and a stranger takes its place. Replacing now
        // would destroy the stranger's bytes, hence the finding that the name is taken.
        QVERIFY(QFile::rename(target, folder.filePath("real/elsewhere.txt")));
        writeFile(target, "another program's");
        try {
            moved.putInPlace();
            QFAIL("a file that another program put in the old one's place was replaced");
        } catch (const OutputError& error) {
            QCOMPARE(error.finding(), OutputError::Finding::NameTakenByAnotherFile);
        }
        moved.close();
        QCOMPARE(contents(target), QByteArray("another program's"));

        // Nor is anything put in place that is not the file this run wrote.
        OutputFile swapped = OutputFile::open(pathOf(target));
        // The name is read while the replacement is pending, since the steps below need it to move
        // the written file away and put another there.
        const std::filesystem::path written = swapped.pendingReplacement();
        swapped.write("x\n", 2);
        swapped.finish();
        std::filesystem::rename(written, written.parent_path() / "moved away");
        // The substitute has the very bytes the run wrote, "x\n". Neither its length nor its
        // contents give it away, just the fact that it is another file.
        writeFile(QString::fromStdString(written.string()), "x\n");
        try {
            swapped.putInPlace();
            QFAIL("a file that another program put in the replacement's place took the old file's");
        } catch (const OutputError& error) {
            QCOMPARE(error.finding(), OutputError::Finding::ChangedByAnotherProgram);
        }
        swapped.close();
        QCOMPARE(contents(target), QByteArray("another program's"));
    }

    // Done means that the name reaches the file, which holds every byte.
    // On a disk and in memory (tmpfs), where holes are told apart differently.
    void confirmationSeesAnotherProgramsChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("where");
        const QStringList places = QDir("/dev/shm").exists() ? QStringList{QDir::tempPath(), "/dev/shm"}
                                                             : QStringList{QDir::tempPath()};
        for (const QString& where : places) {
            // The empty change is the control row, in which confirmation must succeed. With two
            // places there are twelve rows, with one place six.
            for (const char* change : {"", "cut", "hole", "moved", "replaced", "grown"})
                QTest::newRow(qPrintable(where + ": " + (*change ? change : "nothing"))) << change << where;
        }
    }
    void confirmationSeesAnotherProgramsChange()
    {
        QFETCH(QString, change);
        QFETCH(QString, where);
        QTemporaryDir folder(where + "/kombinace-XXXXXX");
        const QString path = folder.filePath("out.txt");
        // There is no old file at this name, so the output is written under it directly. That is
        // why the changes below can be made through the path while the file is still open.
        OutputFile file = OutputFile::open(pathOf(path));
        const QByteArray data(64 << 10, 'x');
        file.write(data.constData(), std::size_t(data.size()));
        file.finish();
        // Both changes shorten the file: "cut" leaves 100 of its 65536 bytes, "hole" leaves none
        // and is then stretched back. After that the length is right again but no written data is
        // left, so a check of the length alone would miss it.
        if (change == "cut" || change == "hole")
            QVERIFY(::truncate(QFile::encodeName(path).constData(), change == "cut" ? 100 : 0) == 0);
        if (change == "hole")
            QVERIFY(::truncate(QFile::encodeName(path).constData(), data.size()) == 0);
        // After "moved" the name reaches nothing. After "replaced" it reaches a file with the same
        // bytes and length, which can be told apart by its identity only.
        if (change == "moved" || change == "replaced")
            QVERIFY(QFile::rename(path, folder.filePath("elsewhere.txt")));
        if (change == "replaced")
            writeFile(path, data);
        // One byte more than was written, 65537 instead of 65536, must be refused just as a
        // missing one is.
        if (change == "grown") {
            QFile grown(path);
            QVERIFY(grown.open(QIODevice::Append));
            QCOMPARE(grown.write("y"), qint64(1));
        }
        bool refused = false;
        try {
            file.confirmWhole(std::uint64_t(data.size()));
        } catch (const OutputError& error) {
            QCOMPARE(error.finding(), OutputError::Finding::ChangedByAnotherProgram);
            refused = true;
        }
        QCOMPARE(refused, !change.isEmpty());
    }

    // Windows reads these names as devices, whatever follows them.
    void deviceNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("device");
        QTest::addColumn<bool>("null");
        // These are devices in spite of letter case, extensions, trailing dots and blanks, a colon
        // or a superscript digit. The null column is stricter: it is true for the bare name in any
        // case, so "nul" has it while "nul.txt" and "NUL." do not.
        for (const char* name : {"NUL", "nul", "nul.txt", "NUL.log", "Aux.txt", "AUX", "con", "prn.x.y", "COM1",
                                 "com9.txt", "LPT5", "lpt1.log", "NUL.", "nul .txt", "CON  ", "nul.txt. ", "nul:",
                                 "NUL:.txt", "COM1:.txt", "aux:", "COM¹.txt", "com²", "LPT³.log", "CONIN$",
                                 "conout$", "CONOUT$.txt"})
            QTest::newRow(name) << name << true << (QString(name).compare("nul", Qt::CaseInsensitive) == 0);
        // Near misses on each side of the rule: the digits 0 and 10, a superscript four, letters
        // added before or after. The colon counts by position, since "nul:" is a device and
        // "a:nul" is not.
        for (const char* name : {"COM0", "COM10", "LPT0", "NULL", "nullx.txt", "con1.txt", "xnul", "a.nul",
                                 "CONSOLE", "au x", "out.txt", "COM⁴", "CONIN", "a:nul"})
            QTest::newRow(name) << name << false << false;
    }
    // The name Windows writes: without the dots and blanks that end it.
    void namesAsWindowsWritesThem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("written");
        QTest::newRow("a dot") << "pp.txt." << "pp.txt";
        QTest::newRow("dots and blanks") << "folder/pp.txt. . " << "folder/pp.txt";
        QTest::newRow("nothing to drop") << "folder/out.txt" << "folder/out.txt";
        // Only the end of the last component is trimmed. The name ".." consists of nothing but
        // dots and must come through whole, or it would turn into an empty path.
        QTest::newRow("a folder's dots stay") << "a./b" << "a./b";
        QTest::newRow("the folder itself") << ".." << "..";
    }
    void namesAsWindowsWritesThem()
    {
        QFETCH(QString, name);
        QFETCH(QString, written);
        QCOMPARE(windowsNameAsWritten(pathOf(name)), pathOf(written));
    }

    void deviceNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, device);
        QFETCH(bool, null);
        // A folder in front does not make a device name an ordinary one, so the name is tried
        // inside a folder here.
        QCOMPARE(isWindowsDeviceName(pathOf("folder/" + name)), device);
        QCOMPARE(isNullDeviceName(pathOf(name)), null);
        // Whatever follows \\.\ is a device of the system's.
        QVERIFY(isWindowsDeviceName(pathOf("\\\\.\\" + name)));
        QVERIFY(isWindowsDeviceName(pathOf("//./" + name)));
#ifndef _WIN32
        // The functions above judge the spelling and answer alike on any system. namesADevice
        // depends on the system, and outside Windows these names are ordinary files.
        QVERIFY(!namesADevice(pathOf(name)));
#endif
    }

    // A run that cannot start removes the file it made and nothing else (the
    // portable suite has the rest): through a link to a missing file, the
    // file appears at the link's target and goes again, the link stays.
    void discardThroughALinkRemovesOnlyTheFileMade()
    {
        QTemporaryDir folder;
        const QString link = folder.filePath("link.txt");
        // The target does not exist yet, so the link dangles until the file is opened. Opening
        // follows it and creates the target, which is what created() reports and what entitles
        // discard to remove the file.
        QVERIFY(QFile::link(folder.filePath("target.txt"), link));
        OutputFile throughLink = OutputFile::open(pathOf(link));
        QVERIFY(throughLink.created());
        QVERIFY(QFile::exists(folder.filePath("target.txt")));
        throughLink.discard();
        QVERIFY(!QFile::exists(folder.filePath("target.txt")));
        QVERIFY(QFileInfo(link).isSymLink());
    }

    void sparseFilesOccupyLessThanTheirLength()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("sparse.txt");
        QFile sparse(path);
        QVERIFY(sparse.open(QIODevice::WriteOnly));
        // Stretching the file stores no data: its length is 104857600 bytes while it occupies next
        // to nothing. A sum that took the length for the space in use would be wrong by almost all
        // of it.
        QVERIFY(sparse.resize(100 << 20));
        sparse.close();
        const FileReader reader = FileReader::open(pathOf(path));
        QCOMPARE(reader.file().size(), std::uint64_t(100 << 20));
        QVERIFY(allocatedBytes(reader.file()) < (1 << 20));
    }

    // The reservation takes space without changing the length, and what is
    // not written is given back when the file is closed.
    void reservationKeepsTheLength()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("reserved.txt");
        OutputFile file = OutputFile::open(pathOf(path));
        if (!file.reserve(0, 8 << 20))
            QSKIP("this file system cannot reserve space");
        QCOMPARE(file.size(), std::uint64_t(0));
        // At least 8 MiB are allocated while the length is still zero. A reservation that
        // lengthened the file would leave zeros after the last line of a run that was cut short.
        QVERIFY(allocatedBytes(file) >= (8 << 20));
        file.write("abc\r\n", 5);
        file.close();
        // Measured after closing, because it is the closing that gives back the unused space.
        // st_blocks counts units of 512 bytes, so the bound of 1 MiB means fewer than 2048 of
        // them, where the reservation took at least 16384.
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
        QCOMPARE(status.st_size, off_t(5));
        QVERIFY(status.st_blocks * 512 < (1 << 20));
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
        // Counted before and after, so that a descriptor left open on the way to the error shows
        // up as a difference.
        const int before = openDescriptors();
        try {
            OutputFile::open(pathOf(folder.filePath(relative)));
            QFAIL("no error");
        } catch (const OutputError& error) {
            // The system gives different reasons for a folder, a path through a regular file and a
            // missing folder. All three arrive as the same kind, and the system's own reason goes
            // along as text.
            QCOMPARE(error.kind(), OutputError::Kind::AccessDenied);
            QCOMPARE(error.finding(), OutputError::Finding::SystemRefused);
            QCOMPARE(QString::fromStdString(error.pathText()), folder.filePath(relative));
            QVERIFY(!error.systemReason().empty());
        }
        QCOMPARE(openDescriptors(), before);
        QCOMPARE(contents(folder.filePath("plain.txt")), QByteArray("x"));
    }

    void writeToAFullDevice()
    {
        const int before = openDescriptors();
        try {
            // The Linux device /dev/full answers writes with "no space left". The file is declared
            // inside the block, so it is destroyed before the handler runs and its descriptor is
            // gone when they are counted again.
            OutputFile file = OutputFile::open("/dev/full");
            QVERIFY(!file.isRegularFile());
            const std::string block(1 << 20, 'l');
            file.write(block.data(), block.size());
            QFAIL("no error");
        } catch (const OutputError& error) {
            QCOMPARE(error.kind(), OutputError::Kind::DiskFull);
            QCOMPARE(error.finding(), OutputError::Finding::SystemRefused);
            QCOMPARE(QString::fromStdString(error.pathText()), QString("/dev/full"));
            QVERIFY(!error.systemReason().empty());
        }
        QCOMPARE(openDescriptors(), before);
    }

    // What a write takes without waiting: everything for a file, for a pipe
    // as much as it surely takes while it has room, nothing once it is full or
    // its reader has gone.
    void tellsWhatAPipeTakesAtOnce()
    {
        QTemporaryDir folder;
        OutputFile regular = OutputFile::open(pathOf(folder.filePath("file.txt")));
        QCOMPARE(regular.takesAtOnce(), SIZE_MAX);
        regular.discard();

        const std::string fifo = folder.filePath("pipe").toStdString();
        QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
        // The reading end is opened first and without blocking. Opening a pipe for writing waits
        // until it has a reader, so in the other order this single thread would wait for itself.
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
        OutputFile file = OutputFile::open(fifo);
        QCOMPARE(file.takesAtOnce(), std::size_t(PIPE_BUF));
        // A second, non-blocking writer fills the pipe: its write fails once there is no room,
        // which ends the loop. Filling it through a blocking descriptor would hang at that point.
        const int filler = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        QVERIFY(filler >= 0);
        const std::string page(4096, 'l');
        while (::write(filler, page.data(), page.size()) > 0) {
        }
        ::close(filler);
        QCOMPARE(file.takesAtOnce(), std::size_t(0));
        char taken[4096];
        // Reading one page makes room again, and the answer goes from zero back to PIPE_BUF. The
        // page then written with writeSome fits whole, which moves the position to 4096.
        QCOMPARE(::read(reader, taken, sizeof taken), ssize_t(sizeof taken));
        QCOMPARE(file.takesAtOnce(), std::size_t(PIPE_BUF));
        QCOMPARE(file.writeSome(page.data(), page.size()), page.size());
        QCOMPARE(file.position(), std::uint64_t(page.size()));
        ::close(reader);
        QCOMPARE(file.takesAtOnce(), std::size_t(0));
        file.discard();
    }

    void spaceCheck_data()
    {
        QTest::addColumn<qint64>("freeBytes");
        QTest::addColumn<qint64>("largestFile");
        QTest::addColumn<QByteArray>("existing");
        QTest::addColumn<qint64>("needed");
        QTest::addColumn<qint64>("kept");
        QTest::addColumn<QString>("refusal");
        // Stands for a file system with no known limit on a file's length; the query then leaves
        // that fact unset. In the refusal column an empty text means that the check passes, and
        // other texts are compared with the end of the message.
        const qint64 none = -1;
        QTest::newRow("room to spare") << qint64(100000) << none << QByteArray() << qint64(99999) << qint64(0) << "";
        QTest::newRow("exactly enough") << qint64(100000) << none << QByteArray() << qint64(100000) << qint64(0) << "";
        // Both amounts round to 97.66 KiB, so the exact bytes in brackets are what makes the
        // message understandable.
        QTest::newRow("one byte short") << qint64(100000) << none << QByteArray() << qint64(100001) << qint64(0)
                                        << "soubor bude mít 97.66 KiB (100001 B), volných je jen 97.66 KiB (100000 B).";
        // The old file stays until the new one is whole, so its 50000 bytes do not count as free.
        // A need of 100000 just fits. A need of 100001 does not, but would with the old file gone
        // (150000), so the message offers that; at 200000 deleting it would not help, and the
        // offer is left out.
        QTest::newRow("a replacement beside the old file")
            << qint64(100000) << none << QByteArray(50000, 'x') << qint64(100000) << qint64(0) << "";
        QTest::newRow("a replacement that fits only once the old file goes")
            << qint64(100000) << none << QByteArray(50000, 'x') << qint64(100001) << qint64(0)
            << "volných je jen 97.66 KiB (100000 B). Starý soubor zůstává celý, dokud není nový hotový; když ho "
               "nejdřív smažete, místo se najde.";
        QTest::newRow("a replacement too large even then")
            << qint64(100000) << none << QByteArray(50000, 'x') << qint64(200000) << qint64(0)
            << "Nedostatek místa: soubor bude mít 195.31 KiB (200000 B), volných je jen 97.66 KiB (100000 B).";
        // Of 150000 bytes, 50000 are kept and lie on the disk already, so 100000 remain to be
        // written and exactly fit.
        QTest::newRow("a kept beginning needs only the rest")
            << qint64(100000) << none << QByteArray(50000, 'x') << qint64(150000) << qint64(50000) << "";
        QTest::newRow("the rest one byte short")
            << qint64(100000) << none << QByteArray(50000, 'x') << qint64(150001) << qint64(50000)
            << "zbývá zapsat 97.66 KiB (100001 B), volných je jen 97.66 KiB (100000 B).";
        QTest::newRow("the largest file") << qint64(1) << qint64(1) << QByteArray() << qint64(1) << qint64(0) << "";
        // With 1 TiB free, space cannot be the reason; the length is one byte over the limit.
        QTest::newRow("above the largest file")
            << (qint64(1) << 40) << qint64(4294967295) << QByteArray() << qint64(4294967296) << qint64(0)
            << "Soubor bude mít 4.00 GiB (4294967296 B), souborový systém ale pojme soubor nejvýše 4.00 GiB (4294967295 B).";
    }
    void spaceCheck()
    {
        QFETCH(qint64, freeBytes);
        QFETCH(qint64, largestFile);
        QFETCH(QByteArray, existing);
        QFETCH(qint64, needed);
        QFETCH(qint64, kept);
        QFETCH(QString, refusal);
        QTemporaryDir folder;
        const QString path = folder.filePath("out.txt");
        if (!existing.isEmpty())
            writeFile(path, existing);
        // A resumed file is written where it is; an existing file that is
        // not resumed is replaced by a new one beside it.
        OutputFile file = OutputFile::open(pathOf(path), kept > 0 ? OutputFile::Mode::Resume : OutputFile::Mode::Replace);
        // A resumed file already holds its bytes. In the other mode the open file is the new,
        // still empty replacement, so nothing is its own yet.
        const std::uint64_t own = kept > 0 ? std::uint64_t(existing.size()) : 0;
        // A file's blocks are rounded up to whole blocks of its file system.
        const std::uint64_t occupied = allocatedBytes(file);
        // The upper bound allows for rounding to blocks. On 4 KiB blocks, 50000 bytes occupy 13 of
        // them or 53248 bytes, which is 3248 more than the file's own. The query takes that
        // surplus off the free space again, so the rows come out alike whatever the block size.
        QVERIFY(occupied >= own && occupied < own + 65536);
        const VolumeQuery query = [&](const OutputFile& asked) {
            // A failing QCOMPARE executes a return without a value, which a function returning
            // VolumeFacts cannot contain. The inner lambda returns nothing and so gives it a place
            // to stand.
            [&] { QCOMPARE(asked.path(), pathOf(path)); }();
            VolumeFacts facts;
            // The blocks beyond the file's own bytes are not the test's business.
            facts.available = std::uint64_t(freeBytes) - (occupied - own);
            if (largestFile >= 0)
                facts.largestFile = std::uint64_t(largestFile);
            return facts;
        };
        QString reason;
        try {
            SpaceNeed need{std::uint64_t(needed), std::uint64_t(kept)};
            // Tells the check how much the old file would free, which is what separates the
            // message that suggests deleting it from the one that does not.
            need.replaced = replacedBytes(file);
            checkSpaceFor(file, need, query);
        } catch (const OutputError& error) {
            QCOMPARE(error.kind(), OutputError::Kind::DiskFull);
            reason = QString::fromStdString(texts::outputErrorReason(error));
        }
        if (refusal.isEmpty())
            QCOMPARE(reason, QString());
        else
            QVERIFY2(reason.endsWith(refusal), qPrintable(reason));
    }

    // btrfs frees what a file gives up only once it has committed: nothing
    // counts as given back there (a resumed file that keeps nothing, say).
    void copyOnWriteGivesNothingBack()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("out.txt");
        writeFile(path, QByteArray(50000, 'x'));
        OutputFile file = OutputFile::open(pathOf(path), OutputFile::Mode::Resume);
        // The file of 50000 bytes is to be written anew at 140000, with 100000 free. Where its old
        // space counts, 150000 are available and the check passes; with copy-on-write just the
        // 100000 count, and it is refused.
        for (const bool copyOnWrite : {false, true}) {
            const VolumeQuery query = [&](const OutputFile&) {
                VolumeFacts facts;
                facts.available = 100000;
                facts.copyOnWrite = copyOnWrite;
                return facts;
            };
            bool refused = false;
            try {
                checkSpaceFor(file, SpaceNeed{140000, 0}, query);
            } catch (const OutputError& error) {
                // Another finding leaves the flag false, so a refusal for the wrong reason fails
                // the copy-on-write round.
                refused = error.finding() == OutputError::Finding::NotEnoughSpace;
            }
            QCOMPARE(refused, copyOnWrite);
        }
    }

    // A file system that takes lengths only up to a limit (here the process's
    // own, which refuses a longer length with EFBIG as FUSE does) is found out
    // to the byte, and the file is left as it was.
    void largestLengthIsFoundByTrying()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("probe.txt");
        writeFile(path, "old");
        const OutputFile file = OutputFile::open(pathOf(path), OutputFile::Mode::Resume);
        struct rlimit before {};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &before) == 0);
        // Going past the limit raises SIGXFSZ, which ends the process by default. While it is
        // ignored, the system call fails with EFBIG instead, and the search can see that.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = before;
        // The soft limit alone is lowered. The hard limit stays as it was, so that the process may
        // raise its own limit again without being root.
        limited.rlim_cur = 1000003;
        QVERIFY(setrlimit(RLIMIT_FSIZE, &limited) == 0);
        // A search from 1 GiB downwards has to end at 1000003 exactly, a length that no rounding
        // to blocks would give. The second call asks for 1000000, which the limit admits, and gets
        // no value: nothing means that the wanted length is taken.
        const std::optional<std::uint64_t> largest = largestLengthTaken(file, std::uint64_t{1} << 30);
        const std::optional<std::uint64_t> withinLimit = largestLengthTaken(file, 1000000);
        // Limit and handler are restored before the checks, since a failing check returns and the
        // rest of the program would keep the small limit.
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, previousHandler);
        QCOMPARE(largest, std::optional<std::uint64_t>(1000003));
        QVERIFY(!withinLimit.has_value());
        QCOMPARE(contents(path), QByteArray("old"));
    }

    // FAT takes files up to 4 GiB - 1: parts of 4000 MiB of an n = 30 output
    // fit, a whole n = 27 output does not; ulimit -f is a limit of the same kind.
    // Space counts in whole blocks, and where nothing can be reserved the blocks
    // that map the data as well.
    void limitsAndBlocks()
    {
        QTemporaryDir folder;
        const OutputFile file = OutputFile::open(pathOf(folder.filePath("out.txt")));
        // Builds a query from its four facts: the largest file, the process's own limit, the free
        // space and the block size. The inner lambda copies them, because it is called long after
        // these parameters are gone.
        const auto volume = [](std::optional<std::uint64_t> largest, std::optional<std::uint64_t> limit,
                               std::uint64_t available, std::uint64_t block) {
            return VolumeQuery([=](const OutputFile&) {
                VolumeFacts facts{available, largest};
                facts.fileSizeLimit = limit;
                facts.blockSize = block;
                return facts;
            });
        };
        // Turns the outcome into text: an empty string when the check passes, otherwise the reason
        // a user would read.
        const auto refusal = [&](const SpaceNeed& need, const VolumeQuery& query) {
            try {
                checkSpaceFor(file, need, query);
            } catch (const OutputError& error) {
                return QString::fromStdString(texts::outputErrorReason(error));
            }
            return QString();
        };
        const std::uint64_t part = std::uint64_t(4000) << 20;
        const std::uint64_t fat = (std::uint64_t(1) << 32) - 1;
        const VolumeQuery fat32 = volume(fat, std::nullopt, std::uint64_t(1) << 40, 32768);
        // Thirteen parts: the first, eleven more of the same size and a last one of 3000000000
        // bytes. A part has 4194304000 bytes and stays below 4294967295, while their sum is far
        // above it, so the limit has to be applied part by part.
        SpaceNeed split{part, 0, std::vector<std::uint64_t>(11, part)};
        split.laterSizes.push_back(3000000000);
        QCOMPARE(refusal(split, fat32), QString());
        QVERIFY(refusal(SpaceNeed{5391815738}, fat32).endsWith("souborový systém ale pojme soubor nejvýše 4.00 GiB (4294967295 B)."));
        // One byte over the process's limit, and the message must name ulimit rather than the file
        // system; 102400 bytes exactly are accepted on the next line.
        QVERIFY(refusal(SpaceNeed{102401}, volume(std::nullopt, 102400, 1 << 30, 4096)).endsWith("(ulimit -f)."));
        QCOMPARE(refusal(SpaceNeed{102400}, volume(std::nullopt, 102400, 1 << 30, 4096)), QString());

        // 100 parts of 5000 bytes take 100 blocks of 8 KiB, not 500,000 bytes.
        const SpaceNeed parts{5000, 0, std::vector<std::uint64_t>(99, 5000)};
        // A part of 5000 bytes takes a whole block, so 100 × 8192 = 819200 bytes are needed. That
        // much free space is enough, and one byte less is refused.
        QCOMPARE(refusal(parts, volume(std::nullopt, std::nullopt, 819200, 8192)), QString());
        QVERIFY(refusal(parts, volume(std::nullopt, std::nullopt, 819199, 8192)).contains("díly budou mít 800.00 KiB (819200 B)"));
        // Unreserved on 1 KiB blocks, 1,000,000 data blocks take 3,926 to map them.
        QCOMPARE(mappingBlocks(1000000, 1024), std::uint64_t(3926));
        // 1024000000 bytes are exactly 1,000,000 blocks of 1 KiB. With the flag set, the 3926
        // mapping blocks are added, so 1003926 free blocks suffice and 1003925 do not.
        SpaceNeed unreserved{1024000000};
        unreserved.unreserved = true;
        QCOMPARE(refusal(unreserved, volume(std::nullopt, std::nullopt, std::uint64_t(1003926) * 1024, 1024)), QString());
        QVERIFY(!refusal(unreserved, volume(std::nullopt, std::nullopt, std::uint64_t(1003925) * 1024, 1024)).isEmpty());
    }

    void noCheckWhereSpaceMeansNothing()
    {
        bool asked = false;
        // These facts leave no room for a single byte. Were the query consulted for the device,
        // the check would refuse and the flag would show it.
        const VolumeQuery none = [&](const OutputFile&) {
            asked = true;
            return VolumeFacts{std::uint64_t(0), std::uint64_t(0)};
        };
        OutputFile device = OutputFile::open("/dev/null");
        checkSpaceFor(device, SpaceNeed{std::uint64_t(1) << 40}, none);
        QVERIFY(!asked);
        // Neither free space nor a limit is known here, and the unknown must not be taken for
        // zero: even 1 TiB passes. The check reports by throwing, so simply returning is the
        // success.
        const VolumeQuery unknown = [](const OutputFile&) { return VolumeFacts{}; };
        QTemporaryDir folder;
        OutputFile file = OutputFile::open(pathOf(folder.filePath("out.txt")));
        checkSpaceFor(file, SpaceNeed{std::uint64_t(1) << 40}, unknown);
    }

    void systemQueryMeasuresTheOpenFile()
    {
        QTemporaryDir folder;
        OutputFile file = OutputFile::open(pathOf(folder.filePath("out.txt")));
        const VolumeFacts facts = systemVolume(file);
        QVERIFY(facts.available.has_value());
        // Holds where the temporary folder's file system has no limit that the query reports.
        QVERIFY(!facts.largestFile.has_value());
    }

    void namesInMessages_data()
    {
        // Names travel as bytes, because some rows are not valid UTF-8 and would not survive as a
        // QString.
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("shown");
        QTest::newRow("plain") << QByteArray("/tmp/out-1.txt") << QByteArray("/tmp/out-1.txt");
        QTest::newRow("Czech letters") << QByteArray("výstup.txt") << QByteArray("výstup.txt");
        QTest::newRow("a space") << QByteArray("my out.txt") << QByteArray("'my out.txt'");
        // Nothing can be escaped between single quotes, so the quotes are closed, an escaped
        // apostrophe is added and they are opened again; the shell joins the three pieces into one
        // word.
        QTest::newRow("an apostrophe") << QByteArray("it's.txt") << QByteArray("'it'\\''s.txt'");
        QTest::newRow("a dollar sign") << QByteArray("a$HOME.txt") << QByteArray("'a$HOME.txt'");
        // Control characters go into a $'...' piece of their own, between ordinary quoted ones.
        // The name stays on one line of the message and can still be pasted into a shell that
        // knows this form.
        QTest::newRow("a newline") << QByteArray("a\nDogenerováno!") << QByteArray("'a'$'\\n''Dogenerováno!'");
        QTest::newRow("a carriage return at the end") << QByteArray("x\r") << QByteArray("'x'$'\\r'");
        QTest::newRow("escape sequence") << QByteArray("\x1b[2Jx") << QByteArray("$'\\E''[2Jx'");
        QTest::newRow("DEL") << QByteArray("a\x7f") << QByteArray("'a'$'\\177'");
        // Bytes that form no character are shown in octal: 0xff is 377 and 0xfe is 376. A cut
        // letter, 0xc5, likewise becomes 305.
        QTest::newRow("not UTF-8") << QByteArray("a\xff\xfe.txt") << QByteArray("'a'$'\\377\\376''.txt'");
        QTest::newRow("a cut UTF-8 letter") << QByteArray("\xc5") << QByteArray("$'\\305'");
        // The literal is split because a hexadecimal escape takes in all hexadecimal digits that
        // follow, and the "e" of "exe" is one. The character itself would reverse the text after
        // it on the screen, so its number is shown.
        QTest::newRow("right-to-left override") << QByteArray("txt.\xe2\x80\xae" "exe")
                                                << QByteArray("'txt.'$'\\u202E''exe'");
        QTest::newRow("empty") << QByteArray() << QByteArray("''");
    }
    void namesInMessages()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, shown);
        QCOMPARE(QByteArray::fromStdString(shellQuotedName(name.toStdString())), shown);
    }

    void namesForCmd_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("shown");
        QTest::addColumn<int>("reading");
        const int exact = int(NameReading::Exact);
        QTest::newRow("plain") << QByteArray("C:\\data\\out-1.txt") << QByteArray("C:\\data\\out-1.txt") << exact;
        QTest::newRow("Czech letters") << QByteArray("Z:\\výstup.txt") << QByteArray("Z:\\výstup.txt") << exact;
        QTest::newRow("a space") << QByteArray("C:\\Users\\Jan Novák\\o.txt")
                                 << QByteArray("\"C:\\Users\\Jan Novák\\o.txt\"") << exact;
        // Inside double quotes cmd takes these characters literally, so quoting is enough and the
        // reading stays exact.
        QTest::newRow("shell characters") << QByteArray("a&b(c)^d!e'f,g;h=i.txt")
                                          << QByteArray("\"a&b(c)^d!e'f,g;h=i.txt\"") << exact;
        QTest::newRow("a caret alone") << QByteArray("a^b.txt") << QByteArray("\"a^b.txt\"") << exact;
        // Quotes do not stop cmd from expanding %PATH%. The name is shown as it is, and the
        // reading says that typing it may give something else.
        QTest::newRow("a percent sign") << QByteArray("C:\\%PATH%.txt") << QByteArray("\"C:\\%PATH%.txt\"")
                                        << int(NameReading::VariablesMayExpand);
        QTest::newRow("a newline") << QByteArray("a\nDogenerováno!") << QByteArray("\"a<U+000A>Dogenerováno!\"")
                                   << int(NameReading::NotTypable);
        QTest::newRow("right-to-left override") << QByteArray("txt.\xe2\x80\xae" "exe")
                                                << QByteArray("\"txt.<U+202E>exe\"") << int(NameReading::NotTypable);
        QTest::newRow("not UTF-8") << QByteArray("a\xff.txt") << QByteArray("\"a<FF>.txt\"")
                                   << int(NameReading::NotTypable);
        QTest::newRow("empty") << QByteArray() << QByteArray("\"\"") << exact;
    }
    void namesForCmd()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, shown);
        QFETCH(int, reading);
        // The text and its reading come from two separate calls on the same name; both are
        // checked, since the text alone does not say whether it can be typed back.
        QCOMPARE(QByteArray::fromStdString(cmdQuotedName(name.toStdString())), shown);
        QCOMPARE(int(cmdNameReading(name.toStdString())), reading);
    }
};

// No application object is created, as nothing here needs an event loop. The class is declared in
// a source file, so its generated meta-object code has to be included after it, or the slots would
// not be found.
QTEST_APPLESS_MAIN(TestOutputFile)
#include "tst_outputfile.moc"
