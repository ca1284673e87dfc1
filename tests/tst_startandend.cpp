// The start and the end of the whole console: what its operator log holds from the first moment,
// also when a box stops the start, and how it ends.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "contour.h"
#include "drivesim.h"
#include "exitsignals.h"
#include "fixedpaths.h"
#include "folderwatch.h"
#include "gui.h"
#include "modaldriver.h"
#include "namedpipe.h"
#include "operatorlines.h"
#include "testenv.h"
#include "vacuumsim.h"

namespace {

// Boxes as the operator meets them: while one waits for its Ok the event loop runs, and whatever
// the controllers report meanwhile is delivered. This one stays open until both vacuum
// controllers have reported (bounded) and a little longer.
class WaitingBoxes final : public MessageBoxSink
{
public:
    WaitingBoxes() { MessageBoxSink::install(this); }
    ~WaitingBoxes() override { MessageBoxSink::install(nullptr); }

    QMessageBox::StandardButton show(QMessageBox::Icon, QWidget* parent, const QString&, const QString& text,
                                     QMessageBox::StandardButtons, QMessageBox::StandardButton) override
    {
        texts << text;
        const Gui* gui = qobject_cast<const Gui*>(parent);
        if (!gui || !gui->kvs)
            return QMessageBox::Ok;
        reported = QTest::qWaitFor(
            [gui] { return gui->kvs->kvs()->statusKnown() && gui->kvs->kvk()->statusKnown(); }, 5000);
        QTest::qWait(500);
        return QMessageBox::Ok;
    }

    QStringList texts;
    bool reported = false;  // the controllers reported while the box waited
};

// A contour for the editor to load at start; the autosave at exit writes it back as "contour".
const QByteArray kContour("Фланец\nXYZ\n-1 0 0\n0 -1\n0 1\n600\n1\n1.00 2.00 3.00 0 \n2\n"
                          "+ 0 0 700 0 0 600 2 \n+ 0 0 700 0 0 600 2 \n");

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The operator log files of the runs so far.
QStringList logFiles()
{
    QStringList files;
    QDirIterator it(FixedPaths::logDir(), {QStringLiteral("polog_*.log")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

QString exitLine(int signalNumber)
{
    return QStringLiteral("[I]Выполнен выход из программы автоматической сварки по сигналу ") +
           ExitSignals::name(signalNumber);
}

// A users file with no user of its own: the console starts without a box.
const QByteArray kUsers = QByteArray::fromHex("a0f40000");

// A users file that counts a user it does not hold: the console starts without a box, but keeps
// the file aside before it replaces it.
const QByteArray kUncleanUsers = QByteArray::fromHex("a0f40100");

// The copies of the users file kept beside it.
QStringList usersCopies()
{
    QStringList copies;
    for (int n = 1; n <= 99; ++n)
        copies << FixedPaths::usersFile() + QStringLiteral(".bak") + (n > 1 ? QStringLiteral(".%1").arg(n) : QString());
    return copies;
}

// The unclean users file with every name of a copy taken: the exit cannot write it.
bool usersWithoutRoomForACopy()
{
    if (!writeFile(FixedPaths::usersFile(), kUncleanUsers))
        return false;
    for (const QString& copy : usersCopies()) {
        if (!writeFile(copy, "an earlier copy"))
            return false;
    }
    return true;
}

const QString kNoRoomForACopy = QStringLiteral(
    "Файл \"/home/oper/bin/users.bin\" прочитан не полностью, и для ещё одной его копии нет места: заняты все "
    "имена копий от users.bin.bak до users.bin.bak.99 в той же папке. Пользователи не записаны, файл оставлен "
    "как был; перенесите эти копии в другую папку.");

// The signal at its default disposition while this lives, should this process have been started
// to ignore it (under nohup, or as a background job of a script): the console under test then
// takes it as one started from a terminal does. The ignoring is put back after.
class NotIgnored
{
public:
    explicit NotIgnored(int signalNumber) : m_signal(signalNumber)
    {
        struct sigaction current = {};
        m_wasIgnored = ::sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
        if (m_wasIgnored)
            ::signal(signalNumber, SIG_DFL);
    }
    ~NotIgnored()
    {
        if (m_wasIgnored)
            ::signal(m_signal, SIG_IGN);
    }
    NotIgnored(const NotIgnored&) = delete;
    NotIgnored& operator=(const NotIgnored&) = delete;

private:
    const int m_signal;
    bool m_wasIgnored = false;
};

// The program started as from a terminal: the signals that end programs at their defaults,
// whatever this test process ignores.
class TerminalProcess final : public QProcess
{
protected:
    void setupChildProcess() override
    {
        for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT})
            ::signal(signalNumber, SIG_DFL);  // async-signal-safe, as the child needs
    }
};

// A row for each signal that ends programs, in the column "signalNumber".
void addSignalRows()
{
    QTest::addColumn<int>("signalNumber");
    for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT})
        QTest::newRow(qPrintable(ExitSignals::name(signalNumber))) << signalNumber;
}

// The users file a start finds.
enum class Users { Present, Missing, NoRoomForACopy };

struct UsersCase {
    const char* name;
    bool present;
    QByteArray bytes;
    QString box;  // the start's box, or empty
};

}  // namespace

class TestStartAndEnd : public QObject
{
    Q_OBJECT

    QList<quint16> m_ports;  // drive tcp, drive udp, kvs tcp, kvs udp, kvk tcp, kvk udp

    // A start of the console with the controllers streaming, then each link lost and back; the
    // operator log of the run, sorted (the links report on their own threads).
    QStringList runLog(const UsersCase& users, QStringList* boxes)
    {
        TestEnv::freshLogFolder();
        QDir(CONTOUR::contourFolder()).removeRecursively();
        QFile::remove(FixedPaths::usersFile());
        if (users.present) {
            QFile file(FixedPaths::usersFile());
            if (!file.open(QIODevice::WriteOnly) || file.write(users.bytes) != users.bytes.size())
                return {QStringLiteral("<no users file>")};
        }

        DriveSimulator drive;
        VacuumSimulator vacuum;
        if (!drive.start(m_ports[0], m_ports[1]) || !vacuum.start(m_ports[2], m_ports[3], m_ports[4], m_ports[5]))
            return {QStringLiteral("<no simulator>")};
        WaitingBoxes sink;
        QString logFile;
        {
            Gui gui;
            *boxes = sink.texts;
            if (!sink.texts.isEmpty() && !sink.reported)
                return {QStringLiteral("<no status while the box waited>")};
            logFile = gui.operatorLog().fileName();
            OperatorLines log(logFile);
            auto logged = [&log](const QString& line) {
                return QTest::qWaitFor([&] { return log.all().contains(line); }, 5000);
            };
            const struct {
                QString name;
                std::function<void(bool)> stream;
            } links[] = {
                {gui.lblCNC->text(), [&drive](bool on) { on ? drive.resumeStream() : drive.pauseStream(); }},
                {gui.lblKVS->text(),
                 [&vacuum](bool on) {
                     on ? vacuum.resumeStream(VacuumSimulator::Kvs) : vacuum.pauseStream(VacuumSimulator::Kvs);
                 }},
                {gui.lblKVK->text(),
                 [&vacuum](bool on) {
                     on ? vacuum.resumeStream(VacuumSimulator::Kvk) : vacuum.pauseStream(VacuumSimulator::Kvk);
                 }},
            };
            if (!QTest::qWaitFor([&gui] { return gui.kvs->kvs()->statusKnown() && gui.kvs->kvk()->statusKnown()
                                                 && gui.drives()->statusKnown(); }, 5000))
                return {QStringLiteral("<no status>")};
            for (const auto& link : links) {
                link.stream(false);
                if (!logged(QStringLiteral("[W]Потеряна связь с ") + link.name))
                    return {QStringLiteral("<loss of %1 not logged>").arg(link.name)};
                link.stream(true);
                if (!logged(QStringLiteral("[I]Связь с %1 восстановлена").arg(link.name)))
                    return {QStringLiteral("<return of %1 not logged>").arg(link.name)};
            }
            QTest::qWait(300);
        }
        QStringList lines = OperatorLines(logFile).all();
        lines.sort();
        return lines;
    }

private slots:
    void init()
    {
        m_ports = TestEnv::prepareConsole();
        for (const QString& copy : usersCopies())
            QFile::remove(copy);
    }

    // However the start goes (a first start without users, a damaged users file), the operator
    // log holds what a plain start logs: the first state of every vacuum element, and the first
    // loss and return of each link. The box that says what is wrong with the users file waits for
    // the operator while the controllers report.
    void logCompleteAfterStartBox()
    {
        const UsersCase cases[] = {
            {"users file", true, kUsers, QString()},
            {"no users file", false, QByteArray(), QStringLiteral("Файл \"/home/oper/bin/users.bin\" не найден")},
            {"damaged users file", true, QByteArray("junk"),
             QStringLiteral("Ошибка чтения файла \"/home/oper/bin/users.bin\"")},
        };
        QStringList plain;
        for (const UsersCase& users : cases) {
            QStringList boxes;
            const QStringList lines = runLog(users, &boxes);
            QCOMPARE(boxes, users.box.isEmpty() ? QStringList() : QStringList{users.box});
            if (!users.box.isEmpty()) {
                QStringList missing = plain;
                QStringList extra;
                for (const QString& line : lines) {
                    if (!missing.removeOne(line))
                        extra << line;
                }
                QVERIFY2(lines == plain, qPrintable(QStringLiteral("%1: not in the plain start's log: %2; missing: %3")
                                                        .arg(QLatin1String(users.name), extra.join(QStringLiteral("; ")),
                                                             missing.join(QStringLiteral("; ")))));
                continue;
            }
            plain = lines;
            // The run logs the first state of every vacuum element (the door's among them) and
            // every link's loss and return.
            const QRegularExpression element(QStringLiteral(
                "^\\[I\\].* [A-ZА-Я0-9]+ (выключен|включен|закрыт|открыт|выключается|включается|закрывается|открывается)$"));
            QCOMPARE(lines.filter(element).size(), 17);
            QVERIFY(lines.contains(QStringLiteral("[I]Дверь закрыта")));
            for (const char* link : {"ЧПУ", "КВС", "КВК"}) {
                QVERIFY(lines.contains(QStringLiteral("[W]Потеряна связь с ") + QString::fromUtf8(link)));
                QVERIFY(lines.contains(QStringLiteral("[I]Связь с %1 восстановлена").arg(QString::fromUtf8(link))));
            }
        }
    }

    // A signal that ends programs ends the running console as its exit button does, without
    // asking: the exit button's own question, open at that moment, stays unanswered; the exit
    // line is logged once (more signals while the program ends change nothing); the power stays
    // on; and what the operator set is kept: the speeds, the weld speed, the contour. What it
    // cannot keep (a users file without room for its copy) is the log's last line, never a box
    // that nobody would close.
    void runningConsoleEndsOnSignal_data()
    {
        addSignalRows();
    }
    void runningConsoleEndsOnSignal()
    {
        QFETCH(int, signalNumber);
        QVERIFY(TestEnv::freshLogFolder());
        const QString contourFile = CONTOUR::contourFolder() + QStringLiteral("contour.save");
        QVERIFY(writeFile(contourFile, kContour));
        QVERIFY(usersWithoutRoomForACopy());
        RecordingRunner runner;
        RecordingBoxes boxes;
        const NotIgnored asFromATerminal(signalNumber);
        ExitSignals exitSignals;
        QVERIFY(exitSignals.catching());
        QString logFile;
        {
            Gui gui;
            logFile = gui.operatorLog().fileName();
            OperatorLines log(logFile);
            log.skip();
            gui.takeExitSignals(exitSignals);
            gui.show();
            QVERIFY(QTest::qWaitForWindowExposed(&gui));
            gui.speedLX->setValue(1500, 0);
            gui.contour->weldSpeed->setValue(450, 0);

            ModalDriver driver;
            driver.next(QStringLiteral("Confirm"), [signalNumber](ModalDialog&) {
                // Two at once: the second comes while the first is being handled.
                ::kill(::getpid(), signalNumber);
                ::kill(::getpid(), signalNumber);
            });
            QCOMPARE(TestEnv::runLoop([&gui] { QTest::mouseClick(gui.pbCloseProgram, Qt::LeftButton); }), 0);
            QVERIFY(driver.done());
            // One more while the window is about to go.
            ::kill(::getpid(), signalNumber);
            QTest::qWait(100);
            QCOMPARE(exitSignals.caughtSignal(), signalNumber);
            QCOMPARE(log.fresh(), QStringList{exitLine(signalNumber)});
        }
        QVERIFY(runner.shellCommands.isEmpty());
        QVERIFY(boxes.boxes.isEmpty());
        const QSettings settings(FixedPaths::settingsFile(), QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("speedLX")).toInt(), 1500);
        QCOMPARE(settings.value(QStringLiteral("Contour/weldSpeed")).toInt(), 450);
        QVERIFY(readFile(contourFile).startsWith("contour\nXYZ\n"));
        const QStringList lines = OperatorLines(logFile).all();
        QCOMPARE(lines.count(exitLine(signalNumber)), 1);
        QVERIFY(lines.indexOf(QStringLiteral("[I]Контур сохранён в файле contour.save")) > lines.indexOf(exitLine(signalNumber)));
        QCOMPARE(lines.constLast(), QStringLiteral("[W]") + kNoRoomForACopy);
        QCOMPARE(readFile(FixedPaths::usersFile()), kUncleanUsers);
    }

    // The operator's own exit keeps the box about what the users file cannot take: someone is
    // there to read it.
    void operatorExitShowsWhatTheUsersFileCannotTake_data()
    {
        QTest::addColumn<bool>("button");  // the exit button, else Ctrl+Q
        QTest::newRow("exit button") << true;
        QTest::newRow("Ctrl+Q") << false;
    }
    void operatorExitShowsWhatTheUsersFileCannotTake()
    {
        QFETCH(bool, button);
        QVERIFY(TestEnv::freshLogFolder());
        QVERIFY(usersWithoutRoomForACopy());
        RecordingBoxes boxes;
        QString logFile;
        {
            Gui gui;
            logFile = gui.operatorLog().fileName();
            gui.show();
            QVERIFY(QTest::qWaitForWindowExposed(&gui));
            ModalDriver driver;
            if (button)
                driver.next(QStringLiteral("Confirm"), [](ModalDialog& d) { d.click(QStringLiteral("pbYes")); });
            QCOMPARE(TestEnv::runLoop([&gui, button] {
                         if (button)
                             QTest::mouseClick(gui.pbCloseProgram, Qt::LeftButton);
                         else
                             gui.actExit->trigger();
                     }),
                     0);
            QVERIFY(driver.done());
            QVERIFY(boxes.boxes.isEmpty());
        }
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("Система авторизации"));
        QCOMPARE(boxes.boxes[0].text, kNoRoomForACopy);
        QVERIFY(OperatorLines(logFile).all().filter(QStringLiteral("users.bin")).isEmpty());
        QCOMPARE(readFile(FixedPaths::usersFile()), kUncleanUsers);
    }

    // A signal that comes while that box waits (the operator has left, and nobody reads the box)
    // ends the box, and what it said is the operator log's last line, as a signal exit logs it.
    // The signal ends the box only: the exit was already the operator's.
    void signalOverTheExitsUsersBox_data()
    {
        addSignalRows();
    }
    void signalOverTheExitsUsersBox()
    {
        QFETCH(int, signalNumber);
        QVERIFY(TestEnv::freshLogFolder());
        QVERIFY(usersWithoutRoomForACopy());
        const NotIgnored asFromATerminal(signalNumber);
        ExitSignals exitSignals;
        QVERIFY(exitSignals.catching());
        auto gui = std::make_unique<Gui>();
        const QString logFile = gui->operatorLog().fileName();
        // As the program wires it: the window takes the signal until it is gone.
        gui->takeExitSignals(exitSignals);
        gui->show();
        QVERIFY(QTest::qWaitForWindowExposed(gui.get()));
        QCOMPARE(TestEnv::runLoop([&gui] { gui->actExit->trigger(); }), 0);
        QCOMPARE(exitSignals.caughtSignal(), 0);

        QString shown;
        ModalDriver driver;
        driver.next(QStringLiteral("QMessageBox"), [&shown, signalNumber](ModalDialog& box) {
            shown = qobject_cast<QMessageBox*>(box.dialog())->text();
            ::kill(::getpid(), signalNumber);
        });
        QCOMPARE(TestEnv::runLoop([&gui] { gui.reset(); }), 0);
        QVERIFY(driver.done());
        QCOMPARE(exitSignals.caughtSignal(), signalNumber);
        QCOMPARE(shown, kNoRoomForACopy);
        const QStringList lines = OperatorLines(logFile).all();
        QCOMPARE(lines.constLast(), QStringLiteral("[W]") + kNoRoomForACopy);
        QCOMPARE(lines.filter(QStringLiteral("Выполнен выход")),
                 QStringList{QStringLiteral("[I]Выполнен выход из программы автоматической сварки по комбинации клавиш")});
        QCOMPARE(readFile(FixedPaths::usersFile()), kUncleanUsers);
    }

    // A folder or a named pipe in the users file's place: the start logs what it is before its
    // box, and the exit by a signal logs the same of it instead of a box; it stays as it is.
    void usersFileThatIsNoFile_data()
    {
        QTest::addColumn<bool>("pipe");
        QTest::newRow("named pipe") << true;
        QTest::newRow("folder") << false;
    }
    void usersFileThatIsNoFile()
    {
        QFETCH(bool, pipe);
        QVERIFY(TestEnv::freshLogFolder());
        QFile::remove(FixedPaths::usersFile());
        std::unique_ptr<NamedPipe> fifo;
        if (pipe) {
            fifo = std::make_unique<NamedPipe>(FixedPaths::usersFile(), 5000);
            QVERIFY(fifo->made());
        } else {
            QVERIFY(QDir().mkpath(FixedPaths::usersFile()));
        }
        const QString file = QStringLiteral("Файл \"/home/oper/bin/users.bin\" не является обычным файлом");
        RecordingBoxes boxes;
        ExitSignals exitSignals;
        QString logFile;
        {
            Gui gui;
            logFile = gui.operatorLog().fileName();
            QCOMPARE(boxes.boxes.size(), 1);
            QCOMPARE(boxes.boxes[0].text, QStringLiteral("Ошибка чтения файла \"/home/oper/bin/users.bin\""));
            QVERIFY(OperatorLines(logFile).all().contains(QStringLiteral("[W]") + file
                                                          + QStringLiteral(": пользователи из него не прочитаны")));
            gui.takeExitSignals(exitSignals);
            QCOMPARE(TestEnv::runLoop([&exitSignals] { emit exitSignals.caught(SIGTERM); }), 0);
        }
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(OperatorLines(logFile).all().constLast(),
                 QStringLiteral("[W]") + file + QStringLiteral(": пользователи не записаны"));
        if (pipe)
            QVERIFY(!fifo->released());
        struct stat st;
        QCOMPARE(::lstat(QFile::encodeName(FixedPaths::usersFile()).constData(), &st), 0);
        QVERIFY(pipe ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode));
        fifo.reset();
        QDir(FixedPaths::usersFile()).removeRecursively();
    }

    // An operator's exit and a signal handled in the same pass of the event loop: the exit is
    // logged once, as the operator's, and the signal, which leaves nobody to read a box, has what
    // the users file cannot take logged instead.
    void operatorExitAndSignalInOnePass()
    {
        QVERIFY(TestEnv::freshLogFolder());
        QVERIFY(usersWithoutRoomForACopy());
        RecordingBoxes boxes;
        ExitSignals exitSignals;
        QString logFile;
        {
            Gui gui;
            logFile = gui.operatorLog().fileName();
            gui.takeExitSignals(exitSignals);
            gui.show();
            QVERIFY(QTest::qWaitForWindowExposed(&gui));
            QCOMPARE(TestEnv::runLoop([&gui, &exitSignals] {
                         gui.actExit->trigger();
                         // As the event loop hands it on when it is read in that same pass.
                         emit exitSignals.caught(SIGTERM);
                     }),
                     0);
        }
        QVERIFY(boxes.boxes.isEmpty());
        const QStringList lines = OperatorLines(logFile).all();
        QCOMPARE(lines.filter(QStringLiteral("Выполнен выход")),
                 QStringList{QStringLiteral("[I]Выполнен выход из программы автоматической сварки по комбинации клавиш")});
        QCOMPARE(lines.constLast(), QStringLiteral("[W]") + kNoRoomForACopy);
    }

    // The exit writes the settings file once, with all its screens' keys (a first exit adds the
    // editor's, its contour's column widths and the main window's); a second exit that changed
    // nothing writes nothing.
    void exitWritesTheSettingsOnce()
    {
        const QString folder = QFileInfo(FixedPaths::settingsFile()).absolutePath();
        for (const int writes : {1, 0}) {
            RecordingBoxes boxes;
            std::unique_ptr<Gui> gui = std::make_unique<Gui>();
            FolderWatch watch(folder);
            QVERIFY(watch.watching());
            gui.reset();
            // (The users file beside it is written at every exit.)
            QCOMPARE(watch.made().filter(QStringLiteral(".settings.ini.")).size(), writes);
        }
        QSettings written(FixedPaths::settingsFile(), QSettings::IniFormat);
        for (const char* key : {"speedLX", "LIR/LX", "Contour/If", "Contour/Tab"})
            QVERIFY2(written.contains(QLatin1String(key)), key);
    }

#ifdef POKAVRO_BINARY
    // The program itself, ended by a signal as a shutdown, a closed terminal or Ctrl+C end it:
    // whether the login or the box about a missing users file waits, it logs its exit, writes
    // its settings, the contour and the users file, and ends normally with 0; a users file it
    // cannot write is said in the log, not in a box. Its log names no user. It never asks to
    // switch the power off. Started to outlive its terminal (nohup), it does.
    void programEndsOnSignal_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<int>("users");  // Users
        QTest::addColumn<int>("times");
        QTest::addColumn<bool>("nohup");
        QTest::newRow("SIGTERM at the login") << int(SIGTERM) << int(Users::Present) << 1 << false;
        QTest::newRow("SIGHUP at the login") << int(SIGHUP) << int(Users::Present) << 1 << false;
        QTest::newRow("SIGINT at the login") << int(SIGINT) << int(Users::Present) << 1 << false;
        QTest::newRow("SIGTERM twice") << int(SIGTERM) << int(Users::Present) << 2 << false;
        QTest::newRow("SIGTERM over the users file's box") << int(SIGTERM) << int(Users::Missing) << 1 << false;
        QTest::newRow("SIGTERM, users file without room for a copy")
            << int(SIGTERM) << int(Users::NoRoomForACopy) << 1 << false;
        QTest::newRow("SIGHUP ignored under nohup, then SIGTERM") << int(SIGTERM) << int(Users::Present) << 1 << true;
    }
    void programEndsOnSignal()
    {
        QFETCH(int, signalNumber);
        QFETCH(int, users);
        QFETCH(int, times);
        QFETCH(bool, nohup);
        const QString nohupProgram = QStandardPaths::findExecutable(QStringLiteral("nohup"));
        if (nohup && nohupProgram.isEmpty())
            QSKIP("no nohup on this machine");
        QVERIFY(TestEnv::freshLogFolder());
        QFile::remove(FixedPaths::usersFile());
        if (users == int(Users::Present))
            QVERIFY(writeFile(FixedPaths::usersFile(), kUsers));
        else if (users == int(Users::NoRoomForACopy))
            QVERIFY(usersWithoutRoomForACopy());
        const QString contourFile = FixedPaths::local(QFileInfo(QStringLiteral(POKAVRO_BINARY)).absolutePath()
                                                      + QStringLiteral("/contours/contour.save"));
        QVERIFY(writeFile(contourFile, kContour));
        QVERIFY(!QSettings(FixedPaths::settingsFile(), QSettings::IniFormat).contains(QStringLiteral("speedLX")));

        TerminalProcess console;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QTemporaryDir runtime(TestEnv::root() + QStringLiteral("/runtime-XXXXXX"));
        QVERIFY(runtime.isValid());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        console.setProcessEnvironment(env);
        if (nohup)
            console.start(nohupProgram, {QStringLiteral(POKAVRO_BINARY)});
        else
            console.start(QStringLiteral(POKAVRO_BINARY), QStringList());
        QVERIFY(console.waitForStarted(10000));
        // The window has been built as far as its log (the box comes after it), and the login or
        // the box waits.
        QVERIFY(QTest::qWaitFor([] { return !logFiles().isEmpty(); }, 30000));
        QTest::qWait(500);
        QCOMPARE(console.state(), QProcess::Running);
        if (nohup) {
            QCOMPARE(::kill(pid_t(console.processId()), SIGHUP), 0);
            QVERIFY(!console.waitForFinished(1000));
            QVERIFY(OperatorLines(logFiles().constFirst()).all().filter(QStringLiteral("Выполнен выход")).isEmpty());
        }
        for (int i = 0; i < times; ++i)
            QCOMPARE(::kill(pid_t(console.processId()), signalNumber), 0);
        const bool ended = console.waitForFinished(30000);
        if (!ended) {
            console.kill();
            console.waitForFinished(5000);
        }
        QVERIFY(ended);
        const QByteArray errors = console.readAllStandardError();
        QVERIFY2(console.exitStatus() == QProcess::NormalExit,
                 qPrintable(QStringLiteral("ended by signal %1").arg(console.exitCode())));
        QCOMPARE(console.exitCode(), 0);

        QCOMPARE(logFiles().size(), 1);
        const QStringList lines = OperatorLines(logFiles().constFirst()).all();
        QCOMPARE(lines.count(exitLine(signalNumber)), 1);
        // Nobody logged in: the start's line of its login names nobody.
        QCOMPARE(lines.filter(QStringLiteral("Регистрация")),
                 QStringList{"[I]Регистрация пользователя - не выполнена"});
        QVERIFY(lines.contains(QStringLiteral("[I]Контур сохранён в файле contour.save")));
        QVERIFY(!lines.contains(QStringLiteral("[I]Завершение работы установки выполнено")));
        QVERIFY(!errors.contains("not running"));
        const QSettings settings(FixedPaths::settingsFile(), QSettings::IniFormat);
        QVERIFY(settings.contains(QStringLiteral("speedLX")));
        QVERIFY(settings.contains(QStringLiteral("Contour/weldSpeed")));
        QVERIFY(readFile(contourFile).startsWith("contour\nXYZ\n"));
        if (users == int(Users::NoRoomForACopy)) {
            // Said in the log, as the last of its lines, where a box would have waited.
            QCOMPARE(lines.constLast(), QStringLiteral("[W]") + kNoRoomForACopy);
            QCOMPARE(readFile(FixedPaths::usersFile()), kUncleanUsers);
        } else {
            QVERIFY(QFile::exists(FixedPaths::usersFile()));
        }
    }
#endif
};

POKAVRO_TEST_MAIN(TestStartAndEnd)
#include "tst_startandend.moc"
