// The editor's channel pages: a page's program run on its channel by hand (file, command and, for
// channel 1, a weld passport) against the simulated drive controller, and programs saved to and
// opened from the channel folders through the file dialog.

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTextCodec>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

#include "contour.h"
#include "dialogsteps.h"
#include "editorconsole.h"
#include "fixedpaths.h"
#include "fulldisk.h"
#include "gui.h"
#include "loglist.h"
#include "modaldriver.h"
#include "programpage.h"
#include "readonlyfolder.h"
#include "tabletexts.h"
#include "testenv.h"
#include "weldprogram.h"

using TableTexts::texts;

namespace {

QByteArray readFile(const QString& systemPath)
{
    QFile file(FixedPaths::local(systemPath));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

void writeFile(const QString& systemPath, const QByteArray& bytes)
{
    QFile file(FixedPaths::local(systemPath));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The permission bits of a file, or -1 when it is not there.
int modeOf(const QString& systemPath)
{
    struct stat st;
    return ::stat(QFile::encodeName(FixedPaths::local(systemPath)).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Gives a file the mode; false where its file system keeps no such mode (FAT).
bool setMode(const QString& systemPath, int mode)
{
    return ::chmod(QFile::encodeName(FixedPaths::local(systemPath)).constData(), mode_t(mode)) == 0 &&
           modeOf(systemPath) == mode;
}

int passportCount()
{
    return QDir(FixedPaths::passportDir()).entryList(QDir::Files).size();
}

// Saves a channel page through its save button over the program `name` of its folder.
void saveOver(QPushButton* save, const QString& name)
{
    ModalDriver driver;
    driver.next("FileManager", [name](ModalDialog& d) {
        d.clickItem("listWidget_prog", name);
        d.click("pbSave");
    });
    driver.next("Confirm", [](ModalDialog& d) { d.click("pbYes"); });
    save->click();
    QVERIFY(driver.done());
}

}  // namespace

class TestChannelPages : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        TestEnv::makeInstallationFolders();
        QDir(FixedPaths::passportDir()).removeRecursively();
        // No run file of a test before.
        for (const char* file : {"/programs/_temp.npg", "/programs/_temp2.npg", "/programs/_temp3.npg"})
            QFile::remove(FixedPaths::local(QString::fromLatin1(file)));
    }

    // Each run button writes its page, unchanged, into its run file and starts it; only channel
    // 1 is recorded in a passport. Each run file, one that was read-only for others and one that
    // is new alike, is open to all once written: the controller runs it.
    void runs()
    {
        EditorConsole console;
        QVERIFY(console.start());
        CONTOUR* c = console.contour();
        const QString runFile1 = FixedPaths::local(QStringLiteral("/programs/_temp.npg"));
        QFile::remove(runFile1);
        QVERIFY(QFile(runFile1).open(QIODevice::WriteOnly));
        QVERIFY(QFile::setPermissions(runFile1, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QSignalSpy messages(c, &CONTOUR::message);

        c->teGcode->setPlainText(QStringLiteral("N1 $1"));
        c->pbRun->click();
        QCOMPARE(readFile(QStringLiteral("/programs/_temp.npg")), QByteArray("N1 $1"));
        QCOMPARE(QFile::permissions(runFile1) & 0x0FFF, QFileDevice::Permissions(0x0777));
        QCOMPARE(console.commandTexts(1), QStringList{"EXEC_1(/programs/_temp.npg)"});
        QVERIFY(c->passportOpen());
        QCOMPARE(passportCount(), 1);
        QVERIFY(!c->fullRun());

        const struct {
            int channel;
            QPushButton* button;
            QPlainTextEdit* page;
        } others[] = {{2, c->pbRun_2, c->teGcode_2}, {3, c->pbRun_3, c->teGcode_3}};
        for (const auto& run : others) {
            run.page->setPlainText(QStringLiteral("N1 $%1\nN2 M30").arg(run.channel));
            run.button->click();
            QCOMPARE(readFile(QStringLiteral("/programs/_temp%1.npg").arg(run.channel)),
                     QStringLiteral("N1 $%1\nN2 M30").arg(run.channel).toUtf8());
            QCOMPARE(console.commandTexts(1), QStringList{QStringLiteral("EXEC_%1(/programs/_temp%1.npg)").arg(run.channel)});
            QCOMPARE(modeOf(QStringLiteral("/programs/_temp%1.npg").arg(run.channel)), 0777);
        }
        QCOMPARE(passportCount(), 1);
        QCOMPARE(texts(messages), (QStringList{"[I]Нажата кнопка 'Пуск программы' панели 'Канал 1'",
                                               "[I]Нажата кнопка 'Пуск программы' панели 'Канал 2'",
                                               "[I]Нажата кнопка 'Пуск программы' панели 'Канал 3'"}));
    }

    // A run the controller cannot be trusted with is refused before its file is written: the
    // channel still runs the program before (two taps), the drives are off, the drive link is
    // lost. One "[A]" line each; no file, no command, no passport.
    void refusedRuns()
    {
        EditorConsole console;
        QVERIFY(console.start(2.0));
        CONTOUR* c = console.contour();
        c->teGcode->setPlainText(QStringLiteral("N1 $1"));
        c->pbRun->click();
        QCOMPARE(console.commandTexts(1, 0), QStringList{"EXEC_1(/programs/_temp.npg)"});
        QVERIFY(QTest::qWaitFor([c] { return c->channelState(1) == 3; }, 3000));
        QVERIFY(QFile::remove(FixedPaths::local(QStringLiteral("/programs/_temp.npg"))));
        QSignalSpy messages(c, &CONTOUR::message);
        c->pbRun->click();
        QCOMPARE(texts(messages), (QStringList{"[I]Нажата кнопка 'Пуск программы' панели 'Канал 1'",
                                               "[A]Пуск невозможен: канал 1 выполняет программу"}));
        QVERIFY(messages.at(1).at(1).toBool());

        // Channel 3 is idle: its own run is refused only while the drives are off.
        console.sim()->apply(QStringLiteral("DRIVE OFF"));
        QVERIFY(QTest::qWaitFor([c] { return !c->driveState(); }, 3000));
        messages.clear();
        c->pbRun_3->click();
        QCOMPARE(texts(messages).value(1), QStringLiteral("[A]Пуск невозможен: приводы не включены"));
        QCOMPARE(console.commandTexts(0), QStringList());

        console.stopSimulator();
        QVERIFY(QTest::qWaitFor([&console] { return !console.gui()->cncConnected(); }, 5000));
        messages.clear();
        c->pbRun_2->click();
        QCOMPARE(texts(messages).value(1), QStringLiteral("[A]Пуск невозможен: нет связи с ЧПУ"));

        for (const char* file : {"/programs/_temp.npg", "/programs/_temp2.npg", "/programs/_temp3.npg"})
            QCOMPARE(readFile(QString::fromLatin1(file)), QByteArray("<no file>"));
        QCOMPARE(passportCount(), 1);
    }

    // The programs folder is shared with the controller: the console may rewrite the programs in
    // it but not create files there. A run and a save over an existing program are written in
    // place; a run file that is not there yet cannot be made, and nothing is started for it.
    void sharedFolder()
    {
        EditorConsole console;
        QVERIFY(console.start());
        CONTOUR* c = console.contour();
        writeFile(QStringLiteral("/programs/_temp2.npg"), "N1 $2\nN2 G90 G01 V=90.00 F600.000\nN3 M30");
        writeFile(QStringLiteral("/programs/ch2/kept.npg"), "N1 $2\nN2 M30\n");
        QVERIFY(setMode(QStringLiteral("/programs/ch2/kept.npg"), 0640));
        QFile::remove(FixedPaths::local(QStringLiteral("/programs/_temp3.npg")));
        ReadOnlyFolder programs(FixedPaths::local(QStringLiteral("/programs")));
        ReadOnlyFolder channel2(FixedPaths::local(QStringLiteral("/programs/ch2")));
        QVERIFY(programs.holds());
        QVERIFY(channel2.holds());
        QSignalSpy messages(c, &CONTOUR::message);

        c->teGcode_2->setPlainText(QStringLiteral("N1 $2\nN2 M30"));
        c->pbRun_2->click();
        QCOMPARE(readFile(QStringLiteral("/programs/_temp2.npg")), QByteArray("N1 $2\nN2 M30"));
        QCOMPARE(console.commandTexts(1), QStringList{"EXEC_2(/programs/_temp2.npg)"});

        c->teGcode_3->setPlainText(QStringLiteral("N1 $3\nN2 M30"));
        c->pbRun_3->click();
        QCOMPARE(console.commandTexts(0), QStringList());
        QCOMPARE(readFile(QStringLiteral("/programs/_temp3.npg")), QByteArray("<no file>"));

        saveOver(c->pbPrgSave_2, QStringLiteral("kept"));
        QCOMPARE(readFile(QStringLiteral("/programs/ch2/kept.npg")), QByteArray("N1 $2\nN2 M30"));
        QCOMPARE(modeOf(QStringLiteral("/programs/ch2/kept.npg")), 0640);
        QCOMPARE(texts(messages), (QStringList{"[I]Нажата кнопка 'Пуск программы' панели 'Канал 2'",
                                               "[I]Нажата кнопка 'Пуск программы' панели 'Канал 3'",
                                               "[A]Не удалось записать файл /programs/_temp3.npg: программа не запущена",
                                               "[I]Нажата кнопка 'Сохранить программу ЧПУ' панели 'Канал 2'",
                                               "[I]Программа ЧПУ сохранена в файле kept.npg"}));
    }

    // A program the operator keeps is written beside the old one and renamed over it: the old
    // program stays whole until the new one is, for a disk that takes no more data (the operator is
    // told it was not saved) and for a reader that opened it before the save. It keeps its mode
    // (0640 here, where the file system keeps modes) through the failed save and the one that
    // succeeds: only a run file is opened to all.
    void savedProgramReplacedWhole_data()
    {
        FullDisk::addColumn();
        FullDisk::addRows();
    }
    void savedProgramReplacedWhole()
    {
        QFETCH(int, disk);
        FullDisk full(FullDisk::Kind(disk), FixedPaths::local(QStringLiteral("/programs/ch2")));
        if (!full.unavailable().isEmpty())
            QSKIP(qPrintable(full.unavailable()));
        const QByteArray old = "N1 $2\nN2 G90 G01 V=90.00 F600.000\nN3 M30";
        writeFile(QStringLiteral("/programs/ch2/kept.npg"), old);
        const QString kept = QStringLiteral("/programs/ch2/kept.npg");
        const int mode = setMode(kept, 0640) ? 0640 : modeOf(kept);
        QVERIFY(mode == 0640 || disk == FullDisk::Fat);
        CONTOUR c;
        QSignalSpy messages(&c, &CONTOUR::message);
        c.teGcode_2->setPlainText(QStringLiteral("N1 $2\nN2 M30"));
        c.lbProgName2->setText(QStringLiteral("before"));
        full.fill();
        QVERIFY(!c.saveFile(QStringLiteral("kept"), QStringLiteral("/programs/ch2/kept"), c.lbProgName2, c.teGcode_2));
        full.free();
        QCOMPARE(readFile(QStringLiteral("/programs/ch2/kept.npg")), old);
        QCOMPARE(modeOf(QStringLiteral("/programs/ch2/kept.npg")), mode);
        QCOMPARE(c.lbProgName2->text(), QStringLiteral("before"));
        QCOMPARE(texts(messages), QStringList{"[W]Программа ЧПУ не сохранена: не удалось записать файл kept.npg"});

        QFile reader(FixedPaths::local(QStringLiteral("/programs/ch2/kept.npg")));
        QVERIFY(reader.open(QIODevice::ReadOnly));
        QVERIFY(c.saveFile(QStringLiteral("kept"), QStringLiteral("/programs/ch2/kept"), c.lbProgName2, c.teGcode_2));
        QCOMPARE(reader.readAll(), old);
        QCOMPARE(readFile(QStringLiteral("/programs/ch2/kept.npg")), QByteArray("N1 $2\nN2 M30"));
        QCOMPARE(modeOf(QStringLiteral("/programs/ch2/kept.npg")), mode);
        QCOMPARE(c.lbProgName2->text(), QStringLiteral("kept"));
    }

    // Saved under a new name in the channel's folder (UTF-8), opened again as UTF-8 whatever the
    // locale's encoding; a file that vanished between the dialog and the read leaves the page as
    // it was.
    void saveAndOpen()
    {
        TestEnv::makeInstallationFolders();
        QTextCodec* const localeCodec = QTextCodec::codecForLocale();
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("KOI8-R"));
        const auto restore = qScopeGuard([localeCodec] { QTextCodec::setCodecForLocale(localeCodec); });
        const QString program = QStringLiteral("N1 $2 ; поворот\nN2 M30");
        CONTOUR c;
        c.show();
        QSignalSpy messages(&c, &CONTOUR::message);
        c.teGcode_2->setPlainText(program);
        {
            ModalDriver driver;
            driver.next("FileManager", [](ModalDialog& d) {
                d.click("pbSave_as");
                d.type("leSaveAsNewProgName", QStringLiteral("turn"));
                d.key("leSaveAsNewProgName", Qt::Key_Return);
            });
            c.pbPrgSave_2->click();
            QVERIFY(driver.done());
        }
        QCOMPARE(readFile(QStringLiteral("/programs/ch2/turn.npg")), program.toUtf8());
        // A new program has the process's default mode.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        QCOMPARE(modeOf(QStringLiteral("/programs/ch2/turn.npg")), int(0666 & ~mask));
        QCOMPARE(c.lbProgName2->text(), QStringLiteral("turn"));

        c.teGcode_2->setPlainText(QStringLiteral("changed"));
        const auto open = [&c](std::function<void()> before) {
            ModalDriver driver;
            driver.next("FileManager", [before](ModalDialog& d) {
                d.clickItem("listWidget_prog", QStringLiteral("turn"));
                if (before)
                    before();
                d.click("pbLoad");
            });
            c.pbPrgOpen_2->click();
            QVERIFY(driver.done());
        };
        open({});
        QTRY_COMPARE(c.teGcode_2->toPlainText(), program);
        QCOMPARE(texts(messages), (QStringList{"[I]Нажата кнопка 'Сохранить программу ЧПУ' панели 'Канал 2'",
                                               "[I]Программа ЧПУ сохранена в файле turn.npg",
                                               "[I]Нажата кнопка 'Загрузить программу ЧПУ' панели 'Канал 2'",
                                               "[I]Выполнена загрузка программы ЧПУ из файла turn.npg"}));

        messages.clear();
        c.teGcode_2->setPlainText(QStringLiteral("changed"));
        c.lbProgName2->setText(QStringLiteral("before"));
        open([] { QVERIFY(QFile::remove(FixedPaths::local(QStringLiteral("/programs/ch2/turn.npg")))); });
        QCOMPARE(c.teGcode_2->toPlainText(), QStringLiteral("changed"));
        QCOMPARE(c.lbProgName2->text(), QStringLiteral("before"));
        QCOMPARE(texts(messages), QStringList{"[I]Нажата кнопка 'Загрузить программу ЧПУ' панели 'Канал 2'"});
    }

    // A page reading a file holds, until the file is there, the program it is about to leave:
    // that is neither run (the controller would run the old program while the page then shows the
    // new one) nor kept (under the name being opened it would replace that file with the old
    // page). One line says why, naming the channel and the file read last (a newer open replaces
    // an older one); the controller and the files are left alone. Once the page holds the file,
    // both work. The presses come in the same turn of the event loop as the open: the read is
    // still under way however fast the machine is.
    void refusedWhileReading_data()
    {
        QTest::addColumn<int>("channel");
        QTest::newRow("channel 1") << 1;
        QTest::newRow("channel 2") << 2;
        QTest::newRow("channel 3") << 3;
    }
    void refusedWhileReading()
    {
        QFETCH(int, channel);
        EditorConsole console;
        QVERIFY(console.start());
        CONTOUR* c = console.contour();
        const struct {
            QPushButton* run;
            QPushButton* save;
            QLabel* label;
            QPlainTextEdit* page;
        } pages[] = {{c->pbRun, c->pbPrgSave_1, c->lbProgName1, c->teGcode},
                     {c->pbRun_2, c->pbPrgSave_2, c->lbProgName2, c->teGcode_2},
                     {c->pbRun_3, c->pbPrgSave_3, c->lbProgName3, c->teGcode_3}};
        const auto& p = pages[channel - 1];
        // A kept program of the most a controller runs.
        const QByteArray line = "N10 G90 G01 x=10.00 y=20.00 z=30.00 F600.000\n";
        const QByteArray kept = line.repeated(int(WeldProgram::kMaxProgramBytes / line.size()));
        const QString folder = QStringLiteral("/programs/ch%1/").arg(channel);
        writeFile(folder + QStringLiteral("kept.npg"), kept);
        writeFile(folder + QStringLiteral("other.npg"), "N1 M30\n");
        const QString runFile = channel == 1 ? QStringLiteral("/programs/_temp.npg")
                                             : QStringLiteral("/programs/_temp%1.npg").arg(channel);
        const auto open = [&](const QString& name) { return c->loadFile(name, folder + name, p.label, p.page); };
        p.page->setPlainText(QStringLiteral("N1 $%1\nN2 M30").arg(channel));
        QSignalSpy messages(c, &CONTOUR::message);

        QVERIFY(open(QStringLiteral("other")));
        QVERIFY(open(QStringLiteral("kept")));
        p.run->click();
        QVERIFY(!c->saveFile(QStringLiteral("kept"), folder + QStringLiteral("kept"), p.label, p.page));
        {
            // No file dialog comes up (one that did would be closed, failing the test).
            ModalDriver noDialog(2000);
            p.save->click();
        }
        const QString reading = QStringLiteral("идёт загрузка программы канала %1 из файла kept.npg").arg(channel);
        const QString runRefused = QStringLiteral("[A]Пуск невозможен: ") + reading;
        const QString saveRefused = QStringLiteral("[W]Программа ЧПУ не сохранена: ") + reading;
        QCOMPARE(texts(messages),
                 (QStringList{QStringLiteral("[I]Нажата кнопка 'Пуск программы' панели 'Канал %1'").arg(channel),
                              runRefused, saveRefused,
                              QStringLiteral("[I]Нажата кнопка 'Сохранить программу ЧПУ' панели 'Канал %1'").arg(channel),
                              saveRefused}));
        for (int refusal : {1, 2, 4})
            QVERIFY(messages.at(refusal).at(1).toBool());
        QCOMPARE(readFile(folder + QStringLiteral("kept.npg")), kept);
        QCOMPARE(readFile(runFile), QByteArray("<no file>"));
        QCOMPARE(console.commandTexts(0), QStringList());

        // The refusals stand whole in the message list.
        console.gui()->showFullScreen();
        QVERIFY(QTest::qWaitForWindowExposed(console.gui()));
        const QListWidget* list = console.gui()->lwLog;
        for (const QString& refusal : {runRefused, saveRefused}) {
            QTRY_VERIFY(LogList::rowOf(list, refusal) >= 0);
            const QString cut = LogList::cut(list, LogList::rowOf(list, refusal));
            QVERIFY2(cut.isEmpty(), qPrintable(cut));
        }

        QTRY_COMPARE_WITH_TIMEOUT(p.label->text(), QStringLiteral("kept"), 10000);
        QCOMPARE(texts(messages).mid(5), QStringList{"[I]Выполнена загрузка программы ЧПУ из файла kept.npg"});
        messages.clear();
        p.run->click();
        QCOMPARE(readFile(runFile), kept);
        QCOMPARE(console.commandTexts(1), QStringList{QStringLiteral("EXEC_%1(%2)").arg(channel).arg(runFile)});
        QVERIFY(QFile::remove(FixedPaths::local(folder + QStringLiteral("kept.npg"))));
        writeFile(folder + QStringLiteral("kept.npg"), "N1 M30\n");
        saveOver(p.save, QStringLiteral("kept"));
        QCOMPARE(readFile(folder + QStringLiteral("kept.npg")), kept);
        QCOMPARE(texts(messages).last(), QStringLiteral("[I]Программа ЧПУ сохранена в файле kept.npg"));
        QCOMPARE(passportCount(), channel == 1 ? 1 : 0);
    }

    // A program longer than the controller holds (2 MB) is opened and shown a piece at a time, but
    // not run; one of 2 MB is run whole, also while the page still fills. A file beyond what a page
    // shows (8 MB) is not opened: the page stays as it was. The file is read off the GUI thread:
    // the page shows it once it is there.
    void programsBeyondTheControllersMemory()
    {
        CONTOUR c;
        c.onDriveState(true);
        QSignalSpy messages(&c, &CONTOUR::message);
        const QByteArray line = "N10 G90 G01 x=10.00 y=20.00 z=30.00 F600.000\n";
        const QByteArray largest = line.repeated(int(WeldProgram::kMaxProgramBytes / line.size())) +
                                   QByteArray(WeldProgram::kMaxProgramBytes % line.size(), ';');
        QCOMPARE(largest.size(), WeldProgram::kMaxProgramBytes);
        const QByteArray big = largest.repeated(3) + "\n";
        const QByteArray beyondPage = QByteArray(int(ProgramPage::kMaxFileBytes) + 1, ';');
        const QString ch3 = FixedPaths::local(QStringLiteral("/programs/ch3/"));
        for (const auto& [name, bytes] :
             {std::make_pair("big", big), std::make_pair("largest", largest), std::make_pair("huge", beyondPage)}) {
            QFile file(ch3 + QLatin1String(name) + QStringLiteral(".npg"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        // What the page holds as the line of the opened program comes: its first piece. The run
        // button may be pressed then.
        int shownChars = -1;
        bool runAtOnce = false;
        connect(&c, &CONTOUR::message, this, [&](const QString& text) {
            if (!text.startsWith(QStringLiteral("[I]Выполнена загрузка")))
                return;
            shownChars = c.teGcode_3->document()->characterCount();
            if (runAtOnce)
                c.pbRun_3->click();
        });
        const auto open = [&c](const char* name) {
            return c.loadFile(QLatin1String(name), QStringLiteral("/programs/ch3/") + QLatin1String(name), c.lbProgName3,
                              c.teGcode_3);
        };

        c.teGcode_3->setPlainText(QStringLiteral("before"));
        QVERIFY(!open("huge"));
        QCOMPARE(c.teGcode_3->toPlainText(), QStringLiteral("before"));
        QCOMPARE(texts(messages), QStringList{"[W]Программа ЧПУ не загружена: файл huge.npg длиннее 8 МБ, которые "
                                              "показывает страница канала"});

        messages.clear();
        QVERIFY(open("big"));
        QTRY_COMPARE(c.lbProgName3->text(), QStringLiteral("big"));
        QCOMPARE(texts(messages), QStringList{"[I]Выполнена загрузка программы ЧПУ из файла big.npg"});
        QVERIFY(shownChars > 1 && shownChars <= ProgramPage::kPiece + 1);
        QCOMPARE(c.pageProgram(3).toUtf8(), big);
        c.pbRun_3->click();
        QCOMPARE(texts(messages).last(), QStringLiteral("[A]Пуск невозможен: программа канала 3 длиннее 2 МБ, "
                                                        "которые вмещает память ЧПУ"));
        QCOMPARE(readFile(QStringLiteral("/programs/_temp3.npg")), QByteArray("<no file>"));
        QTRY_COMPARE(c.teGcode_3->toPlainText().toUtf8(), big);
        c.pbRun_3->click();
        QCOMPARE(texts(messages).last(), QStringLiteral("[A]Пуск невозможен: программа канала 3 длиннее 2 МБ, "
                                                        "которые вмещает память ЧПУ"));
        QCOMPARE(readFile(QStringLiteral("/programs/_temp3.npg")), QByteArray("<no file>"));

        // The whole program runs, though the page is still filling.
        runAtOnce = true;
        QVERIFY(open("largest"));
        QTRY_COMPARE(c.lbProgName3->text(), QStringLiteral("largest"));
        runAtOnce = false;
        QVERIFY(shownChars > 1 && shownChars <= ProgramPage::kPiece + 1);
        QCOMPARE(readFile(QStringLiteral("/programs/_temp3.npg")), largest);
        QTRY_COMPARE(c.teGcode_3->toPlainText().size(), largest.size());

        messages.clear();
        c.teGcode_3->appendPlainText(QStringLiteral("N20 M30"));
        c.pbRun_3->click();
        QCOMPARE(readFile(QStringLiteral("/programs/_temp3.npg")), largest);
        QCOMPARE(texts(messages).last(), QStringLiteral("[A]Пуск невозможен: программа канала 3 длиннее 2 МБ, "
                                                        "которые вмещает память ЧПУ"));
    }
};

POKAVRO_TEST_MAIN(TestChannelPages)
#include "tst_channelpages.moc"
