// What a console killed while it wrote a kept file leaves behind, and the next start that clears
// it.

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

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

const QString kCleared = QStringLiteral("[W]Прошлый запуск прервался при записи файлов; удалено то, что от неё осталось: ");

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

    // A start removes what a killed run left in every folder it writes kept files in, where their
    // links lead too (a folder's, and a single file's), and what the console before this one left
    // beside the settings file; it names each in the operator log. Also what a run with the same
    // process id left, which no write of this run is kept from. An operator's own files, alike as
    // their names may be, stay.
    void startClearsWhatAKilledRunLeft()
    {
        const qint64 dead = deadProcess();
        QVERIFY(dead > 0);
        const QString root = TestEnv::root();
        const QString bin = root + QStringLiteral("/home/oper/bin/");
        const QString contours = CONTOUR::contourFolder();
        // The settings on a card, through a link.
        const QString card = root + QStringLiteral("/card/");
        QVERIFY(QDir().mkpath(card));
        QVERIFY(QFile::rename(FixedPaths::settingsFile(), card + QStringLiteral("settings.ini")));
        QVERIFY(QFile::link(card + QStringLiteral("settings.ini"), FixedPaths::settingsFile()));
        // A taught point kept in a folder of its own, through a link.
        const QString elsewhere = root + QStringLiteral("/elsewhere/");
        QVERIFY(writeFile(elsewhere + QStringLiteral("ring.pnt")));
        QVERIFY(QFile::link(elsewhere + QStringLiteral("ring.pnt"), FixedPaths::pointDir() + QStringLiteral("ring.pnt")));

        const QStringList left{
            bin + copyOf(QStringLiteral("users.bin"), dead, 3),
            contours + copyOf(QStringLiteral("contour.save"), dead, 1),
            FixedPaths::pointDir() + copyOf(QStringLiteral("ring.pnt"), dead, 2),
            FixedPaths::programDir() + copyOf(QStringLiteral("weld.npg"), dead, 4),
            FixedPaths::programDir() + QStringLiteral("ch2/") + copyOf(QStringLiteral("seam.npg"), dead, 5),
            card + copyOf(QStringLiteral("settings.ini"), dead, 6),
            elsewhere + copyOf(QStringLiteral("ring.pnt"), dead, 7),
            bin + copyOf(QStringLiteral("users.bin"), ::getpid(), 1),
            bin + QStringLiteral("settings.ini.work"),
            bin + QStringLiteral("settings.ini.work.lock"),
            card + QStringLiteral("settings.ini.check12"),
            card + QStringLiteral("settings.ini.work"),
        };
        const QStringList kept{
            bin + QStringLiteral("users.bin.backup"),
            bin + QStringLiteral("users.bin.a1B2c3"),
            bin + QStringLiteral("users.bin.poKAVRO-12-1"),
            bin + QStringLiteral(".users.bin.poKAVRO-old"),
            bin + QStringLiteral("settings.ini.work.a1B2c3"),
            bin + QStringLiteral("settings.ini.checkpoint"),
            bin + QStringLiteral("settings.ini.old"),
            contours + QStringLiteral("contour.save.old1"),
            elsewhere + QStringLiteral("ring.pnt.old"),
            FixedPaths::logDir() + copyOf(QStringLiteral("notes.txt"), dead, 1),
        };
        for (const QString& file : left + kept)
            QVERIFY2(writeFile(file), qPrintable(file));
        QVERIFY(QDir().mkpath(bin + copyOf(QStringLiteral("folder"), dead, 1)));

        const QStringList lines = startLines().filter(QStringLiteral("Прошлый запуск"));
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
        QVERIFY(QFileInfo(bin + copyOf(QStringLiteral("folder"), dead, 1)).isDir());
        QVERIFY(QFileInfo(FixedPaths::settingsFile()).isSymLink());
        SettingsFile::open()->setValue(QStringLiteral("Gui/Speed"), 4.75);
        QCOMPARE(SettingsFile::open()->value(QStringLiteral("Gui/Speed")).toDouble(), 4.75);

        // Nothing left: nothing said.
        QCOMPARE(startLines().filter(QStringLiteral("Прошлый запуск")), QStringList());
    }
};

POKAVRO_TEST_MAIN(TestLeftovers)
#include "tst_leftovers.moc"
