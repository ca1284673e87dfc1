// The weld program editor's starts in the whole console against the simulated drive controller:
// the full start with its files and commands in order, the caption "ДАЛЕЕ" and the continuation
// after a technological stop, the test move, the go-to moves and the correction move, and every
// start that must send nothing.

#include <QDir>
#include <QElapsedTimer>
#include <QtConcurrent>
#include <QFile>
#include <QListWidget>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTableWidget>
#include <QThreadPool>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "contour.h"
#include "contourcells.h"
#include "contourfile.h"
#include "contoursamples.h"
#include "dialogsteps.h"
#include "drivesim.h"
#include "editorconsole.h"
#include "fixedpaths.h"
#include "gui.h"
#include "loglist.h"
#include "modaldriver.h"
#include "programpage.h"
#include "readonlyfolder.h"
#include "startcheck.h"
#include "tabletexts.h"
#include "testenv.h"
#include "threadcpu.h"
#include "weldprogram.h"

using ContourSamples::point;

using namespace TableTexts;

namespace {

int passportCount()
{
    return QDir(FixedPaths::passportDir()).entryList(QDir::Files).size();
}

QByteArray programFile(int channel)
{
    QFile file(FixedPaths::local(QStringLiteral("/programs/_temp%1.npg").arg(channel)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TechRow stop()
{
    return ContourSamples::comment(techStopText());
}

// A linear contour along x through the given points, its technology rows as given.
ContourSnapshot linear(const QList<float>& xs, const QList<TechRow>& tech)
{
    ContourSnapshot s;
    s.schema.reset(new SchemaXYZ);
    for (float x : xs)
        s.points << ContourPoint{{x, 0, 0}, {SegmentParams::Line, 0, 0, 0}};
    s.points.last().segment = SegmentParams();
    s.passes = 1;
    s.weldSpeed = 300;
    s.tech = tech;
    return s;
}

const QList<TechRow> kTwoSpeeds{point(0, 0, 600), point(50, 0, 300), point(100, 0, 300)};

const QByteArray kMotion =
    "N1 $1\nN2 COORD(1)\nN3 G4 F0.2\nN4 COORD(2)\nN5 GOTO N6\nN6 WREV(3)\nN7 WAIT\nN8 SEV(1)\n"
    "1 @AXISMOVING?=FALSE\nN9 WAIT\nN10 G90 G01 x=50.00 y=0.00 z=0.00 F600.000\n"
    "N11 G90 G01 x=100.00 y=0.00 z=0.00 F300.000\nN12 REV(ALL)\nWAIT\n1 @1=1\nN13 G4 F0.2\nN14 COORD(0,2)\n"
    "N15 M30";

// Keeps every thread of the global pool busy until released: the programs of a press, generated
// there, wait until then.
class PoolHold
{
public:
    PoolHold() : m_state(std::make_shared<State>()), m_threads(QThreadPool::globalInstance()->maxThreadCount())
    {
        for (int i = 0; i < m_threads; ++i) {
            // The threads keep the state: they may wake after the hold is gone.
            QThreadPool::globalInstance()->start([state = m_state] {
                state->started.release();
                state->release.acquire();
            });
        }
    }
    ~PoolHold() { release(); }
    // Every thread is held.
    bool held() { return m_state->started.tryAcquire(m_threads, 20000); }
    void release()
    {
        if (!m_released)
            m_state->release.release(m_threads);
        m_released = true;
    }

private:
    struct State {
        QSemaphore started;
        QSemaphore release;
    };
    std::shared_ptr<State> m_state;
    const int m_threads;
    bool m_released = false;
};

const QString kPressed = QStringLiteral("[I]Нажата кнопка 'ПУСК' панели Технология");
// A continuation refused for a program changed after its start, and for a weld that has ended.
const QString kChanged =
    QStringLiteral("[A]Продолжение невозможно: верните прежние значения или 'СТОП', переход в точку 1 и 'ПУСК'");
const QString kEnded =
    QStringLiteral("[A]Продолжение невозможно: сварка завершена; перейдите в точку 1 и нажмите 'ПУСК'");

QString awayLine(const QString& axes)
{
    return QStringLiteral("[A]Пуск невозможен: перейдите в точку 1 контура: %1").arg(axes);
}

QString unknownLine(const QString& axes)
{
    return QStringLiteral("[A]Пуск невозможен: не известно положение %1").arg(axes);
}

const QByteArray kBeam =
    "N1 $3\nN2 GAX(IR)\nN3 GAX(IW)\nN4 G0 IR=0.0\nN5 G0 IW=700\nN6 REV(ALL)\nN7 WAIT\nN8 G4 F0.5\nN9 SEV(3)\n"
    "N10 WAIT\nN11 WEV(1)\nN12 WAIT\nN13 G0 IR=0.0\nN14 G4 F5.000\nN15 G4 F10.000\nN16 G0 IR=0.0\nN17 G4 F1.0\n"
    "N18 RAX(IR)\nN19 RAX(IW)\nN20 M30";

}  // namespace

class TestContourStart : public QObject
{
    Q_OBJECT

    std::unique_ptr<EditorConsole> m_console;
    CONTOUR* c = nullptr;

    // The console connected to the simulated drive controller, whose programs run 0.3 s.
    bool start()
    {
        if (!m_console->start())
            return false;
        c = m_console->contour();
        return true;
    }

    // The console connected to the simulated controller, which runs the programs as their files
    // say (the beam program waits at a stop), a weld of some 15 s in about 3.
    bool startRunning()
    {
        if (!m_console->start(0))
            return false;
        c = m_console->contour();
        sim()->setMaxRunSeconds(3);
        return true;
    }

    void load(const ContourSnapshot& s) { QVERIFY(m_console->load(s)); }
    DriveSimulator* sim() const { return m_console->sim(); }
    QList<DriveSimulator::Command> commands(int count, int quietMs = 300) { return m_console->commands(count, quietMs); }
    QStringList commandTexts(int count, int quietMs = 300) { return m_console->commandTexts(count, quietMs); }
    bool channel1Idle() { return m_console->channel1Idle(); }
    // Empty when the message list at the foot of the full screen shows the operator line whole
    // in its row, or why not. The list is as on a console that has run a while: more rows than it
    // shows, and a scroll bar beside them.
    QString cutInList(const QString& line)
    {
        for (int filler = 1; filler <= 12; ++filler)
            emit c->message(QStringLiteral("[I]Строка %1").arg(filler), true);
        m_console->gui()->showFullScreen();
        if (!QTest::qWaitForWindowExposed(m_console->gui()))
            return QStringLiteral("the main window is not shown");
        const QListWidget* list = m_console->gui()->lwLog;
        if (!QTest::qWaitFor([&] { return list->verticalScrollBar()->isVisible() && LogList::rowOf(list, line) >= 0; },
                             3000))
            return QStringLiteral("no scroll bar, or no row shows the line");
        return LogList::cut(list, LogList::rowOf(list, line));
    }

    // The simulated controller shares the GUI thread: a load long enough (in a sanitizer build, on
    // a loaded machine) silences its status until the link is given up and taken up again. True
    // once the link reports again with the drives on.
    bool driveBackAfterALongLoad()
    {
        QTest::qWait(300);
        return QTest::qWaitFor([this] { return m_console->gui()->driveLook().known() && c->driveState(); }, 10000);
    }

private slots:
    void init() { m_console = std::make_unique<EditorConsole>(); }
    void cleanup() { m_console.reset(); }

    // The beam program first, the manipulator a second later; nothing for the rotator.
    void fullStart()
    {
        QVERIFY(start());
        load(linear({0, 100}, kTwoSpeeds));
        QSignalSpy messages(c, &CONTOUR::message);
        QCOMPARE(c->pbGcode->text(), QStringLiteral("ПУСК"));
        const QDateTime pressed = QDateTime::currentDateTime();
        QVERIFY(m_console->pressStart());
        QCOMPARE(programFile(3), kBeam);
        QCOMPARE(programFile(1), kMotion);
        QCOMPARE(programFile(2), QByteArray("<missing>"));
        QVERIFY(!c->pbGcode->isEnabled());  // until the last channel is started
        const QList<DriveSimulator::Command> sent = commands(2, 600);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).text, QStringLiteral("EXEC_3(/programs/_temp3.npg)"));
        QCOMPARE(sent.at(1).text, QStringLiteral("EXEC_1(/programs/_temp1.npg)"));
        // The times are those of arrival at the simulator, which reads on this thread: a busy
        // moment right after the first command can make it read that one late (57 ms seen in a
        // sanitizer build on a loaded machine), never the second one early. So the second comes
        // a full pause after the press, and the arrivals are apart by most of the pause, which a
        // first command held back with the second would not be (tst_channelstart times the pause
        // itself at the sender).
        QVERIFY2(pressed.msecsTo(sent.at(1).time) >= 1000, qPrintable(QString::number(pressed.msecsTo(sent.at(1).time))));
        QVERIFY2(sent.at(0).time.msecsTo(sent.at(1).time) >= 500,
                 qPrintable(QString::number(sent.at(0).time.msecsTo(sent.at(1).time))));
        QVERIFY(c->pbGcode->isEnabled());
        QCOMPARE(texts(messages), QStringList{"[I]Нажата кнопка 'ПУСК' панели Технология"});
        QCOMPARE(c->teGcode_3->toPlainText().toUtf8(), kBeam);
        QCOMPARE(c->teGcode->toPlainText().toUtf8(), kMotion);
        QCOMPARE(c->lbProgName3->text(), QStringLiteral("Технология"));
        QCOMPARE(c->lbProgName1->text(), QStringLiteral("Перемещение манипулятора"));
        QVERIFY(c->fullRun());
        QVERIFY(!c->generatorState().stopPending());
        QVERIFY(channel1Idle());
        QCOMPARE(c->pbGcode->text(), QStringLiteral("ПУСК"));
    }

    // "СТОП" pressed while the start waits between its channels: the programs stop, and the
    // channels not yet started stay so (the operator is told which); the weld is not taken as run.
    void stopBetweenChannels()
    {
        QVERIFY(start());
        load(linear({0, 100}, {point(0, 0, 600), point(50, 0, 300), stop(), point(100, 0, 300)}));
        QSignalSpy messages(c, &CONTOUR::message);
        QVERIFY(m_console->pressStart());
        QCOMPARE(commandTexts(1, 0), QStringList{"EXEC_3(/programs/_temp3.npg)"});
        m_console->gui()->pbStop->click();
        QCOMPARE(commandTexts(1, 1500), QStringList{"STOP_PRG"});
        QVERIFY(texts(messages).contains(
            QStringLiteral("[W]Команда 'EXEC_1(/programs/_temp1.npg)' не отправлена: пуск программ остановлен")));
        QVERIFY(c->pbGcode->isEnabled());
        QVERIFY(!c->fullRun());
        QVERIFY(!c->generatorState().stopPending());
        QCOMPARE(c->pbGcode->text(), QStringLiteral("ПУСК"));
    }

    // The link lost while a start waits between its channels ends the start at once, whether the
    // link stays down or is back before the pause is over: the state of the controller was lost,
    // so the channel after the pause is never started, one line says why, and the program is the
    // operator's again.
    void linkLostBetweenChannels_data()
    {
        QTest::addColumn<bool>("back");
        QTest::newRow("link stays down") << false;
        QTest::newRow("link back within the pause") << true;
    }
    void linkLostBetweenChannels()
    {
        QFETCH(bool, back);
        QVERIFY(start());
        load(linear({0, 100}, kTwoSpeeds));
        QSignalSpy messages(c, &CONTOUR::message);
        QElapsedTimer sincePress;
        sincePress.start();
        QVERIFY(m_console->pressStart());
        QCOMPARE(commandTexts(1, 0), QStringList{"EXEC_3(/programs/_temp3.npg)"});
        QVERIFY(!c->pbNew->isEnabled());
        sim()->setRefuseConnections(!back);
        sim()->closeConnection();
        QVERIFY(QTest::qWaitFor([this] { return !m_console->gui()->driveLook().known(); }, 3000));
        const QList<QWidget*> commands{c->pbGcode, c->pbNew,      c->pbDel,        c->pbInverse,   c->pbRing,
                                       c->pbTemplate, c->pbSettings, c->pbAddTechPoint, c->frmWeldSpeed, c->pbLoad};
        QVERIFY(std::all_of(commands.begin(), commands.end(), [](QWidget* w) { return w->isEnabled(); }));
        if (back) {
            // The console's own retry comes only after the pause: the link is taken up again at once.
            m_console->gui()->connectDrives();
            QVERIFY(QTest::qWaitFor([this] { return m_console->gui()->driveLook().known(); }, 3000));
            QVERIFY2(sincePress.elapsed() < 1000,
                     qPrintable(QStringLiteral("the link came back after the pause: %1 ms").arg(sincePress.elapsed())));
        }
        QCOMPARE(commandTexts(0, 1500), QStringList());
        QCOMPARE(texts(messages), (QStringList{"[I]Нажата кнопка 'ПУСК' панели Технология",
                                               "[A]Пуск программ прерван: потеряна связь с ЧПУ"}));
        QVERIFY(!c->fullRun());
        QVERIFY(!c->generatorState().stopPending());
        QCOMPARE(c->pbGcode->text(), QStringLiteral("ПУСК"));
    }

    // Between the channel starts of one start nothing of the program can be edited: every editing
    // command of both tabs is disabled and a touch on a technology cell or on a segment's parameters
    // changes nothing, until the last channel has been sent; then each command follows its own rule
    // again.
    void noEditingWhileStarting()
    {
        QVERIFY(start());
        QVERIFY(m_console->placeAxes(0, 0, 0));
        load(linear({0, 100}, kTwoSpeeds));
        sim()->status().pointNo = 1;
        QVERIFY(QTest::qWaitFor([this] { return c->currentPoint() == 1 && c->pbCorr->isEnabled(); }, 3000));
        c->twTechTab->setCurrentCell(1, 0);
        const QList<QWidget*> contourCommands{c->pbNew, c->pbIns, c->pbDel, c->pbCorr, c->pbCorrNgo, c->pbInverse,
                                              c->pbRing};
        const QList<QWidget*> programCommands{c->pbInsTechPoint, c->pbDelTechPoint, c->pbTemplate, c->pbSettings,
                                              c->pbAddTechPoint, c->frmWeldSpeed, c->pbLoad, c->pbLoad_2};
        const auto enabled = [](const QList<QWidget*>& widgets) {
            QStringList out;
            for (QWidget* w : widgets) {
                if (w->isEnabled())
                    out << w->objectName();
            }
            return out;
        };
        QCOMPARE(enabled(contourCommands).size(), contourCommands.size());
        QCOMPARE(enabled(programCommands).size(), programCommands.size());

        QVERIFY(m_console->pressStart());
        QCOMPARE(commandTexts(1, 0), QStringList{"EXEC_3(/programs/_temp3.npg)"});
        QCOMPARE(enabled(contourCommands), QStringList());
        QCOMPARE(enabled(programCommands), QStringList());
        QSignalSpy messages(c, &CONTOUR::message);
        {
            ModalDriver none(500);
            emit c->twTechTab->cellClicked(1, 1);   // no number pad opens
            emit c->twContour->cellClicked(0, 3);   // nor the segment's frame parameters
            QVERIFY(none.done());
        }
        QCOMPARE(texts(messages), (QStringList{"[W]Технологическая таблица не изменена: идёт пуск программ",
                                               "[W]Параметры кадра не изменены: идёт пуск программ"}));

        QCOMPARE(commandTexts(1, 0), QStringList{"EXEC_1(/programs/_temp1.npg)"});
        // (The weld's passport, once ended, leaves the end row current: no row to delete there.)
        QVERIFY(QTest::qWaitFor([this] { return !c->passportOpen(); }, 3000));
        c->twTechTab->setCurrentCell(1, 0);
        QCOMPARE(enabled(programCommands).size(), programCommands.size());
        QVERIFY(channel1Idle());
        QVERIFY(QTest::qWaitFor([&] { return enabled(contourCommands).size() == contourCommands.size(); }, 3000));
    }

    // A program run on its own while a start waits between its channels is refused, and the start
    // still ends as its own: the stop it will be continued from is kept.
    void runWhileStarting()
    {
        QVERIFY(startRunning());
        load(linear({0, 100}, {point(0, 0, 600), point(50, 0, 300), stop(), point(100, 0, 300)}));
        QVERIFY(m_console->pressStart());
        QVERIFY(!c->run(2, QStringLiteral("N1 $2")));
        QCOMPARE(commandTexts(2, 0), (QStringList{"EXEC_3(/programs/_temp3.npg)", "EXEC_1(/programs/_temp1.npg)"}));
        QVERIFY(c->generatorState().stopPending());
        QVERIFY(c->fullRun());
    }

    // A stop: the caption reads "ДАЛЕЕ" once channel 1 has stopped there while the beam program
    // waits; a beam current changed there (the beam program waiting would not have it) refuses
    // the continuation until it is as it was; the continuation starts channel 1 alone, behind the
    // stop, from where the axes halted (not the first point); the weld is then done and the next
    // press starts it anew.
    void stopAndContinuation()
    {
        QVERIFY(startRunning());
        load(linear({0, 100}, {point(0, 0, 600), point(50, 0, 300), stop(), point(100, 0, 300)}));
        QVERIFY(m_console->pressStart());
        QCOMPARE(commandTexts(2, 0), (QStringList{"EXEC_3(/programs/_temp3.npg)", "EXEC_1(/programs/_temp1.npg)"}));
        QVERIFY(QTest::qWaitFor([this] { return c->channelState(1) == 3; }, 2000));
        QCOMPARE(c->pbGcode->text(), QStringLiteral("ПУСК"));
        QVERIFY(channel1Idle());
        QCOMPARE(c->pbGcode->text(), QStringLiteral("ДАЛЕЕ"));
        QCOMPARE(c->channelState(3), 3u);
        QCOMPARE(m_console->gui()->coord(QStringLiteral("LX")), 50.0f);
        QVERIFY(programFile(1).contains("N5 GOTO N6\n"));
        QVERIFY(programFile(1).contains("N11 REV(ALL)\nN12 M30\nN13 WAIT\n"));
        const QByteArray beam = programFile(3);
        QVERIFY(beam.contains("\nN15 WREV(4)\nN16 WAIT\n"));

        // The beam current behind the stop, entered on its number pad as the operator does.
        const auto enterBeamCurrent = [this](const char* entry) {
            ModalDriver driver;
            driver.next("Numpad", DialogSteps::enter(QStringLiteral("Ток луча, мА"), QString::fromLatin1(entry)));
            emit c->twTechTab->cellClicked(3, 1);
            return driver.done();
        };
        const QByteArray stopped = programFile(1);
        const QString current = c->twTechTab->item(3, 1)->text();
        QVERIFY(enterBeamCurrent("25"));
        QCOMPARE(c->twTechTab->item(3, 1)->text(), QStringLiteral("25.0"));
        QSignalSpy messages(c, &CONTOUR::message);
        QVERIFY(m_console->pressStart());
        QCOMPARE(texts(messages), (QStringList{kPressed, kChanged}));
        const QString cut = cutInList(kChanged);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
        QCOMPARE(commandTexts(0), QStringList());
        QCOMPARE(programFile(1), stopped);
        QCOMPARE(programFile(3), beam);
        QCOMPARE(c->pbGcode->text(), QStringLiteral("ДАЛЕЕ"));
        QVERIFY(enterBeamCurrent("0"));
        QCOMPARE(c->twTechTab->item(3, 1)->text(), current);

        messages.clear();
        QVERIFY(m_console->pressStart());
        QCOMPARE(texts(messages), QStringList{kPressed});
        QCOMPARE(commandTexts(1), QStringList{"EXEC_1(/programs/_temp1.npg)"});
        QByteArray continued = programFile(1);
        QVERIFY(continued.contains("N5 GOTO N13\n"));
        QCOMPARE(continued.replace("N5 GOTO N13\n", "N5 GOTO N6\n"), c->teGcode->toPlainText().toUtf8().replace("N5 GOTO N13\n", "N5 GOTO N6\n"));
        QCOMPARE(programFile(3), beam);  // the beam program keeps running
        QVERIFY(channel1Idle());
        QCOMPARE(c->pbGcode->text(), QStringLiteral("ПУСК"));
        QVERIFY(QTest::qWaitFor([this] { return c->channelState(3) != 3; }, 5000));

        QVERIFY(m_console->placeAtFirstPoint());
        QVERIFY(m_console->pressStart());
        QCOMPARE(commandTexts(2), (QStringList{"EXEC_3(/programs/_temp3.npg)", "EXEC_1(/programs/_temp1.npg)"}));
        QVERIFY(programFile(1).contains("N5 GOTO N6\n"));
    }

    // Manual current control: the start button runs the contour at weld speed without the beam.
    void testMove()
    {
        QVERIFY(start());
        load(linear({0, 100, 150}, kTwoSpeeds));
        c->setTechSettings(true, false, false, false, 700, 0, 0, -1, 0);
        QVERIFY(m_console->pressStart());
        QCOMPARE(commandTexts(1), QStringList{"EXEC_1(/programs/_temp1.npg)"});
        QCOMPARE(programFile(1), QByteArray("N1 $1\nN2 COORD(1)\nN3 G4 F0.2\nN4 COORD(2)\n"
                                            "N5 G90 G01 x=100.00 y=0.00 z=0.00 F300.000\n"
                                            "N6 G90 G01 x=150.00 y=0.00 z=0.00 F300.000\nN7 G4 F0.2\n"
                                            "N8 COORD(0,2)\nN9 M30"));
        QCOMPARE(programFile(3), QByteArray("<missing>"));
        QVERIFY(!c->fullRun());
    }

    // Every refusal: an "[A]" line, no file, no command.
    void refusals()
    {
        QVERIFY(startRunning());
        QSignalSpy messages(c, &CONTOUR::message);
        QVERIFY(m_console->pressStart());  // no contour at all
        c->init(new SchemaXYZ);
        QVERIFY(m_console->pressStart());  // a contour without points
        QCOMPARE(texts(messages), (QStringList{"[I]Нажата кнопка 'ПУСК' панели Технология",
                                               "[A]Пуск невозможен: контур не задан",
                                               "[I]Нажата кнопка 'ПУСК' панели Технология",
                                               "[A]Пуск невозможен: в контуре нет точек"}));
        QCOMPARE(programFile(1), QByteArray("<missing>"));
        QCOMPARE(programFile(3), QByteArray("<missing>"));
        QCOMPARE(commandTexts(0), QStringList());

        // While channel 1 runs neither a start nor a touch on a row starts anything.
        load(linear({0, 100}, {point(0, 0, 600), point(50, 20, 300), stop(), point(100, 20, 300)}));
        QVERIFY(m_console->pressStart());
        QCOMPARE(commandTexts(2, 0).size(), 2);
        QVERIFY(QTest::qWaitFor([this] { return c->channelState(1) == 3; }, 2000));
        messages.clear();
        QVERIFY(m_console->pressStart());
        emit c->twContour->cellClicked(1, 0);
        QCOMPARE(texts(messages), (QStringList{"[I]Нажата кнопка 'ПУСК' панели Технология",
                                               "[A]Пуск невозможен: канал 1 выполняет программу",
                                               "[A]Переход к точке невозможен: канал 1 выполняет программу"}));
        QCOMPARE(commandTexts(0), QStringList());

        // The beam program waits at the stop on the timing and the values it was started with: a
        // program changed after its start, before or behind the stop, cannot be continued (its
        // motion, or its beam alone: the beam program of the full start would run on unchanged).
        QVERIFY(channel1Idle());
        QCOMPARE(c->pbGcode->text(), QStringLiteral("ДАЛЕЕ"));
        const QByteArray stopped = programFile(1);
        const struct {
            int row, column;
            const char* text;
        } changes[] = {
            {0, 5, "500.0"},   // the speed of the first stretch
            {3, 5, "500.0"},   // the speed of the last
            {3, 1, "25.0"},    // the beam current behind the stop
            {1, 2, "650"},     // the focus current before it
        };
        for (const auto& change : changes) {
            QTableWidgetItem* cell = c->twTechTab->item(change.row, change.column);
            const QString before = cell->text();
            cell->setText(QString::fromLatin1(change.text));
            messages.clear();
            QVERIFY(m_console->pressStart());
            QCOMPARE(texts(messages), (QStringList{"[I]Нажата кнопка 'ПУСК' панели Технология", kChanged}));
            QCOMPARE(commandTexts(0), QStringList());
            QCOMPARE(programFile(1), stopped);
            QCOMPARE(c->pbGcode->text(), QStringLiteral("ДАЛЕЕ"));
            cell->setText(before);
        }

        // Loading a contour forgets the stopped run.
        load(linear({0, 100}, kTwoSpeeds));
        QCOMPARE(c->pbGcode->text(), QStringLiteral("ПУСК"));
        QVERIFY(!c->generatorState().stopPending());
    }

    // Every refusal of a press of "ДАЛЕЕ" reads as a refusal of the continuation, fits its row of
    // the message list, writes and sends nothing, and says what starts the weld again: done as it
    // says, the next press is not refused. A current changed after the start: "СТОП", a touch on
    // point 1 (the axes stand where the run halted) and "ПУСК" weld it anew in full. The link
    // lost: once it is back the weld goes on. A table error, found before the programs are
    // generated or by their generation: the row put right, the weld goes on.
    void continuationRefusalsLeadToAStart_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("line");
        QTest::newRow("current changed") << "current" << kChanged;
        QTest::newRow("link lost") << "link" << "[A]Продолжение невозможно: нет связи с ЧПУ";
        QTest::newRow("path past the end")
            << "path" << "[A]Продолжение невозможно: ошибка заполнения технологической таблицы в строке 2";
        QTest::newRow("ring joint, start speed 0")
            << "speed" << "[A]Продолжение невозможно: скорость в строке 1 технологической таблицы равна 0";
    }
    void continuationRefusalsLeadToAStart()
    {
        QFETCH(QString, fault);
        QFETCH(QString, line);
        QVERIFY(startRunning());
        const bool ring = fault == QLatin1String("speed");
        ContourSnapshot program = linear({0, 100}, {point(0, 0, 600), point(50, 0, 300), stop(), point(100, 0, 300)});
        if (ring) {
            // A start row and a row at path 0 (the part turns at the start row's speed), a stop
            // after the first turn.
            program = ContourSamples::ring();
            program.tech = {point(0, 20, 1200), point(0, 20, 1200), point(785.4f, 20, 1200), stop(),
                            point(1570.8f, 20, 1200)};
        }
        load(program);
        c->contourSpeed->setValue(6000, 0);
        QVERIFY(m_console->placeAtFirstPoint());
        const QStringList motion = ring ? QStringList{"EXEC_2(/programs/_temp2.npg)", "EXEC_1(/programs/_temp1.npg)"}
                                        : QStringList{"EXEC_1(/programs/_temp1.npg)"};
        QVERIFY(m_console->pressStart());
        QCOMPARE(commandTexts(motion.size() + 1, 0), QStringList{"EXEC_3(/programs/_temp3.npg)"} + motion);
        QVERIFY(QTest::qWaitFor([this] { return c->channelState(1) == 3; }, 3000));
        QVERIFY(channel1Idle());
        QCOMPARE(c->pbGcode->text(), QStringLiteral("ДАЛЕЕ"));

        const struct {
            QString fault;
            int row, column;
            const char* text;
        } cells[] = {{"current", 3, ContourCells::kIrColumn, "25.0"},
                     {"path", 1, ContourCells::kPathColumn, "150.0"},
                     {"speed", 0, ContourCells::kSpeedColumn, "0"}};
        QTableWidgetItem* changed = nullptr;
        QString before;
        for (const auto& cell : cells) {
            if (cell.fault == fault) {
                changed = c->twTechTab->item(cell.row, cell.column);
                before = changed->text();
                changed->setText(QString::fromLatin1(cell.text));
            }
        }
        if (fault == QLatin1String("link")) {
            sim()->setRefuseConnections(true);
            sim()->closeConnection();
            QVERIFY(QTest::qWaitFor([this] { return !m_console->gui()->driveLook().known(); }, 5000));
            QCOMPARE(c->pbGcode->text(), QStringLiteral("ДАЛЕЕ"));
        }
        const QByteArray stopped = programFile(1);
        QSignalSpy messages(c, &CONTOUR::message);
        QVERIFY(m_console->pressStart());
        QCOMPARE(texts(messages), (QStringList{kPressed, line}));
        QCOMPARE(commandTexts(0), QStringList());
        QCOMPARE(programFile(1), stopped);
        const QString cut = cutInList(line);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));

        // As the line says.
        QStringList started = motion;
        if (fault == QLatin1String("current")) {
            m_console->gui()->pbStop->click();
            QCOMPARE(commandTexts(1, 0), QStringList{"STOP_PRG"});
            QVERIFY(QTest::qWaitFor([this] { return c->channelState(1) == 1 && c->channelState(3) == 1; }, 3000));
            emit c->twContour->cellClicked(0, 0);
            QCOMPARE(commandTexts(1, 0), QStringList{"EXEC_1(/programs/_temp1.npg)"});
            QVERIFY(QTest::qWaitFor([this] { return c->channelState(1) == 3; }, 3000));
            QVERIFY(channel1Idle());
            QCOMPARE(c->pbGcode->text(), QStringLiteral("ПУСК"));
            started.prepend(QStringLiteral("EXEC_3(/programs/_temp3.npg)"));
        } else if (fault == QLatin1String("link")) {
            sim()->setRefuseConnections(false);
            QVERIFY(QTest::qWaitFor([this] { return m_console->gui()->driveLook().known() && c->driveState(); },
                                    10000));
            QCOMPARE(c->pbGcode->text(), QStringLiteral("ДАЛЕЕ"));
        } else {
            changed->setText(before);
        }
        messages.clear();
        QVERIFY(m_console->pressStart());
        QCOMPARE(texts(messages), QStringList{kPressed});
        QCOMPARE(commandTexts(started.size()), started);
    }

    // A weld whose program would not fit the controller's memory (a ring joint of 3,600 points
    // walked 270 times: some 18 MB) is refused at once with one "[A]" line naming the sizes; its
    // test move too. Nothing is written or sent.
    void programBeyondTheControllersMemory()
    {
        QVERIFY(start());
        ContourSnapshot s = ContourSamples::ring();
        s.schema.reset(new SchemaCircle(500, 3600));
        s.points.clear();
        for (int i = 0; i < 3600; ++i)
            s.points << ContourPoint{{float(i) / 10.0f, 100, 20, -5}, {}};
        s.passes = 270;
        s.pointCount = 3600;
        load(s);
        QVERIFY(m_console->placeAtFirstPoint());
        QSignalSpy messages(c, &CONTOUR::message);
        QVERIFY(m_console->pressStart());
        c->setTechSettings(true, false, false, false, 700, 0, 0, 500, -1);
        QVERIFY(m_console->pressStart());
        const QString refused = QStringLiteral("[A]Пуск невозможен: программа канала 2 длиннее 2 МБ, которые вмещает "
                                               "память ЧПУ (точек контура 3600, проходов 270, строк технологии 2)");
        QCOMPARE(texts(messages), (QStringList{"[I]Нажата кнопка 'ПУСК' панели Технология", refused,
                                               "[I]Нажата кнопка 'ПУСК' панели Технология", refused}));
        QCOMPARE(programFile(1), QByteArray("<missing>"));
        QCOMPARE(programFile(2), QByteArray("<missing>"));
        QCOMPARE(programFile(3), QByteArray("<missing>"));
        QCOMPARE(commandTexts(0), QStringList());
    }

    // A long program is shown on its page a piece at a time: as the start shows it the page
    // holds its beginning and takes no edit, while the page's program is already the whole
    // one; the event loop brings in the rest, after which the page is the operator's again with
    // nothing to undo.
    void longProgramShownInPieces()
    {
        QVERIFY(start());
        load(ContourSamples::longSeam(10000, 200));
        QVERIFY(driveBackAfterALongLoad());
        QVERIFY(m_console->placeAtFirstPoint());
        // The page as the start first shows the program on it, and as the next piece comes in.
        int shownChars = -1;
        bool shownReadOnly = false;
        QString shownProgram;
        int changes = 0;
        const QMetaObject::Connection first = connect(c->teGcode, &QPlainTextEdit::textChanged, this, [&] {
            if (c->teGcode->document()->isEmpty())
                return;
            if (++changes == 1) {
                shownChars = c->teGcode->document()->characterCount();
                shownProgram = c->pageProgram(1);
            } else if (changes == 2) {
                shownReadOnly = c->teGcode->isReadOnly();
            }
        });
        QVERIFY(m_console->pressStart());
        QTRY_VERIFY(changes >= 2);
        disconnect(first);
        const QString program = QString::fromUtf8(programFile(1));
        QVERIFY(program.size() > 4 * ProgramPage::kPiece);
        QVERIFY(shownChars > 1);
        QVERIFY(shownChars <= ProgramPage::kPiece + 1);
        QVERIFY(shownReadOnly);
        QCOMPARE(shownProgram, program);
        QCOMPARE(c->pageProgram(1), program);
        QCOMPARE(commandTexts(1), QStringList{"EXEC_3(/programs/_temp3.npg)"});
        QTRY_VERIFY(!c->teGcode->isReadOnly());
        QCOMPARE(c->teGcode->toPlainText(), program);
        QVERIFY(!c->teGcode->document()->isUndoAvailable());
        QCOMPARE(c->pageProgram(1), program);
        QCOMPARE(commandTexts(1), QStringList{"EXEC_1(/programs/_temp1.npg)"});
    }

    // The largest weld a controller's program memory takes (a ring joint of 3,600 points walked 15
    // times, 5,000 rows each with a sweep): the press hands its programs to a worker and is back in
    // the event loop at once; a 10 ms timer keeps firing while they are generated, the editor is
    // locked and a further press does nothing; then the three channels start as before, with the
    // programs the generators give for the editor's weld. (How long the press and the longest
    // stretch of the GUI thread's work take is measured by BM_FullStartPressAtTheBound; here a
    // bound that a loaded machine and a sanitizer build meet by far.)
    void startAtTheBound()
    {
        QVERIFY(start());
        load(ContourSamples::ringOf3600(15, 5000));
        QVERIFY(driveBackAfterALongLoad());
        QVERIFY(m_console->placeAtFirstPoint());
        // The programs the press must write, generated on a thread of their own: the simulated
        // controller shares this thread, and a second spent here (a sanitizer build) silences its
        // status until the link is given up.
        const ContourSnapshot s = c->snapshot();
        QFuture<QPair<WeldProgram::Programs, WeldProgram::Programs>> expected = QtConcurrent::run([s] {
            return qMakePair(WeldProgram::genTechnology(s), WeldProgram::genContour(s, WeldProgram::GeneratorState()));
        });
        const int passports = passportCount();
        QSignalSpy messages(c, &CONTOUR::message);

        int ticksWhileGenerating = 0;
        qint64 lastNs = 0;
        qint64 longestNs = 0;
        QTimer tick;
        tick.setInterval(10);
        connect(&tick, &QTimer::timeout, this, [&] {
            const qint64 now = threadCpuNs();
            longestNs = std::max(longestNs, now - lastNs);
            lastNs = now;
            if (c->generating())
                ++ticksWhileGenerating;
        });
        tick.start();
        lastNs = threadCpuNs();
        c->pbGcode->click();
        const qint64 pressNs = threadCpuNs() - lastNs;
        qInfo("the press took %lld ms of the GUI thread", pressNs / 1000000);
        QVERIFY2(pressNs < 1000000000LL, qPrintable(QStringLiteral("the press took %1 ms").arg(pressNs / 1000000)));
        QVERIFY(c->generating());
        const QList<QWidget*> locked{c->pbGcode, c->pbNew, c->pbDel, c->pbTemplate, c->pbSettings, c->pbLoad};
        QVERIFY(std::none_of(locked.begin(), locked.end(), [](QWidget* w) { return w->isEnabled(); }));
        c->on_pbGcode_clicked();
        QCOMPARE(programFile(3), QByteArray("<missing>"));

        QVERIFY(QTest::qWaitFor([this] { return !c->generating(); }, 20000));
        QVERIFY2(ticksWhileGenerating >= 2, qPrintable(QString::number(ticksWhileGenerating)));
        QVERIFY(QTest::qWaitFor([&] { return expected.isFinished(); }, 60000));
        const WeldProgram::Programs beam = expected.result().first;
        const WeldProgram::Programs motion = expected.result().second;
        QVERIFY(beam.ok() && motion.ok());
        QVERIFY(motion.text2.size() > WeldProgram::kMaxProgramBytes * 3 / 4);
        QCOMPARE(commandTexts(3, 300), (QStringList{"EXEC_3(/programs/_temp3.npg)", "EXEC_2(/programs/_temp2.npg)",
                                                    "EXEC_1(/programs/_temp1.npg)"}));
        QVERIFY(programFile(3) == beam.text3.toUtf8());
        QVERIFY(programFile(2) == motion.text2.toUtf8());
        QVERIFY(programFile(1) == motion.text1.toUtf8());
        QCOMPARE(c->pageProgram(2), motion.text2);
        QCOMPARE(passportCount(), passports + 1);
        QVERIFY(c->fullRun());
        QCOMPARE(texts(messages), QStringList{kPressed});
        QTRY_VERIFY(!c->teGcode_2->isReadOnly());
        tick.stop();
        qInfo("the GUI thread worked at most %lld ms at a stretch", longestNs / 1000000);
        QVERIFY2(longestNs < 1000000000LL,
                 qPrintable(QStringLiteral("the GUI thread worked %1 ms at a stretch").arg(longestNs / 1000000)));
    }

    // The programs of a press are dropped while they are generated by "СТОП", by the loss of the
    // link, by another contour and by the end of the window: nothing of them is written or sent, no
    // passport is opened, the stop names each command that will not leave, the loss says why; the
    // editor is the operator's again.
    void abandonedWhileGenerating_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("stop") << "stop"
                              << QStringList{kPressed,
                                             "[W]Команда 'EXEC_3(/programs/_temp3.npg)' не отправлена: пуск программ "
                                             "остановлен",
                                             "[W]Команда 'EXEC_2(/programs/_temp2.npg)' не отправлена: пуск программ "
                                             "остановлен",
                                             "[W]Команда 'EXEC_1(/programs/_temp1.npg)' не отправлена: пуск программ "
                                             "остановлен"}
                              << QStringList{"STOP_PRG"};
        QTest::newRow("link lost") << "link lost"
                                   << QStringList{kPressed, "[A]Пуск программ прерван: потеряна связь с ЧПУ"}
                                   << QStringList();
        QTest::newRow("new contour") << "new contour" << QStringList{kPressed} << QStringList();
        QTest::newRow("window closed") << "window closed"
                                       << QStringList{kPressed, "[I]Контур сохранён в файле contour.save"}
                                       << QStringList();
    }
    void abandonedWhileGenerating()
    {
        QFETCH(QString, what);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, sent);
        QVERIFY(start());
        load(ContourSamples::ring());
        QVERIFY(m_console->placeAtFirstPoint());
        const int passports = passportCount();
        QSignalSpy messages(c, &CONTOUR::message);
        PoolHold hold;
        QVERIFY(hold.held());
        c->pbGcode->click();
        QVERIFY(c->generating());
        if (what == QLatin1String("stop")) {
            m_console->gui()->pbStop->click();
        } else if (what == QLatin1String("link lost")) {
            sim()->setRefuseConnections(true);
            sim()->closeConnection();
            QVERIFY(QTest::qWaitFor([this] { return !m_console->gui()->driveLook().known(); }, 3000));
        } else if (what == QLatin1String("new contour")) {
            c->init(new SchemaXYZ);
        } else {
            m_console->closeConsole();
            c = nullptr;
        }
        // The programs come only now.
        hold.release();
        QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
        QTest::qWait(200);
        for (int channel = 1; channel <= 3; ++channel)
            QCOMPARE(programFile(channel), QByteArray("<missing>"));
        QCOMPARE(commandTexts(0, 0), sent);
        QCOMPARE(passportCount(), passports);
        QCOMPARE(texts(messages), lines);
        if (c) {
            QVERIFY(!c->generating());
            QVERIFY(c->pbGcode->isEnabled());
            QVERIFY(c->pbNew->isEnabled());
            QVERIFY(!c->fullRun());
        }
    }

    // The weld ends while its continuation is being generated (its beam program has left the
    // stop): nothing is left to continue, so the continuation starts nothing, one line says why
    // and what starts the weld anew, and the caption is "ПУСК" again.
    void weldEndsWhileContinuationIsGenerated()
    {
        QVERIFY(m_console->start(0));
        c = m_console->contour();
        load(linear({0, 20}, {point(0, 0, 6000), point(10, 0, 6000), stop(), point(20, 0, 6000)}));
        c->contourSpeed->setValue(6000, 0);
        QVERIFY(m_console->pressStart());
        QCOMPARE(commandTexts(2, 0), (QStringList{"EXEC_3(/programs/_temp3.npg)", "EXEC_1(/programs/_temp1.npg)"}));
        QVERIFY(QTest::qWaitFor([this] { return c->channelState(1) == 3; }, 3000));
        QVERIFY(QTest::qWaitFor([this] { return c->channelState(1) != 3; }, 5000));
        QCOMPARE(c->pbGcode->text(), QStringLiteral("ДАЛЕЕ"));
        QCOMPARE(c->channelState(3), 3u);  // the beam program waits at the stop
        const QByteArray stopped = programFile(1);
        QSignalSpy messages(c, &CONTOUR::message);
        PoolHold hold;
        QVERIFY(hold.held());
        c->pbGcode->click();
        QVERIFY(c->generating());
        sim()->status().channelState[2] = 1;
        QVERIFY(QTest::qWaitFor([this] { return !c->passportOpen(); }, 3000));
        hold.release();
        QVERIFY(QTest::qWaitFor([this] { return !c->generating(); }, 5000));
        QCOMPARE(texts(messages), (QStringList{kPressed, kEnded}));
        QCOMPARE(commandTexts(0), QStringList());
        QCOMPARE(programFile(1), stopped);
        QCOMPARE(c->pbGcode->text(), QStringLiteral("ПУСК"));
        const QString cut = cutInList(kEnded);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));

        // As the line says: a touch on point 1 drives there from where the run halted, and "ПУСК"
        // starts the weld in full.
        emit c->twContour->cellClicked(0, 0);
        QCOMPARE(commandTexts(1, 0), QStringList{"EXEC_1(/programs/_temp1.npg)"});
        QVERIFY(QTest::qWaitFor([this] { return c->channelState(1) == 3; }, 3000));
        QVERIFY(channel1Idle());
        messages.clear();
        QVERIFY(m_console->pressStart());
        QCOMPARE(texts(messages), QStringList{kPressed});
        QCOMPARE(commandTexts(2), (QStringList{"EXEC_3(/programs/_temp3.npg)", "EXEC_1(/programs/_temp1.npg)"}));
    }

    // A start into a dead link: nothing is taken as started, the stopped run is not advanced.
    void linkDown()
    {
        QVERIFY(start());
        load(linear({0, 100}, {point(0, 0, 600), point(50, 0, 300), stop(), point(100, 0, 300)}));
        m_console->stopSimulator();
        QVERIFY(QTest::qWaitFor([this] { return !m_console->gui()->cncConnected(); }, 5000));
        QVERIFY(m_console->pressStart());
        QVERIFY(!c->generatorState().stopPending());
        QVERIFY(!c->fullRun());
        QCOMPARE(c->pbGcode->text(), QStringLiteral("ПУСК"));
        QVERIFY(c->pbGcode->isEnabled());
    }

    // A lost link is no stop: a weld running at the loss keeps its caption "ПУСК" (no "ДАЛЕЕ" while
    // the controller may still run its files), and every start refuses with one line that says why,
    // writing nothing. Once the link is back the caption follows what the controller reports.
    void linkLostWhileRunning()
    {
        QVERIFY(m_console->start(2.0));
        c = m_console->contour();
        load(linear({0, 100}, {point(0, 0, 600), point(50, 0, 300), stop(), point(100, 0, 300)}));
        c->contourSpeed->setValue(600, 0);
        QVERIFY(m_console->pressStart());
        QCOMPARE(commandTexts(2, 0).size(), 2);
        QVERIFY(QTest::qWaitFor([this] { return c->channelState(1) == 3; }, 3000));
        QVERIFY(c->generatorState().stopPending());
        const QByteArray motion = programFile(1), beam = programFile(3);
        const int passports = passportCount();

        sim()->setRefuseConnections(true);
        sim()->closeConnection();
        QVERIFY(QTest::qWaitFor([this] { return !m_console->gui()->driveLook().known(); }, 5000));
        QCOMPARE(c->pbGcode->text(), QStringLiteral("ПУСК"));
        QSignalSpy messages(c, &CONTOUR::message);
        QVERIFY(m_console->pressStart());
        emit c->twContour->cellClicked(1, 0);
        c->on_pbCorrNgo_clicked();
        QCOMPARE(texts(messages), (QStringList{"[I]Нажата кнопка 'ПУСК' панели Технология",
                                               "[A]Пуск невозможен: нет связи с ЧПУ",
                                               "[A]Переход к точке невозможен: нет связи с ЧПУ",
                                               "[I]Нажата кнопка 'Сдвинуть и перейти' панели Контур",
                                               "[A]Сдвиг и переход невозможны: нет связи с ЧПУ"}));
        QCOMPARE(programFile(1), motion);
        QCOMPARE(programFile(3), beam);
        QCOMPARE(c->coords(0), (QList<float>{0, 0, 0}));
        QCOMPARE(passportCount(), passports);

        // Meanwhile channel 1 has halted at the stop; the beam program waits there (the
        // simulator's own run of it has ended: it is held running).
        QVERIFY(QTest::qWaitFor([this] { return sim()->status().channelState[0] == 1; }, 6000));
        sim()->status().channelState[2] = 3;
        sim()->setRefuseConnections(false);
        QVERIFY(QTest::qWaitFor([this] { return c->pbGcode->text() == QStringLiteral("ДАЛЕЕ"); }, 5000));
        QVERIFY(c->generatorState().stopPending());
        QVERIFY(m_console->pressStart());
        QCOMPARE(commandTexts(1), QStringList{"EXEC_1(/programs/_temp1.npg)"});
    }

    // Where the axes stand against the first contour point, as the table and the labels show both
    // (two decimals): servo jitter up to 0.05 mm or 0.05 degrees is standing there, an angle counts
    // modulo a turn, and an axis whose position is not reported (or not a number) never stands
    // there. The line names the point's coordinate, with its sign, on each axis that is away; while
    // any position is not known it names those axes alone.
    void firstPointCheck_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<float>>("targets");
        QTest::addColumn<QList<float>>("positions");   // NaN: not reported
        QTest::addColumn<QString>("line");             // empty: no refusal
        const QStringList xyz{"LX", "LY", "Z"};
        const QStringList ring{"V", "LX", "LY", "Z"};
        const float unknown = std::numeric_limits<float>::quiet_NaN();
        const float infinite = std::numeric_limits<float>::infinity();
        QTest::newRow("at the point") << xyz << QList<float>{10, 20, 5} << QList<float>{10, 20, 5} << "";
        QTest::newRow("jitter of 0.05") << xyz << QList<float>{10, 20, 5} << QList<float>{10.05f, 19.95f, 5.049f}
                                        << "";
        QTest::newRow("0.06 away") << xyz << QList<float>{10, 20, 5} << QList<float>{10.06f, 20, 5}
                                   << awayLine("LX 10.00");
        QTest::newRow("rounded as shown") << xyz << QList<float>{0, 0, 0} << QList<float>{0.0549f, 0, 0} << "";
        QTest::newRow("the point, not the way") << xyz << QList<float>{62, 78, 5} << QList<float>{75.8f, 23.4f, 5}
                                                << awayLine("LX 62.00, LY 78.00");
        QTest::newRow("negative point") << xyz << QList<float>{-62.5f, 78, -12.25f} << QList<float>{25, 78, -3.5f}
                                        << awayLine("LX -62.50, Z -12.25");
        QTest::newRow("a turn on") << ring << QList<float>{0, 100, 20, -5} << QList<float>{360.02f, 100, 20, -5}
                                   << "";
        QTest::newRow("short of a turn") << ring << QList<float>{0, 100, 20, -5}
                                         << QList<float>{359.9f, 100, 20, -5} << awayLine("V 0.00");
        QTest::newRow("the short way round") << ring << QList<float>{10, 100, 20, -5}
                                             << QList<float>{-20, 100, 20, -5} << awayLine("V 10.00");
        QTest::newRow("not reported") << xyz << QList<float>{1.5f, -2.25f, 0} << QList<float>{1.5f, unknown, 0}
                                      << unknownLine("LY");
        QTest::newRow("reported as infinite") << xyz << QList<float>{1.5f, -2.25f, 0}
                                              << QList<float>{1.5f, -2.25f, infinite} << unknownLine("Z");
        QTest::newRow("a point that is no number") << ring << QList<float>{unknown, 100, 20, -5}
                                                   << QList<float>{0, 100, 20, -5} << awayLine("V nan");
        QTest::newRow("every axis away, two not known")
            << ring << QList<float>{-90, -1234.56f, 0.5f, -0.01f} << QList<float>{0, unknown, 0, unknown}
            << unknownLine("LX, Z");
        QTest::newRow("none known") << ring << QList<float>{-9999.99f, -9999.99f, -9999.99f, -9999.99f}
                                    << QList<float>{unknown, unknown, unknown, unknown}
                                    << unknownLine("V, LX, LY, Z");
    }
    void firstPointCheck()
    {
        QFETCH(QStringList, names);
        QFETCH(QList<float>, targets);
        QFETCH(QList<float>, positions);
        QFETCH(QString, line);
        QList<AxisPlace> axes;
        for (int i = 0; i < names.size(); ++i) {
            AxisPlace axis;
            axis.name = names.at(i);
            axis.target = targets.at(i);
            axis.known = !std::isnan(positions.at(i));
            axis.at = axis.known ? positions.at(i) : 0.0f;
            axes << axis;
        }
        const QString reason = StartCheck::awayFromFirstPoint(axes);
        QCOMPARE(reason.isEmpty() ? QString() : StartCheck::refused(reason), line);
        if (!QTest::currentDataTag() || QLatin1String(QTest::currentDataTag()) != QLatin1String("not reported"))
            return;
        // Nothing reported at all: the editor without a main window has no controller.
        CONTOUR alone;
        alone.onDriveState(true);
        QVERIFY(loadContour(alone, linear({10, 100}, kTwoSpeeds)));
        QCOMPARE(alone.startRefusal(CONTOUR::Start::Weld, alone.snapshot()), unknownLine(QStringLiteral("LX, LY, Z")));
    }

    // A weld and its test move begin only at the first contour point: away from it the start is
    // refused with one line naming the point's coordinates on the axes that are away (or, while
    // the controller reports a position that is no number, the axes whose position is not known),
    // and nothing is written or sent; a touch on point 1 still drives there (a go-to is no start
    // of the weld), and from there it starts. Jitter within 0.05 and a full turn of the part are
    // no way off. The line fits its row of the message list, scroll bar and all, for every axis of
    // the ring joint away at long negative coordinates, and for every axis of it not known.
    void startsAtTheFirstPoint_data()
    {
        QTest::addColumn<QString>("contour");
        QTest::addColumn<bool>("testMove");
        QTest::addColumn<QList<float>>("stand");   // LX, LY, Z (and V for the ring joint); NaN: not known
        QTest::addColumn<QString>("line");         // empty: starts where it stands
        const float unknown = std::numeric_limits<float>::quiet_NaN();
        const QList<float> noneKnown{unknown, unknown, unknown, unknown};
        QTest::newRow("weld, LX away") << "seam" << false << QList<float>{25, 0, 0} << awayLine("LX -62.50");
        QTest::newRow("test move, LY 3 away") << "seam" << true << QList<float>{-62.5f, 3, 0} << awayLine("LY 0.00");
        QTest::newRow("weld, within jitter") << "seam" << false << QList<float>{-62.45f, -0.05f, 0} << "";
        QTest::newRow("weld, 0.06 away") << "seam" << false << QList<float>{-62.5f, 0, 0.06f} << awayLine("Z 0.00");
        QTest::newRow("ring joint, a turn on") << "ring" << false << QList<float>{100, 20, -5, 360.02f} << "";
        QTest::newRow("ring joint, short of a turn") << "ring" << false << QList<float>{100, 20, -5, 359.9f}
                                                     << awayLine("V 0.00");
        QTest::newRow("ring joint, every axis far away")
            << "far ring" << false << QList<float>{0, 0, 0, 0}
            << awayLine("V -9999.99, LX -9999.99, LY -9999.99, Z -9999.99");
        QTest::newRow("ring joint, one axis not known") << "ring" << false << QList<float>{0, unknown, 0, 0}
                                                        << unknownLine("LY");
        QTest::newRow("weld, no axis known") << "seam" << false << QList<float>{unknown, unknown, unknown}
                                             << unknownLine("LX, LY, Z");
        QTest::newRow("ring joint, no axis known") << "ring" << false << noneKnown << unknownLine("V, LX, LY, Z");
        QTest::newRow("ring joint far away, no axis known")
            << "far ring" << false << noneKnown << unknownLine("V, LX, LY, Z");
    }
    void startsAtTheFirstPoint()
    {
        QFETCH(QString, contour);
        QFETCH(bool, testMove);
        QFETCH(QList<float>, stand);
        QFETCH(QString, line);
        QVERIFY(startRunning());
        const bool ring = contour != QLatin1String("seam");
        ContourSnapshot program = ring ? ContourSamples::ring() : linear({-62.5f, 100}, kTwoSpeeds);
        if (contour == QLatin1String("far ring"))
            program.points[0].coords = {-9999.99f, -9999.99f, -9999.99f, -9999.99f};
        load(program);
        c->contourSpeed->setValue(6000, 0);
        if (testMove)
            c->setTechSettings(true, false, false, false, 700, 0, 0, c->schemaD(), c->schemaAux());
        const auto standAt = [this](const QList<float>& p) {
            DriveStatusPacket& status = sim()->status();
            status.position[DriveStatusPacket::LX1] = p.at(0);
            status.position[DriveStatusPacket::LY] = p.at(1);
            status.position[DriveStatusPacket::Z] = p.at(2);
            status.position[DriveStatusPacket::V] = p.value(3);
            const QStringList axes{"LX", "LY", "Z", "V"};
            return QTest::qWaitFor(
                [&] {
                    for (int i = 0; i < axes.size(); ++i) {
                        float at = 0;
                        const float want = p.value(i);
                        if (!m_console->gui()->reportedCoord(axes.at(i), &at)
                            || (std::isnan(want) ? !std::isnan(at) : at != want))
                            return false;
                    }
                    return true;
                },
                3000);
        };
        QVERIFY(standAt(stand));
        const int passports = passportCount();
        QSignalSpy messages(c, &CONTOUR::message);
        QVERIFY(m_console->pressStart());
        if (line.isEmpty()) {
            QCOMPARE(texts(messages), QStringList{kPressed});
            QCOMPARE(commandTexts(ring ? 3 : 2, 0).last(), QStringLiteral("EXEC_1(/programs/_temp1.npg)"));
            return;
        }
        QCOMPARE(texts(messages), (QStringList{kPressed, line}));
        const QString cut = cutInList(line);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
        QCOMPARE(commandTexts(0), QStringList());
        for (int channel = 1; channel <= 3; ++channel)
            QCOMPARE(programFile(channel), QByteArray("<missing>"));
        QCOMPARE(passportCount(), passports);
        if (ring || line.startsWith(unknownLine({})))
            return;

        // The way there: a touch on point 1, then the start.
        emit c->twContour->cellClicked(0, 0);
        QCOMPARE(commandTexts(1, 0), QStringList{"EXEC_1(/programs/_temp1.npg)"});
        QVERIFY(QTest::qWaitFor([this] { return c->channelState(1) == 3; }, 3000));
        QVERIFY(channel1Idle());
        QVERIFY(QTest::qWaitFor([this] { return c->startRefusal(CONTOUR::Start::Weld, c->snapshot()).isEmpty(); },
                                3000));
        messages.clear();
        QVERIFY(m_console->pressStart());
        QCOMPARE(texts(messages), QStringList{kPressed});
        QCOMPARE(commandTexts(testMove ? 1 : 2, 300).last(), QStringLiteral("EXEC_1(/programs/_temp1.npg)"));
    }

    // The end of a weld is what the controller reports, whether or not a passport could be written:
    // stopped at a technological stop with no passport, "СТОП" (or the beam program ending by
    // itself) puts the caption back to "ПУСК", and the next press is a full start (the beam program
    // first), never a continuation of motion alone.
    void runStateFollowsTheController_data()
    {
        QTest::addColumn<bool>("stopPressed");
        QTest::newRow("СТОП pressed") << true;
        QTest::newRow("beam program ended") << false;
    }
    void runStateFollowsTheController()
    {
        QFETCH(bool, stopPressed);
        QVERIFY(startRunning());
        QVERIFY(QDir().mkpath(FixedPaths::passportDir()));
        ReadOnlyFolder noPassports(FixedPaths::passportDir());
        QVERIFY(noPassports.holds());
        load(linear({0, 100}, {point(0, 0, 600), point(50, 20, 300), stop(), point(100, 20, 300)}));
        QSignalSpy messages(c, &CONTOUR::message);
        QVERIFY(m_console->pressStart());
        QCOMPARE(commandTexts(2, 0), (QStringList{"EXEC_3(/programs/_temp3.npg)", "EXEC_1(/programs/_temp1.npg)"}));
        QVERIFY(!c->passportOpen());
        QVERIFY(texts(messages).join('\n').contains(QStringLiteral("Паспорт сварки не создан")));
        QVERIFY(QTest::qWaitFor([this] { return c->channelState(1) == 3; }, 3000));
        QVERIFY(channel1Idle());
        QCOMPARE(c->pbGcode->text(), QStringLiteral("ДАЛЕЕ"));

        if (stopPressed) {
            m_console->gui()->pbStop->click();
            QCOMPARE(c->pbGcode->text(), QStringLiteral("ПУСК"));
            QCOMPARE(commandTexts(1, 0), QStringList{"STOP_PRG"});
        } else {
            sim()->status().channelState[2] = 1;
            QVERIFY(QTest::qWaitFor([this] { return c->pbGcode->text() == QStringLiteral("ПУСК"); }, 3000));
        }
        QVERIFY(!c->generatorState().stopPending());
        QVERIFY(QTest::qWaitFor([this] { return c->channelState(1) == 1 && c->channelState(3) == 1; }, 3000));
        QVERIFY(m_console->placeAtFirstPoint());
        QVERIFY(m_console->pressStart());
        QCOMPARE(commandTexts(2), (QStringList{"EXEC_3(/programs/_temp3.npg)", "EXEC_1(/programs/_temp1.npg)"}));
        QVERIFY(programFile(1).contains("N5 GOTO N6\n"));
    }

    // A zero start speed that moves nothing (the start row and a row at path 0, as a template
    // fills a fresh table) does not keep the weld from starting; the ring joint, which would turn
    // the part at it, is refused.
    void zeroStartSpeed_data()
    {
        QTest::addColumn<bool>("ring");
        QTest::newRow("seam") << false;
        QTest::newRow("ring joint") << true;
    }
    void zeroStartSpeed()
    {
        QFETCH(bool, ring);
        QVERIFY(start());
        ContourSnapshot s = ring ? ContourSamples::ring() : linear({0, 100}, kTwoSpeeds);
        s.tech.first().speed = 0;
        s.tech.insert(1, point(0, s.tech.first().Ir, 600));
        load(s);
        QVERIFY(m_console->placeAtFirstPoint());
        QSignalSpy messages(c, &CONTOUR::message);
        QVERIFY(m_console->pressStart());
        if (ring) {
            QCOMPARE(texts(messages), (QStringList{kPressed, "[A]Пуск невозможен: скорость в строке 1 "
                                                             "технологической таблицы равна 0"}));
            QCOMPARE(commandTexts(0), QStringList());
            return;
        }
        QCOMPARE(texts(messages), QStringList{kPressed});
        QCOMPARE(commandTexts(2), (QStringList{"EXEC_3(/programs/_temp3.npg)", "EXEC_1(/programs/_temp1.npg)"}));
        QVERIFY(!programFile(1).contains(" F0.000"));
    }

    // Starts that the controller would refuse or run wrongly are refused first: one "[A]" line,
    // no program file, no command, no passport, no point shifted.
    void refusedStarts_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("line");
        QTest::newRow("drives off, start") << "drives off" << "start" << "[A]Пуск невозможен: приводы не включены";
        QTest::newRow("drives off, test move") << "drives off" << "test move"
                                               << "[A]Пуск невозможен: приводы не включены";
        QTest::newRow("drives off, go-to") << "drives off" << "go-to"
                                           << "[A]Переход к точке невозможен: приводы не включены";
        QTest::newRow("row speed 0") << "row speed 0" << "start"
                                     << "[A]Пуск невозможен: скорость в строке 2 технологической таблицы равна 0";
        QTest::newRow("weld speed 0") << "weld speed 0" << "test move" << "[A]Пуск невозможен: скорость сварки равна 0";
        QTest::newRow("transition speed 0, go-to") << "transition speed 0" << "go-to"
                                                   << "[A]Переход к точке невозможен: скорость перехода равна 0";
        QTest::newRow("transition speed 0, correction")
            << "transition speed 0" << "correction" << "[A]Сдвиг и переход невозможны: скорость перехода равна 0";
        QTest::newRow("transformation off, correction")
            << "transformation off" << "correction" << "[A]Сдвиг и переход невозможны: виртуальные оси не включены";
        QTest::newRow("faulty table") << "path past the end" << "start"
                                      << "[A]Пуск невозможен: ошибка заполнения технологической таблицы в строке 2";
    }
    void refusedStarts()
    {
        QFETCH(QString, fault);
        QFETCH(QString, action);
        QFETCH(QString, line);
        QVERIFY(start());
        QList<TechRow> tech = kTwoSpeeds;
        if (fault == QLatin1String("row speed 0"))
            tech[1].speed = 0;
        else if (fault == QLatin1String("path past the end"))
            tech[1].path = 150;
        ContourSnapshot s = linear({0, 10, 20}, tech);
        if (fault == QLatin1String("weld speed 0"))
            s.weldSpeed = 0;
        load(s);
        c->contourSpeed->setValue(fault == QLatin1String("transition speed 0") ? 0 : 600, 0);
        if (action == QLatin1String("test move"))
            c->setTechSettings(true, false, false, false, 700, 0, 0, c->schemaD(), c->schemaAux());
        if (fault == QLatin1String("drives off")) {
            sim()->apply(QStringLiteral("DRIVE OFF"));
            QVERIFY(QTest::qWaitFor([this] { return !c->driveState(); }, 3000));
        }
        if (fault == QLatin1String("transformation off")) {
            sim()->status().transOn = 0;
            QVERIFY(QTest::qWaitFor([this] { return !c->virtualMode(); }, 3000));
        }
        sim()->status().position[DriveStatusPacket::LX1] = 5;
        QVERIFY(QTest::qWaitFor([this] { return m_console->gui()->coord(QStringLiteral("LX")) == 5; }, 3000));
        const int passports = passportCount();
        QSignalSpy messages(c, &CONTOUR::message);
        if (action == QLatin1String("go-to"))
            emit c->twContour->cellClicked(2, 0);
        else if (action == QLatin1String("correction"))
            c->on_pbCorrNgo_clicked();
        else
            QVERIFY(m_console->pressStart());
        QStringList lines = texts(messages);
        lines.removeAll(QStringLiteral("[I]Нажата кнопка 'ПУСК' панели Технология"));
        lines.removeAll(QStringLiteral("[I]Нажата кнопка 'Сдвинуть и перейти' панели Контур"));
        lines.removeAll(QStringLiteral("[A]Ошибка заполнения технологической таблицы!"));
        QCOMPARE(lines, QStringList{line});
        for (int channel = 1; channel <= 3; ++channel)
            QCOMPARE(programFile(channel), QByteArray("<missing>"));
        QCOMPARE(commandTexts(0), QStringList());
        QCOMPARE(passportCount(), passports);
        QCOMPARE(c->coords(0), (QList<float>{0, 0, 0}));
    }

    // A touch on a row drives through every point in between to it, forward and back; the
    // parameters cell of the linear scheme starts nothing.
    void goToPoint()
    {
        QVERIFY(start());
        load(linear({0, 10, 20, 30}, kTwoSpeeds));
        c->contourSpeed->setValue(900, 0);
        sim()->status().pointNo = 1;
        QVERIFY(QTest::qWaitFor([this] { return c->currentPoint() == 1; }, 2000));
        emit c->twContour->cellClicked(3, 0);
        QCOMPARE(c->twContour->currentRow(), 1);
        QCOMPARE(commandTexts(1), QStringList{"EXEC_1(/programs/_temp1.npg)"});
        QCOMPARE(programFile(1), QByteArray("N1 $1\nN2 COORD(1)\nN3 G4 F0.2\nN4 COORD(2)\n"
                                            "N5 G90 G01 x=10.00 y=0.00 z=0.00 F900\nWAIT\n1 @1=1\n"
                                            "N6 G90 G01 x=20.00 y=0.00 z=0.00 F900\nWAIT\n2 @1=2\n"
                                            "N7 G90 G01 x=30.00 y=0.00 z=0.00 F900\nWAIT\n3 @1=3\n"
                                            "N8 G4 F0.2\nN9 COORD(0,2)\nN10 M30"));
        QCOMPARE(c->teGcode->toPlainText().toUtf8(), programFile(1));
        QVERIFY(c->forward());
        QVERIFY(channel1Idle());

        sim()->status().pointNo = 3;
        QVERIFY(QTest::qWaitFor([this] { return c->currentPoint() == 3; }, 2000));
        emit c->twContour->cellClicked(2, 0);
        QCOMPARE(commandTexts(1), QStringList{"EXEC_1(/programs/_temp1.npg)"});
        QVERIFY(programFile(1).contains("WAIT\n1 @1=3\nN6 G90 G01 x=20.00 y=0.00 z=0.00 F900\nWAIT\n2 @1=2\n"));
        QVERIFY(!c->forward());
        QVERIFY(channel1Idle());

        // The parameters cell opens the segment's dialog instead.
        ModalDriver driver;
        driver.next("ContourParams", [](ModalDialog& d) { d.reject(); });
        emit c->twContour->cellClicked(0, 3);
        QVERIFY(driver.done());
        QCOMPARE(commandTexts(0), QStringList());
    }

    // While a circle is being taught (two points so far) a touch on a row still drives there.
    void goToWhileTeachingACircle()
    {
        QVERIFY(start());
        ContourSnapshot s;
        s.schema.reset(new SchemaXYZr(100, 0, 0));
        s.points << ContourPoint{{50, 0, 5}, {}} << ContourPoint{{0, 50, 5}, {}};
        s.tech = kTwoSpeeds;
        load(s);
        c->contourSpeed->setValue(900, 0);
        sim()->status().pointNo = 1;
        QVERIFY(QTest::qWaitFor([this] { return c->currentPoint() == 1; }, 2000));
        QSignalSpy messages(c, &CONTOUR::message);
        emit c->twContour->cellClicked(0, 0);
        QCOMPARE(commandTexts(1), QStringList{"EXEC_1(/programs/_temp1.npg)"});
        QVERIFY(programFile(1).contains("G03 x=50.00 y=0.00 R50.00 z=5.00 F900\nWAIT\n2 @1=0\n"));
        QVERIFY(!texts(messages).join(QLatin1Char('\n')).contains(QLatin1String("[A]")));
    }

    // The ring joint turns the part first; the manipulator follows half a second later.
    void goToRing()
    {
        QVERIFY(start());
        load(ContourSamples::ring());
        c->contourSpeed->setValue(600, 0);
        const QDateTime pressed = QDateTime::currentDateTime();
        emit c->twContour->cellClicked(1, 0);
        const QList<DriveSimulator::Command> sent = commands(2, 0);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).text, QStringLiteral("EXEC_2(/programs/_temp2.npg)"));
        QCOMPARE(sent.at(1).text, QStringLiteral("EXEC_1(/programs/_temp1.npg)"));
        // Arrival times, as in fullStart(): the second a full pause after the touch, the first
        // read by the simulator perhaps a little late.
        QVERIFY2(pressed.msecsTo(sent.at(1).time) >= 500, qPrintable(QString::number(pressed.msecsTo(sent.at(1).time))));
        QVERIFY2(sent.at(0).time.msecsTo(sent.at(1).time) >= 250,
                 qPrintable(QString::number(sent.at(0).time.msecsTo(sent.at(1).time))));
        QVERIFY(programFile(2).startsWith("N1 $2\nN5 ARF(V=2.18)\nN6 G4 F0.5 \nN7 G90 G01 V=0.00 F"));
        QCOMPARE(c->lbProgName2->text(), QStringLiteral("Перемещение изделия"));
    }

    // "Сдвинуть и перейти": the current point takes the axes' position, then the axes go on to the
    // next point.
    void correctAndGoOn()
    {
        QVERIFY(start());
        load(linear({0, 10, 20}, kTwoSpeeds));
        c->contourSpeed->setValue(600, 0);
        sim()->status().drivesOn = 1;
        sim()->status().transOn = 1;
        sim()->status().position[DriveStatusPacket::LX1] = 12.5f;
        sim()->status().position[DriveStatusPacket::LY] = 3;
        sim()->status().position[DriveStatusPacket::Z] = -1;
        QVERIFY(QTest::qWaitFor([this] { return c->driveState() && c->virtualMode(); }, 3000));
        sim()->status().pointNo = 1;  // the new current row refreshes the button
        QVERIFY(QTest::qWaitFor([this] { return c->currentPoint() == 1 && c->pbCorrNgo->isEnabled(); }, 3000));
        QSignalSpy messages(c, &CONTOUR::message);
        c->pbCorrNgo->click();
        QCOMPARE(c->coords(1), (QList<float>{12.5f, 3, -1}));
        QCOMPARE(texts(messages).first(), QStringLiteral("[I]Нажата кнопка 'Сдвинуть и перейти' панели Контур"));
        QCOMPARE(commandTexts(1), QStringList{"EXEC_1(/programs/_temp1.npg)"});
        QVERIFY(programFile(1).contains("N5 G90 G01 x=12.50 y=3.00 z=-1.00 F600\nWAIT\n1 @1=1\n"
                                        "N6 G90 G01 x=20.00 y=0.00 z=0.00 F600\nWAIT\n2 @1=2\n"));
    }
};

POKAVRO_TEST_MAIN(TestContourStart)
#include "tst_contourstart.moc"
