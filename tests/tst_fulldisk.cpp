// The full disk of the writers' tests is the test process's own disk too: a check that fails while
// a file size limit holds must still say so in the file the test's output goes to, and the disk
// takes nothing else of the test. The test runs this same program as a probe (its first argument
// "probe", then the probe's function) with its output in a file, and reads that file.

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>

#include <unistd.h>

#include "fulldisk.h"
#include "testenv.h"

namespace {

const char kProbe[] = "probe";
const char kWarning[] = "a warning while the disk is full";
const char kErrorLine[] = "written to the error stream while the disk is full";
const char kRelaysStarted[] = "the output goes through the relays";

// `text` holds each of `parts`, in this order.
bool inOrder(const QByteArray& text, const QList<QByteArray>& parts)
{
    int at = 0;
    for (const QByteArray& part : parts) {
        at = text.indexOf(part, at);
        if (at < 0)
            return false;
        at += part.size();
    }
    return true;
}

}  // namespace

// The probe, its functions each run on its own: a port let go while the disk is full for the
// process is free again; a warning, a line straight to the error stream and a failing comparison,
// all while the disk is full.
class FullDiskProbe : public QObject
{
    Q_OBJECT

private slots:
    void portFreedUnderTheLimit()
    {
        auto server = std::make_unique<QTcpServer>();
        QVERIFY(server->listen(QHostAddress::LocalHost, TestEnv::freePort()));
        const quint16 port = server->serverPort();
        FullDisk full(FullDisk::FileSizeLimit, TestEnv::root() + QStringLiteral("/full"));
        full.fill();
        server.reset();
        QTcpServer again;
        QVERIFY2(again.listen(QHostAddress::LocalHost, port), qPrintable(again.errorString()));
    }

    void failsUnderTheLimit_data()
    {
        FullDisk::addColumn();
        QTest::newRow("file size limit") << int(FullDisk::FileSizeLimit);
    }
    void failsUnderTheLimit()
    {
        QFETCH(int, disk);
        FullDisk full(FullDisk::Kind(disk), TestEnv::root() + QStringLiteral("/full"));
        full.fill();
        qWarning("%s", kWarning);
        std::fprintf(stderr, "%s\n", kErrorLine);
        QCOMPARE(QStringLiteral("the disk is full"), QStringLiteral("the line is written"));
    }

    // Its output goes through the relays from here on.
    void startsTheRelays()
    {
        FullDisk full(FullDisk::FileSizeLimit, TestEnv::root() + QStringLiteral("/full"));
        full.fill();
    }
    // Waits to be ended.
    void waitsForAnEndingSignal()
    {
        std::printf("%s\n", kRelaysStarted);
        std::fflush(stdout);
        QTest::qWait(30000);
    }
};

// A probe started as from a terminal, as the leader of a process group of its own, the way
// `timeout` and a terminal's Ctrl+C reach a test: the signals that end programs at their
// defaults, whatever this test process ignores.
class ProbeGroup final : public QProcess
{
protected:
    void setupChildProcess() override
    {
        ::setpgid(0, 0);
        for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT})
            ::signal(signalNumber, SIG_DFL);  // async-signal-safe, as the child needs
    }
};

class TestFullDisk : public QObject
{
    Q_OBJECT

    // The probe's output, run with `arguments` after "probe", its standard output (and error, when
    // `merged`) in a file; empty (and a failure) when it does not end with `exitCode`.
    static QByteArray probe(const QStringList& arguments, bool merged, int exitCode)
    {
        const QString output = TestEnv::root() + QStringLiteral("/probe-output.txt");
        QFile::remove(output);
        QProcess probe;
        probe.setStandardOutputFile(output);
        if (merged)
            probe.setProcessChannelMode(QProcess::MergedChannels);
        probe.start(QCoreApplication::applicationFilePath(), QStringList{QString::fromLatin1(kProbe)} + arguments);
        if (!probe.waitForFinished(60000)) {
            QTest::qFail(qPrintable(QStringLiteral("the probe did not end: ") + probe.errorString()), __FILE__, __LINE__);
            return {};
        }
        QFile file(output);
        const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != exitCode) {
            QTest::qFail(qPrintable(QStringLiteral("the probe ended with %1:\n").arg(probe.exitCode()) + text), __FILE__,
                         __LINE__);
            return {};
        }
        return text;
    }

private slots:
    // Whichever file the output goes to (the standard output, the standard output and error
    // together, a log file Qt Test opens for "-o"), it holds the failure with the comparison's
    // texts, after the warning and before the totals.
    void failureLineKept_data()
    {
        QTest::addColumn<QString>("to");
        QTest::newRow("standard output") << QStringLiteral("stdout");
        QTest::newRow("standard output and error") << QStringLiteral("merged");
        QTest::newRow("log file of -o") << QStringLiteral("-o");
    }
    void failureLineKept()
    {
        QFETCH(QString, to);
        const QString log = TestEnv::root() + QStringLiteral("/probe-log.txt");
        QStringList arguments{QStringLiteral("failsUnderTheLimit")};
        if (to == QLatin1String("-o"))
            arguments << QStringLiteral("-o") << log + QStringLiteral(",txt");
        QByteArray text = probe(arguments, to == QLatin1String("merged"), 1);  // one failure
        if (QTest::currentTestFailed())
            return;
        if (to == QLatin1String("-o")) {
            QFile file(log);
            QVERIFY(file.open(QIODevice::ReadOnly));
            text = file.readAll();
        }
        QList<QByteArray> expected{QByteArray("QWARN  : FullDiskProbe::failsUnderTheLimit(file size limit) ") + kWarning};
        if (to == QLatin1String("merged"))
            expected << kErrorLine;
        expected << "FAIL!  : FullDiskProbe::failsUnderTheLimit(file size limit) Compared values are not the same"
                 << "Actual   (QStringLiteral(\"the disk is full\"))   : \"the disk is full\""
                 << "Expected (QStringLiteral(\"the line is written\")): \"the line is written\""
                 << "Totals: 2 passed, 1 failed";
        QVERIFY2(inOrder(text, expected), text.constData());
    }

    // A signal that ends the test while its output goes through the relays (`timeout`, Ctrl+C,
    // its terminal closed; sent to the whole process group) is the test's to report: the file
    // holds the test's own one line about it, for the function that ran, and one line of totals,
    // nothing that a relay would say of it.
    void endingSignalLeftToTheTest_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void endingSignalLeftToTheTest()
    {
        QFETCH(int, signalNumber);
        const QString output = TestEnv::root() + QStringLiteral("/probe-output.txt");
        QFile::remove(output);
        ProbeGroup probe;
        probe.setStandardOutputFile(output);
        // Without the stack of the process that got the signal: a debugger attached takes long.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QTEST_DISABLE_STACK_DUMP"), QStringLiteral("1"));
        probe.setProcessEnvironment(environment);
        probe.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kProbe), QStringLiteral("startsTheRelays"),
                                                              QStringLiteral("waitsForAnEndingSignal")});
        QVERIFY(probe.waitForStarted(10000));
        const auto said = [&output] {
            QFile file(output);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const bool relayed = QTest::qWaitFor([&] { return said().contains(kRelaysStarted); }, 20000);
        const pid_t group = pid_t(probe.processId());
        QVERIFY(group > 1);
        QCOMPARE(::kill(-group, signalNumber), 0);
        const bool ended = probe.waitForFinished(20000);
        if (!ended) {
            ::kill(-group, SIGKILL);
            probe.waitForFinished(5000);
        }
        QVERIFY(relayed);
        QVERIFY(ended);
        // The relays end once the probe has gone, and all they copied is in the file.
        QVERIFY(QTest::qWaitFor([group] { return ::kill(-group, 0) != 0; }, 10000));
        const QByteArray text = said();
        const QList<QByteArray> lines = text.split('\n');
        const auto count = [&lines](const QByteArray& part) {
            return std::count_if(lines.begin(), lines.end(), [&part](const QByteArray& line) { return line.contains(part); });
        };
        QVERIFY2(count("Received signal") == 1 && count("Totals:") == 1, text.constData());
        QVERIFY2(inOrder(text, {QByteArray("FullDiskProbe::waitsForAnEndingSignal() Received signal ")
                                    + QByteArray::number(signalNumber),
                                "FAIL!  : FullDiskProbe::waitsForAnEndingSignal()", "Totals: 2 passed, 1 failed"}),
                 text.constData());
    }

    // The disk full for a test whose output goes to a file takes nothing else of the test: a
    // port it lets go meanwhile is free again at once.
    void portsLeftToTheTest()
    {
        const QByteArray text = probe({QStringLiteral("portFreedUnderTheLimit")}, false, 0);
        QVERIFY2(text.contains("PASS   : FullDiskProbe::portFreedUnderTheLimit()"), text.constData());
    }
};

int main(int argc, char* argv[])
{
    if (!TestEnv::setUp())
        return 1;
    QCoreApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], kProbe) == 0) {
        FullDiskProbe probe;
        argv[1] = argv[0];
        return QTest::qExec(&probe, argc - 1, argv + 1);
    }
    TestFullDisk tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_fulldisk.moc"
