#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "autorization.h"
#include "cardlinks.h"
#include "fulldisk.h"
#include "namedpipe.h"
#include "readonlyfolder.h"
#include "testenv.h"
#include "wholefile.h"

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// How long a pipe waits before it lets go of a reader or writer caught in its open: code that does
// not open it blocking is long done by then.
constexpr int kReleaseAfterMs = 3000;

void addReplaceRows()
{
    QTest::addColumn<int>("how");
    QTest::newRow("beside") << int(Replace::Beside);
    QTest::newRow("beside where possible") << int(Replace::BesideWherePossible);
    QTest::newRow("in place") << int(Replace::InPlace);
}

// A folder of its own for the running row.
QString rowFolder(const QString& test)
{
    const QString folder = TestEnv::root() + QLatin1Char('/') + test + QLatin1Char('/')
        + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
    QDir().mkpath(folder);
    return folder;
}

}  // namespace

// The one writer of the console's kept files (users, contours, taught points, programs) on files
// reached through a symbolic link.
class TestWholeFile : public QObject
{
    Q_OBJECT

private slots:
    // Only a regular file is read; what is missing is told apart from what cannot be reached or
    // read. A named pipe is not waited on: a reader caught in its open is let go after a while, and
    // fails the row.
    void readsOnlyRegularFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("result");
        QTest::newRow("file") << "file" << int(FileRead::Read);
        QTest::newRow("empty file") << "empty file" << int(FileRead::Read);
        QTest::newRow("missing") << "missing" << int(FileRead::Missing);
        QTest::newRow("missing folder") << "missing folder" << int(FileRead::Missing);
        QTest::newRow("link to nothing") << "link to nothing" << int(FileRead::Missing);
        QTest::newRow("folder") << "folder" << int(FileRead::NotRegular);
        QTest::newRow("named pipe") << "named pipe" << int(FileRead::NotRegular);
        QTest::newRow("link to a pipe") << "link to a pipe" << int(FileRead::NotRegular);
        QTest::newRow("device") << "device" << int(FileRead::NotRegular);
        QTest::newRow("no read permission") << "no read permission" << int(FileRead::Failed);
        QTest::newRow("folder not searchable") << "folder not searchable" << int(FileRead::Failed);
        QTest::newRow("loop of links") << "loop of links" << int(FileRead::Failed);
    }
    void readsOnlyRegularFiles()
    {
        QFETCH(QString, kind);
        QFETCH(int, result);
        const PermissionsHold permissions;
        const QString folder = TestEnv::root() + QStringLiteral("/read/") + QString(kind).replace(' ', '-');
        QVERIFY(QDir().mkpath(folder));
        QString path = folder + QStringLiteral("/users.bin");
        const QByteArray bytes("users and more");
        std::unique_ptr<NamedPipe> pipe;
        if (kind == QLatin1String("file") || kind == QLatin1String("no read permission")) {
            QVERIFY(writeWholeFile(path, bytes));
            if (kind != QLatin1String("file"))
                QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        } else if (kind == QLatin1String("empty file")) {
            QVERIFY(writeWholeFile(path, QByteArray()));
        } else if (kind == QLatin1String("missing folder")) {
            path = folder + QStringLiteral("/none/users.bin");
        } else if (kind == QLatin1String("link to nothing")) {
            QVERIFY(QFile::link(folder + QStringLiteral("/none"), path));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("named pipe")) {
            pipe = std::make_unique<NamedPipe>(path, kReleaseAfterMs);
        } else if (kind == QLatin1String("link to a pipe")) {
            pipe = std::make_unique<NamedPipe>(folder + QStringLiteral("/pipe"), kReleaseAfterMs);
            QVERIFY(QFile::link(folder + QStringLiteral("/pipe"), path));
        } else if (kind == QLatin1String("device")) {
            path = QStringLiteral("/dev/zero");
        } else if (kind == QLatin1String("folder not searchable")) {
            QVERIFY(QDir().mkpath(folder + QStringLiteral("/closed")));
            path = folder + QStringLiteral("/closed/users.bin");
            QVERIFY(writeWholeFile(path, bytes));
            QVERIFY(QFile::setPermissions(folder + QStringLiteral("/closed"), QFileDevice::ReadOwner));
        } else if (kind == QLatin1String("loop of links")) {
            QVERIFY(QFile::link(folder + QStringLiteral("/other"), path));
            QVERIFY(QFile::link(path, folder + QStringLiteral("/other")));
        }
        if (pipe)
            QVERIFY(pipe->made());
        const FileRead read = readWholeFile(path);
        if (pipe)
            QVERIFY(!pipe->released());
        QCOMPARE(int(read.result), result);
        QCOMPARE(read.bytes, kind == QLatin1String("file") ? bytes : QByteArray());
        if (kind == QLatin1String("folder not searchable"))
            QVERIFY(QFile::setPermissions(folder + QStringLiteral("/closed"), QFileDevice::ReadOwner |
                                                                                    QFileDevice::WriteOwner |
                                                                                    QFileDevice::ExeOwner));
    }

    // At most the bytes asked for are read; the size tells the file's whole length. A file too large
    // to be held in memory is not read whole (never as an empty file), only up to a bound.
    void readsUpToABound()
    {
        const QString huge = TestEnv::root() + QStringLiteral("/huge.bin");
        {
            QFile file(huge);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write("users") == 5);
            QVERIFY(file.resize(qint64(3) << 30));  // sparse: no room taken
        }
        const FileRead whole = readWholeFile(huge);
        QCOMPARE(int(whole.result), int(FileRead::Failed));
        QVERIFY(whole.bytes.isEmpty());
        const FileRead start = readWholeFile(huge, 5);
        QCOMPARE(int(start.result), int(FileRead::Read));
        QCOMPARE(start.bytes, QByteArray("users"));
        QCOMPARE(start.size, qint64(3) << 30);
        QFile::remove(huge);

        const QString path = TestEnv::root() + QStringLiteral("/bound.save");
        QVERIFY(writeWholeFile(path, QByteArray(5000, 'x')));
        for (const qint64 bound : {qint64(0), qint64(4999), qint64(5000), qint64(5001), qint64(-1)}) {
            const FileRead read = readWholeFile(path, bound);
            QCOMPARE(int(read.result), int(FileRead::Read));
            QCOMPARE(read.size, qint64(5000));
            QCOMPARE(read.bytes.size(), bound < 0 ? 5000 : int(std::min<qint64>(bound, 5000)));
        }
    }

    // The file the link leads to is replaced as a plain file would be: whole, or not at all when
    // the disk there takes no more; the link stays a link. A file rewritten in place keeps the
    // link too.
    void fileBehindALink_data()
    {
        FullDisk::addColumn();
        QTest::addColumn<int>("how");
        for (const auto& [name, how] : {std::pair{"beside", Replace::Beside},
                                        std::pair{"beside where possible", Replace::BesideWherePossible},
                                        std::pair{"in place", Replace::InPlace}}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, file size limit").arg(name)))
                << int(FullDisk::FileSizeLimit) << int(how);
            QTest::newRow(qPrintable(QStringLiteral("%1, full tmpfs").arg(name))) << int(FullDisk::Tmpfs) << int(how);
            // (The tests' FUSE driver of FAT never shortens a file, as a write in place needs.)
            if (how != Replace::InPlace)
                QTest::newRow(qPrintable(QStringLiteral("%1, full FAT").arg(name))) << int(FullDisk::Fat) << int(how);
        }
    }
    void fileBehindALink()
    {
        QFETCH(int, disk);
        QFETCH(int, how);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-').remove(',');
        const QString folder = TestEnv::root() + QStringLiteral("/card/") + tag;
        const QString target = folder + QStringLiteral("/users.bin");
        const QString link = TestEnv::root() + QStringLiteral("/users-") + tag + QStringLiteral(".bin");
        FullDisk full(FullDisk::Kind(disk), folder);
        if (!full.unavailable().isEmpty())
            QSKIP(qPrintable(full.unavailable()));
        const QByteArray old(3000, 'o');
        const QByteArray next(2000, 'n');
        QVERIFY(writeWholeFile(target, old));
        QVERIFY(QFile::link(target, link));

        full.fill();
        const bool written = writeWholeFile(link, next, Replace(how));
        full.free();
        QVERIFY(QFileInfo(link).isSymLink());
        // In place, the file's own room may take the new bytes.
        if (Replace(how) != Replace::InPlace) {
            QVERIFY(!written);
            QCOMPARE(readAll(target), old);
        }

        QVERIFY(writeWholeFile(link, next, Replace(how)));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(link).symLinkTarget(), target);
        QCOMPARE(readAll(target), next);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"users.bin"});
    }

    // Links are followed as the kernel follows them: the file written is the one read, on the card,
    // and both links stay. A file not there yet is made where the links lead.
    void linksFollowedAsTheKernelDoes_data()
    {
        addReplaceRows();
    }
    void linksFollowedAsTheKernelDoes()
    {
        QFETCH(int, how);
        const CardLinks card(rowFolder(QStringLiteral("kernel")));
        QVERIFY(card.made());
        for (const QString& name : {QStringLiteral("contour.save"), QStringLiteral("new.npg")}) {
            QVERIFY(card.link(name));
            if (name == QLatin1String("contour.save"))
                QVERIFY(writeWholeFile(card.onCard(name), "old contour"));
            const QByteArray next = "written through the links: " + name.toLatin1();
            QVERIFY(writeWholeFile(card.installed(name), next, Replace(how)));
            QCOMPARE(readAll(card.onCard(name)), next);
            QCOMPARE(readWholeFile(card.installed(name)).bytes, next);
            QVERIFY(!QFileInfo::exists(card.misread(name)));
            QVERIFY(card.stand(name));
        }
        QCOMPARE(QDir(card.onCard(QString())).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 (QStringList{"contour.save", "new.npg"}));
    }

    // The file written through links is the one the kernel reads through them, whatever the
    // layout; the links stay. Where the kernel follows no further (more than 40 links on the whole
    // way, those of the folders counted), nothing is written, and nothing made anywhere.
    void linkLayouts_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("reached");
        QTest::newRow("relative link") << "relative link" << true;
        QTest::newRow("chain of two file links") << "chain of two file links" << true;
        QTest::newRow("link to a link in a linked folder") << "link to a link in a linked folder" << true;
        QTest::newRow("40 links in all") << "40 links in all" << true;
        QTest::newRow("41 links in all") << "41 links in all" << false;
    }
    void linkLayouts()
    {
        QFETCH(QString, layout);
        QFETCH(bool, reached);
        const QString base = rowFolder(QStringLiteral("layouts"));
        const QString card = base + QStringLiteral("/card");
        const QString real = card + QStringLiteral("/users.bin");
        QVERIFY(QDir().mkpath(card) && QDir().mkpath(base + QStringLiteral("/bin")));
        QVERIFY(writeWholeFile(real, "old"));
        const auto link = [](const QString& target, const QString& name) {
            return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(name).constData()) == 0;
        };
        QString path = base + QStringLiteral("/bin/users.bin");
        if (layout == QLatin1String("relative link")) {
            QVERIFY(link(QStringLiteral("../card/users.bin"), path));
        } else if (layout == QLatin1String("chain of two file links")) {
            QVERIFY(link(base + QStringLiteral("/bin/step"), path));
            QVERIFY(link(QStringLiteral("../card/users.bin"), base + QStringLiteral("/bin/step")));
        } else if (layout == QLatin1String("link to a link in a linked folder")) {
            // "home" leads to "card", where users.bin leads to "other", which leads to
            // "../card/file".
            QVERIFY(link(QStringLiteral("card"), base + QStringLiteral("/home")));
            QVERIFY(QFile::remove(real));
            QVERIFY(writeWholeFile(card + QStringLiteral("/file"), "old"));
            QVERIFY(link(QStringLiteral("other"), real));
            QVERIFY(link(QStringLiteral("../card/file"), card + QStringLiteral("/other")));
            path = base + QStringLiteral("/home/users.bin");
        } else {
            // A linked folder, and a chain of file links in it: 1 + 39 links, or 1 + 40.
            const int chain = layout == QLatin1String("40 links in all") ? 39 : 40;
            QVERIFY(link(QStringLiteral("card"), base + QStringLiteral("/home")));
            QString previous = QStringLiteral("users.bin");
            for (int i = 1; i <= chain; ++i) {
                QVERIFY(link(previous, card + QStringLiteral("/l%1").arg(i)));
                previous = QStringLiteral("l%1").arg(i);
            }
            path = base + QStringLiteral("/home/") + previous;
        }
        const QString target = layout == QLatin1String("link to a link in a linked folder") ? card + QStringLiteral("/file") : real;
        const QStringList cardBefore = QDir(card).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        const FileRead read = readWholeFile(path);
        QCOMPARE(int(read.result), reached ? int(FileRead::Read) : int(FileRead::Failed));
        QCOMPARE(writeWholeFile(path, "new"), reached);
        QCOMPARE(readAll(target), reached ? QByteArray("new") : QByteArray("old"));
        if (reached)
            QCOMPARE(readWholeFile(path).bytes, QByteArray("new"));
        QCOMPARE(QDir(card).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), cardBefore);
        QVERIFY(QFileInfo(path).isSymLink());
    }

    // A user added where the users file is reached through such links is read again at the next
    // start.
    void usersFileBehindCardLinks()
    {
        RecordingBoxes boxes;
        const CardLinks card(rowFolder(QStringLiteral("users")));
        QVERIFY(card.made());
        QVERIFY(card.link(QStringLiteral("users.bin")));
        const QString file = card.installed(QStringLiteral("users.bin"));
        {
            Autorization::Manager manager(nullptr, nullptr, nullptr, nullptr, nullptr, file);
            manager.readUsers();
            manager.addUser(QStringLiteral("ivan"), QStringLiteral("Иван"),
                            QCryptographicHash::hash("1234", QCryptographicHash::Md5), manager.groups().value(2));
        }
        Autorization::Manager manager(nullptr, nullptr, nullptr, nullptr, nullptr, file);
        manager.readUsers();
        QVERIFY(manager.findUser(QStringLiteral("ivan")));
        QVERIFY(QFileInfo::exists(card.onCard(QStringLiteral("users.bin"))));
        QVERIFY(!QFileInfo::exists(card.misread(QStringLiteral("users.bin"))));
        QVERIFY(card.stand(QStringLiteral("users.bin")));
    }

    // Nothing but a regular file is written: a named pipe (also one a link leads to, also in a
    // folder where the file would be rewritten in place) or a device node under the name stays as
    // it is, and the write fails at once; no write waits for a pipe's reader (one that does is let
    // go after a while, and fails the row).
    void onlyARegularFileIsWritten_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("how");
        QTest::addColumn<bool>("readOnlyFolder");
        for (const char* kind : {"named pipe", "link to a named pipe", "device"}) {
            for (const auto& [name, how] : {std::pair{"beside", Replace::Beside},
                                            std::pair{"beside where possible", Replace::BesideWherePossible},
                                            std::pair{"in place", Replace::InPlace}})
                QTest::addRow("%s, %s", kind, name) << kind << int(how) << false;
        }
        QTest::newRow("named pipe, beside where possible, read-only folder")
            << "named pipe" << int(Replace::BesideWherePossible) << true;
        QTest::newRow("named pipe, in place, read-only folder") << "named pipe" << int(Replace::InPlace) << true;
    }
    void onlyARegularFileIsWritten()
    {
        QFETCH(QString, kind);
        QFETCH(int, how);
        QFETCH(bool, readOnlyFolder);
        const QString folder = rowFolder(QStringLiteral("regular"));
        const QString path = folder + QStringLiteral("/_temp1.npg");
        const QString node = kind == QLatin1String("named pipe") ? path : folder + QStringLiteral("/node");
        std::unique_ptr<NamedPipe> pipe;
        if (kind == QLatin1String("device")) {
            // A node of the memory device that takes every byte, made in the row's own folder.
            if (::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
                QSKIP("no device node can be made here");
        } else {
            pipe = std::make_unique<NamedPipe>(node, kReleaseAfterMs, NamedPipe::Waits::Writer);
            QVERIFY(pipe->made());
        }
        if (node != path)
            QVERIFY(QFile::link(node, path));
        const auto kindOf = [](const QString& file) {
            struct stat st;
            return ::lstat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_mode & S_IFMT : 0u;
        };
        const uint nodeKind = kindOf(node);
        const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
        bool written = true;
        {
            std::unique_ptr<ReadOnlyFolder> readOnly;
            if (readOnlyFolder) {
                readOnly = std::make_unique<ReadOnlyFolder>(folder);
                QVERIFY(readOnly->holds());
            }
            written = writeWholeFile(path, "G1 X1\n", Replace(how));
        }
        // It never waited for the pipe's reader.
        if (pipe)
            QVERIFY(!pipe->released());
        QVERIFY(!written);
        QCOMPARE(kindOf(node), nodeKind);
        if (node != path)
            QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), before);
    }

    // A copy of a file keeps its mode, and its owner and group (as root, who may give any owner); a
    // copy that cannot be written whole is not there at all.
    void copyKeepsModeAndOwner_data()
    {
        QTest::addColumn<uint>("mode");
        QTest::addColumn<bool>("fullDisk");
        for (const uint mode : {0600u, 0640u, 0604u})
            QTest::addRow("%o", mode) << mode << false;
        QTest::newRow("full disk") << 0600u << true;
    }
    void copyKeepsModeAndOwner()
    {
        QFETCH(uint, mode);
        QFETCH(bool, fullDisk);
        const QString folder = rowFolder(QStringLiteral("copy"));
        const QString path = folder + QStringLiteral("/users.bin");
        const QString copy = path + QStringLiteral(".bak");
        const QByteArray bytes(5000, 'u');
        QVERIFY(writeWholeFile(path, bytes));
        const QByteArray native = QFile::encodeName(path);
        const bool root = ::geteuid() == 0;
        if (root)
            QCOMPARE(::chown(native.constData(), 4321, 4322), 0);
        QCOMPARE(::chmod(native.constData(), mode), 0);
        FullDisk full(FullDisk::FileSizeLimit, folder);
        if (fullDisk)
            full.fill(100);
        const bool copied = copyWholeFile(path, copy);
        full.free();
        QCOMPARE(copied, !fullDisk);
        if (fullDisk) {
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"users.bin"});
            return;
        }
        QCOMPARE(readAll(copy), bytes);
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(copy).constData(), &st), 0);
        QCOMPARE(uint(st.st_mode & 07777), mode);
        if (root) {
            QCOMPARE(uint(st.st_uid), 4321u);
            QCOMPARE(uint(st.st_gid), 4322u);
        }
        QVERIFY(!copyWholeFile(folder + QStringLiteral("/none"), copy + QStringLiteral("2")));
        QVERIFY(!QFileInfo::exists(copy + QStringLiteral("2")));
    }

    // A replaced file keeps its owner, group and mode (as root, who may give any owner).
    void ownerAndModeKept_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<uint>("mode");
        for (const uint mode : {0640u, 0600u, 0664u}) {
            for (const auto& [name, how] : {std::pair{"beside", Replace::Beside},
                                            std::pair{"beside where possible", Replace::BesideWherePossible},
                                            std::pair{"in place", Replace::InPlace}})
                QTest::addRow("%s, %o", name, mode) << int(how) << mode;
        }
    }
    void ownerAndModeKept()
    {
        QFETCH(int, how);
        QFETCH(uint, mode);
        if (::geteuid() != 0)
            QSKIP("only root gives a file another owner");
        const QString path = rowFolder(QStringLiteral("owner")) + QStringLiteral("/users.bin");
        QVERIFY(writeWholeFile(path, "old"));
        const QByteArray native = QFile::encodeName(path);
        QCOMPARE(::chown(native.constData(), 4321, 4322), 0);
        QCOMPARE(::chmod(native.constData(), mode), 0);
        QVERIFY(writeWholeFile(path, "new", Replace(how)));
        QCOMPARE(readAll(path), QByteArray("new"));
        struct stat st;
        QCOMPARE(::stat(native.constData(), &st), 0);
        QCOMPARE(uint(st.st_uid), 4321u);
        QCOMPARE(uint(st.st_gid), 4322u);
        QCOMPARE(uint(st.st_mode & 07777), mode);
    }
};

POKAVRO_TEST_MAIN(TestWholeFile)
#include "tst_wholefile.moc"
