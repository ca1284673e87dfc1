// What a console killed while it wrote a kept file leaves behind, and the next start that clears
// it.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "contour.h"
#include "fixedpaths.h"
#include "folderwatch.h"
#include "gui.h"
#include "operatorlines.h"
#include "settingsfile.h"
#include "testenv.h"
#include "wholefile.h"

namespace {

// The environment that makes this test program a console killed after a settings change: each of
// the parent's root, temporary and runtime folders under this name and its own.
const char* const kKillAfterChange = "POKAVRO_KILL_AFTER_CHANGE_";

const QString kCleared = QStringLiteral("[W]Запись файлов была прервана; удалены оставшиеся от неё неполные копии: ");

bool writeFile(const QString& path, const QByteArray& bytes = "left")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The name the writer gives the new file of `name` in a run with the process id `pid`.
QString copyOf(const QString& name, qint64 pid, int number)
{
    return QStringLiteral(".%1.poKAVRO-%2-%3").arg(name).arg(pid).arg(number);
}

// The id of a process that ran and is gone.
qint64 deadProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child ? qint64(child) : -1;
}

// A process that writes `bytes` over the kept file `path` while the disk takes no more than `room`
// bytes of a file from it. There the signal of a file too large either ends it, as a kill would, or
// (`staysThere`) holds it in its write for good, until it is killed. Its id; -1 where it could not
// be started.
pid_t writerAtTheDisksEnd(const QString& path, const QByteArray& bytes, rlim_t room, bool staysThere)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::umask(022);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        struct sigaction held = {};
        held.sa_handler = [](int) {
            for (;;)
                ::pause();
        };
        if (staysThere)
            ::sigaction(SIGXFSZ, &held, nullptr);
        else
            ::signal(SIGXFSZ, SIG_DFL);
        const rlimit size{room, room};
        ::setrlimit(RLIMIT_FSIZE, &size);
        writeWholeFile(path, bytes);
        ::_exit(0);
    }
    return child;
}

// The copies beside `path` that the process `writer` made.
QStringList copiesBy(const QString& path, qint64 writer)
{
    const QDir folder = QFileInfo(path).dir();
    QStringList copies;
    for (const QString& name : folder.entryList({QStringLiteral(".%1.poKAVRO-%2-*").arg(QFileInfo(path).fileName()).arg(writer)},
                                                QDir::Files | QDir::Hidden | QDir::System))
        copies << folder.filePath(name);
    return copies;
}

// A process killed in the middle of its write of `bytes` over `path` (see writerAtTheDisksEnd()).
// Its id; -1 where it was not killed so.
qint64 killedWhileWriting(const QString& path, const QByteArray& bytes, rlim_t room)
{
    const pid_t child = writerAtTheDisksEnd(path, bytes, room, false);
    int status = 0;
    const bool killed = child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status)
        && WTERMSIG(status) == SIGXFSZ;
    return killed ? qint64(child) : -1;
}

// The file `path` open and locked, as a console that writes it holds it, while it lives.
class HeldCopy
{
public:
    explicit HeldCopy(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        m_held = m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
    }
    ~HeldCopy()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    HeldCopy(const HeldCopy&) = delete;
    HeldCopy& operator=(const HeldCopy&) = delete;
    bool held() const { return m_held; }

private:
    int m_fd;
    bool m_held = false;
};

// The console's log lines of its start. (A start's log is named by its second: the log is removed
// once read, so a later start in the same second does not find these lines in its own.)
QStringList startLines()
{
    RecordingBoxes boxes;
    RecordingRunner runner;
    QString log;
    {
        Gui gui;
        log = gui.operatorLog().fileName();
    }
    const QStringList lines = OperatorLines(log).all();
    QFile::remove(log);
    return lines;
}

}  // namespace

class TestLeftovers : public QObject
{
    Q_OBJECT

private slots:
    // Started by killedBetweenWritesLeavesNothing(), this process is a console that changes the
    // settings of the parent's root and is killed, before it wrote anything else.
    void initTestCase()
    {
        if (!qEnvironmentVariableIsSet((QByteArray(kKillAfterChange) + "POKAVRO_ROOT").constData()))
            return;
        for (const char* name : {"POKAVRO_ROOT", "TMPDIR", "XDG_RUNTIME_DIR"})
            qputenv(name, qgetenv((QByteArray(kKillAfterChange) + name).constData()));
        SettingsFile::open()->setValue(QStringLiteral("RateCalc/Diam"), 12.5f);
        ::raise(SIGKILL);
    }

    void init() { TestEnv::prepareConsole(); }

    // The new file the writer makes beside a kept file, and the only file a settings write makes
    // in its folder, carry the name that a later start tells for the console's own.
    void newFilesAreNamedAsTheConsolesOwn()
    {
        const QString folder = QFileInfo(FixedPaths::usersFile()).path();
        FolderWatch watch(folder);
        QVERIFY(watch.watching());
        QVERIFY(writeWholeFile(FixedPaths::usersFile(), "users"));
        SettingsFile::open()->setValue(QStringLiteral("RateCalc/Diam"), 12.5);
        const QStringList made = watch.made();
        QCOMPARE(made.size(), 2);
        const QRegularExpression ownName(
            QStringLiteral("^\\.(users\\.bin|settings\\.ini)\\.poKAVRO-%1-\\d+$").arg(::getpid()));
        for (const QString& name : made) {
            QVERIFY2(ownName.match(name).hasMatch(), qPrintable(name));
            QVERIFY(isUnfinishedCopy(name));
        }
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 (QStringList{"settings.ini", "users.bin"}));

        // The names a run before with the same process id left do not keep a write from its file.
        const int last = made.last().section(QLatin1Char('-'), -1).toInt();
        QStringList taken;
        for (int number = last + 1; number <= last + 10; ++number) {
            taken << copyOf(QStringLiteral("users.bin"), ::getpid(), number);
            QVERIFY(writeFile(folder + QLatin1Char('/') + taken.last()));
        }
        QVERIFY(writeWholeFile(FixedPaths::usersFile(), "users again"));
        QFile users(FixedPaths::usersFile());
        QVERIFY(users.open(QIODevice::ReadOnly));
        QCOMPARE(users.readAll(), QByteArray("users again"));
        for (const QString& name : taken)
            QVERIFY(QFile::remove(folder + QLatin1Char('/') + name));
    }

    // A console killed while it wrote a kept file leaves the new file it wrote beside it: readable
    // by its own user only (a copy of the users file holds the password hashes), whatever the
    // mode of the file it was to replace. The next start removes it and says so; the file it was
    // to replace is as it was.
    void killedWriteLeavesOnlyItsOwnCopy_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<uint>("mode");
        QTest::newRow("users file, 0644") << "users" << 0644u;
        QTest::newRow("taught point, 0664") << "point" << 0664u;
        QTest::newRow("program, 0777") << "program" << 0777u;
    }
    void killedWriteLeavesOnlyItsOwnCopy()
    {
        QFETCH(QString, file);
        QFETCH(uint, mode);
        const QString path = file == QLatin1String("users") ? FixedPaths::usersFile()
            : file == QLatin1String("point")                ? FixedPaths::pointDir() + QStringLiteral("ring.point")
                                                            : FixedPaths::programDir() + QStringLiteral("weld.npg");
        const QByteArray old("the file as it was");
        QVERIFY(writeFile(path, old));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
        const qint64 killed = killedWhileWriting(path, QByteArray(64 * 1024, 'n'), 4096);
        QVERIFY(killed > 0);
        const QStringList copies = copiesBy(path, killed);
        QCOMPARE(copies.size(), 1);
        const QString copy = copies.first();
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(copy).constData(), &st), 0);
        QCOMPARE(uint(st.st_mode & 0777), 0600u);
        QCOMPARE(uint(st.st_uid), uint(::geteuid()));

        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), old);
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(uint(st.st_mode & 0777), mode);

        QCOMPARE(startLines().filter(QStringLiteral("Запись файлов была прервана")), QStringList{kCleared + FixedPaths::system(copy)});
        QVERIFY(!QFileInfo::exists(copy));
    }

    // A copy that a console is still writing (held in its write here) stays at a start, whatever
    // its name says of its writer; once that console is gone, the next start removes it.
    void copyBeingWrittenStays()
    {
        const QString path = FixedPaths::programDir() + QStringLiteral("ch1/seam.npg");
        const pid_t writer = writerAtTheDisksEnd(path, QByteArray(64 * 1024, 'n'), 4096, true);
        QVERIFY(writer > 0);
        const auto end = qScopeGuard([writer] {
            ::kill(writer, SIGKILL);
            ::waitpid(writer, nullptr, 0);
        });
        QVERIFY(QTest::qWaitFor([&] {
            const QStringList copies = copiesBy(path, writer);
            return copies.size() == 1 && QFileInfo(copies.first()).size() == 4096;
        }, 10000));
        const QString copy = copiesBy(path, writer).first();
        QCOMPARE(startLines().filter(QStringLiteral("Запись файлов была прервана")), QStringList());
        QVERIFY(QFileInfo::exists(copy));

        QCOMPARE(::kill(writer, SIGKILL), 0);
        QCOMPARE(::waitpid(writer, nullptr, 0), writer);
        QCOMPARE(startLines().filter(QStringLiteral("Запись файлов была прервана")), QStringList{kCleared + FixedPaths::system(copy)});
        QVERIFY(!QFileInfo::exists(copy));
    }

    // Writes go on while a start clears the same folder (another console's, under another root): no
    // write fails for it. (A copy made and not yet locked may go: its writer takes another.)
    void writesWhileAStartClears()
    {
        const QString path = FixedPaths::programDir() + QStringLiteral("shared.npg");
        std::atomic<bool> writing{true};
        std::thread clearing([&] {
            const QDir folder = QFileInfo(path).dir();
            while (writing) {
                for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
                    removeDeadCopy(folder.filePath(name));
            }
        });
        int failed = 0;
        for (int i = 0; i < 20000; ++i)
            failed += writeWholeFile(path, QByteArray::number(i)) ? 0 : 1;
        writing = false;
        clearing.join();
        QCOMPARE(failed, 0);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("19999"));
    }

    // A start removes the copies whose writer has ended, in every folder the console writes kept
    // files in, where their links lead too (a folder's, and a single file's), whatever process id
    // their name holds (one of a process alive: in another namespace it says nothing), and names
    // each in the operator log. What it leaves: a copy a console still writes (it holds its lock),
    // another user's, an operator's files, alike as their names may be (among them the names an
    // earlier console gave its settings copies), and any folder.
    void startClearsOnlyDeadCopies()
    {
        const qint64 dead = deadProcess();
        QVERIFY(dead > 0);
        const QString root = TestEnv::root();
        const QString bin = root + QStringLiteral("/home/oper/bin/");
        const QString contours = CONTOUR::contourFolder();
        // The settings on a card, through a link, under a name of their own.
        const QString card = root + QStringLiteral("/card/");
        QVERIFY(QDir().mkpath(card));
        QVERIFY(QFile::rename(FixedPaths::settingsFile(), card + QStringLiteral("app.ini")));
        QVERIFY(QFile::link(card + QStringLiteral("app.ini"), FixedPaths::settingsFile()));
        // A taught point kept in a folder of its own, through a link.
        const QString elsewhere = root + QStringLiteral("/elsewhere/");
        QVERIFY(writeFile(elsewhere + QStringLiteral("ring.point")));
        QFile::remove(FixedPaths::pointDir() + QStringLiteral("ring.point"));
        QVERIFY(QFile::link(elsewhere + QStringLiteral("ring.point"), FixedPaths::pointDir() + QStringLiteral("ring.point")));

        const QStringList left{
            bin + copyOf(QStringLiteral("users.bin"), dead, 3),
            contours + copyOf(QStringLiteral("contour.save"), dead, 1),
            FixedPaths::pointDir() + copyOf(QStringLiteral("ring.point"), dead, 2),
            FixedPaths::programDir() + copyOf(QStringLiteral("weld.npg"), dead, 4),
            FixedPaths::programDir() + QStringLiteral("ch2/") + copyOf(QStringLiteral("seam.npg"), dead, 5),
            card + copyOf(QStringLiteral("app.ini"), dead, 6),
            elsewhere + copyOf(QStringLiteral("ring.point"), dead, 7),
            bin + copyOf(QStringLiteral("users.bin"), ::getpid(), 1),
            bin + copyOf(QStringLiteral("settings.ini"), ::getppid(), 2),
        };
        const QString held = FixedPaths::programDir() + copyOf(QStringLiteral("weld.npg"), dead, 9);
        const QString anotherUsers = FixedPaths::programDir() + copyOf(QStringLiteral("seam.npg"), dead, 1);
        const QStringList kept{
            held,
            bin + QStringLiteral("users.bin.backup"),
            bin + QStringLiteral("users.bin.a1B2c3"),
            bin + QStringLiteral("users.bin.poKAVRO-12-1"),
            bin + QStringLiteral(".users.bin.poKAVRO-old"),
            bin + QStringLiteral("settings.ini.work"),
            bin + QStringLiteral("settings.ini.work.lock"),
            bin + QStringLiteral("settings.ini.check3"),
            card + QStringLiteral("app.ini.work"),
            card + QStringLiteral("app.ini.check2"),
            contours + QStringLiteral("contour.save.old1"),
            elsewhere + QStringLiteral("ring.point.old"),
            FixedPaths::logDir() + copyOf(QStringLiteral("notes.txt"), dead, 1),
        };
        for (const QString& file : left + kept)
            QVERIFY2(writeFile(file), qPrintable(file));
        const HeldCopy writing(held);
        QVERIFY(writing.held());
        const bool asRoot = ::geteuid() == 0;
        if (asRoot) {
            QVERIFY(writeFile(anotherUsers));
            QCOMPARE(::chown(QFile::encodeName(anotherUsers).constData(), 4321, 4321), 0);
        }
        const QString copyFolder = bin + copyOf(QStringLiteral("folder"), dead, 1);
        QVERIFY(QDir().mkpath(copyFolder));

        const QStringList lines = startLines().filter(QStringLiteral("Запись файлов была прервана"));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith(kCleared), qPrintable(lines[0]));
        QStringList named = lines[0].mid(kCleared.size()).split(QStringLiteral(", "));
        QStringList expected;
        for (const QString& file : left)
            expected << FixedPaths::system(file);
        named.sort();
        expected.sort();
        QCOMPARE(named, expected);
        for (const QString& file : left)
            QVERIFY2(!QFileInfo::exists(file), qPrintable(file));
        for (const QString& file : kept)
            QVERIFY2(QFileInfo::exists(file), qPrintable(file));
        if (asRoot)
            QVERIFY(QFileInfo::exists(anotherUsers));
        QVERIFY(QFileInfo(copyFolder).isDir());
        QVERIFY(QFileInfo(FixedPaths::settingsFile()).isSymLink());

        // Nothing left: nothing said.
        QCOMPARE(startLines().filter(QStringLiteral("Запись файлов была прервана")), QStringList());
    }

    // A console killed after it changed the settings, but while it wrote nothing, leaves nothing
    // behind, anywhere (not in its runtime or temporary folder either): the next start has nothing
    // to clear and says nothing of it. (The console is this test program, started afresh.)
    void killedBetweenWritesLeavesNothing()
    {
        startLines();
        const auto everything = [] {
            QStringList found;
            QDirIterator it(TestEnv::root(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                found << it.next();
            found.sort();
            return found;
        };
        // The test program's own root, which it makes before it is the console, apart.
        const QString ownRoot = TestEnv::root() + QStringLiteral("/killed");
        QVERIFY(QDir().mkpath(ownRoot));
        const QStringList before = everything();
        QProcess console;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"POKAVRO_ROOT", "TMPDIR", "XDG_RUNTIME_DIR"})
            env.insert(QString::fromLatin1(kKillAfterChange) + QLatin1String(name), qEnvironmentVariable(name));
        env.insert(QStringLiteral("TMPDIR"), ownRoot);
        console.setProcessEnvironment(env);
        console.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(QTest::currentTestFunction())});
        const bool ended = console.waitForFinished(30000);
        if (!ended)
            console.kill();
        QVERIFY(ended);
        QCOMPARE(console.exitStatus(), QProcess::CrashExit);
        QCOMPARE(SettingsFile::open()->value(QStringLiteral("RateCalc/Diam")).toFloat(), 12.5f);
        QStringList after = everything().filter(QRegularExpression(QStringLiteral("^(?!%1/)").arg(QRegularExpression::escape(ownRoot))));
        after.removeAll(FixedPaths::settingsFile());
        QStringList expected = before;
        expected.removeAll(FixedPaths::settingsFile());
        QCOMPARE(after, expected);
        QCOMPARE(startLines().filter(QStringLiteral("Запись файлов была прервана")), QStringList());
    }
};

POKAVRO_TEST_MAIN(TestLeftovers)
#include "tst_leftovers.moc"
