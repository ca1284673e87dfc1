#include "fulldisk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testenv.h"

namespace {

constexpr const char* kFillerName = "/.filler";
constexpr const char* kSpareName = "/.spare";
constexpr const char* kTmpfsOptions = "size=256k,mode=0777";
constexpr const char* kFatKiB = "1024";
constexpr long kFuseMagic = 0x65735546;

// This thread in a mount namespace of its own, whose mounts reach no other namespace: done once.
bool ownMounts(QString* why)
{
    static QString failure = [] {
        if (::geteuid() != 0)
            return QStringLiteral("a tmpfs is mounted only by root");
        if (::unshare(CLONE_NEWNS) != 0)
            return QStringLiteral("no mount namespace of its own: %1").arg(qt_error_string(errno));
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return QStringLiteral("mounts not made private: %1").arg(qt_error_string(errno));
        return QString();
    }();
    *why = failure;
    return failure.isEmpty();
}

// Runs a tool to its end (from this thread, so in its mount namespace); empty when it succeeded.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    if (!tool.waitForStarted(5000))
        return QStringLiteral("%1 not started (not installed?)").arg(program);
    if (!tool.waitForFinished(15000)) {
        tool.kill();
        tool.waitForFinished(5000);
        return QStringLiteral("%1 did not end").arg(program);
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(tool.readAll()).trimmed());
    return QString();
}

// The FUSE daemon of a FAT folder runs in the foreground as a child of the test: it ends with the
// guard, and, should the test end otherwise (a crash, a time-out), the kernel ends it too, so that
// neither it nor its mount outlives the test.
class FatDaemon final : public QProcess
{
protected:
    void setupChildProcess() override { ::prctl(PR_SET_PDEATHSIG, SIGKILL); }
};

// A fresh FAT image in the test's root, mounted over `folder` by a FUSE daemon (`daemon`); empty
// when it is.
QString mountFat(const QString& folder, std::unique_ptr<QProcess>* daemon)
{
    static int images = 0;
    const QString image = TestEnv::root() + QStringLiteral("/fat-%1.img").arg(++images);
    QFile::remove(image);
    const QString why = run(QStringLiteral("mkfs.vfat"), {QStringLiteral("-C"), image, QLatin1String(kFatKiB)});
    if (!why.isEmpty())
        return why;
    *daemon = std::make_unique<FatDaemon>();
    QProcess& fuse = **daemon;
    // It says much as it goes: into a file, where it never waits for a reader (on a pipe it would
    // stop, and the file system with it, once the pipe is full).
    const QString said = image + QStringLiteral(".log");
    fuse.setProcessChannelMode(QProcess::MergedChannels);
    fuse.setStandardOutputFile(said);
    fuse.start(QStringLiteral("fusefat"), {QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("rw+,nonempty"), image, folder});
    if (!fuse.waitForStarted(5000))
        return QStringLiteral("fusefat not started (not installed?)");
    const auto mounted = [&folder] {
        struct statfs fs;
        return ::statfs(QFile::encodeName(folder).constData(), &fs) == 0 && long(fs.f_type) == kFuseMagic;
    };
    for (int wait = 0; wait < 200 && !mounted() && fuse.state() == QProcess::Running; ++wait)
        fuse.waitForFinished(50);
    if (mounted())
        return QString();
    QFile log(said);
    log.open(QIODevice::ReadOnly);
    return QStringLiteral("fusefat mounted nothing over %1: %2").arg(folder, QString::fromLocal8Bit(log.readAll()).trimmed());
}

// Ends the daemon of a FAT folder whose mount is gone (or never came).
void endFat(std::unique_ptr<QProcess>* daemon)
{
    if (!*daemon)
        return;
    QProcess& fuse = **daemon;
    if (fuse.state() != QProcess::NotRunning && !fuse.waitForFinished(5000)) {
        fuse.kill();
        fuse.waitForFinished(5000);
    }
    daemon->reset();
}

// What the test process prints into a regular file (its standard output and error, a log file
// Qt Test opened for "-o") is cut by a file size limit like the writes under test: a failure's own
// line, printed at once while the limit holds, would be lost. So before the first limit each such
// file is given a relay, a process forked then, whose limit is the one of that moment: the
// descriptors that wrote to the file write into a pipe, and the relay copies the pipe into the file
// until every end of the pipe is closed. Descriptors of one file share one relay, so their lines
// keep their order. At exit the standard streams are given their files back and the relays are
// waited for (a while at most: a child of the test may hold a pipe on), so that all is in the files
// once the test has ended.
class OutputRelays
{
public:
    static void start();

private:
    static constexpr int kMost = 8;
    struct Relay {
        int file = -1;  // the file, as it was opened, for the relay and for the standard streams at exit
        pid_t pid = -1;
        int fds[kMost] = {};  // the descriptors that wrote to it
        int count = 0;
    };

    static void leaveSignalsToTheTest();
    [[noreturn]] static void copy(int from, int to);
    static void end();

    static Relay s_relays[kMost];
    static int s_count;
};

OutputRelays::Relay OutputRelays::s_relays[kMost];
int OutputRelays::s_count = 0;

void OutputRelays::start()
{
    static bool started = false;
    if (std::exchange(started, true))
        return;

    // The standard streams and the "-o" log files, where they are regular files open for writing.
    QList<int> fds{STDOUT_FILENO, STDERR_FILENO};
    QList<struct stat> logs;
    const QStringList arguments = QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList();
    for (int i = arguments.indexOf(QLatin1String("-o")); i >= 0 && i + 1 < arguments.size();
         i = arguments.indexOf(QLatin1String("-o"), i + 2)) {
        const QString name = arguments.at(i + 1).section(QLatin1Char(','), 0, 0);
        struct stat log {};
        if (name != QLatin1String("-") && ::stat(QFile::encodeName(name).constData(), &log) == 0)
            logs << log;
    }
    if (!logs.isEmpty()) {
        for (const QString& entry : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System)) {
            struct stat opened {};
            const int fd = entry.toInt();
            if (fd > STDERR_FILENO && ::fstat(fd, &opened) == 0 &&
                std::any_of(logs.begin(), logs.end(), [&](const struct stat& log) {
                    return log.st_dev == opened.st_dev && log.st_ino == opened.st_ino;
                }))
                fds << fd;
        }
    }
    for (const int fd : qAsConst(fds)) {
        struct stat opened {};
        const int mode = ::fcntl(fd, F_GETFL);
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || mode < 0 || (mode & O_ACCMODE) == O_RDONLY)
            continue;
        Relay* relay = std::find_if(s_relays, s_relays + s_count, [&](const Relay& r) {
            struct stat file {};
            return ::fstat(r.file, &file) == 0 && file.st_dev == opened.st_dev && file.st_ino == opened.st_ino;
        });
        if (relay == s_relays + s_count) {
            if (s_count == kMost)
                continue;
            relay->file = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
            if (relay->file < 0)
                continue;
            ++s_count;
        }
        if (relay->count < kMost)
            relay->fds[relay->count++] = fd;
    }
    if (s_count == 0)
        return;

    // What is buffered still goes straight into the files, before anything goes through a pipe.
    std::fflush(nullptr);
    rlimit descriptors{};
    ::getrlimit(RLIMIT_NOFILE, &descriptors);
    const int most = int(std::min<rlim_t>(descriptors.rlim_cur, 65536));
    for (Relay* relay = s_relays; relay != s_relays + s_count; ++relay) {
        int pipe[2];
        int ready[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0)
            continue;
        if (::pipe2(ready, O_CLOEXEC) != 0) {
            ::close(pipe[0]);
            ::close(pipe[1]);
            continue;
        }
        relay->pid = ::fork();
        if (relay->pid == 0) {
            // Only async-signal-safe calls here: the test's other threads did not come along.
            leaveSignalsToTheTest();
            // The relay keeps nothing of the test but its pipe and its file: a socket or a file
            // the test closes is closed, and each relay ends once the test has closed its pipe.
            ::dup2(pipe[0], STDIN_FILENO);
            ::dup2(relay->file, STDOUT_FILENO);
            if (::close_range(STDERR_FILENO, ~0U, 0) != 0) {
                for (int fd = STDERR_FILENO; fd < most; ++fd)
                    ::close(fd);
            }
            copy(STDIN_FILENO, STDOUT_FILENO);
        }
        ::close(pipe[0]);
        ::close(ready[1]);
        if (relay->pid > 0) {
            // The test goes on once the relay has let go of its descriptors (with `ready`'s end).
            char none;
            while (::read(ready[0], &none, 1) < 0 && errno == EINTR) {
            }
            for (int i = 0; i < relay->count; ++i) {
                const int flags = ::fcntl(relay->fds[i], F_GETFD);
                ::dup2(pipe[1], relay->fds[i]);
                ::fcntl(relay->fds[i], F_SETFD, flags);
            }
        }
        ::close(ready[0]);
        ::close(pipe[1]);
    }
    std::atexit(end);
}

void OutputRelays::leaveSignalsToTheTest()
{
    // The test framework's handlers came along with the fork: on a signal they would report a
    // failure of the function that ran at the fork, with its totals, and end the relay before it
    // has copied what the test says of the signal itself. The signals by which a terminal,
    // `timeout` or a shutdown end the whole process group are the test's: the relay goes on
    // copying until the test has gone. A fault of the relay's own simply ends it.
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        ::signal(signalNumber, SIG_IGN);
    for (const int signalNumber : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGPIPE})
        ::signal(signalNumber, SIG_DFL);
}

void OutputRelays::copy(int from, int to)
{
    char buffer[4096];
    bool writing = true;
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got == 0 || (got < 0 && errno != EINTR))
            ::_exit(0);
        // A file that takes no more is read on all the same, so that the test never waits on it.
        for (ssize_t done = 0; writing && done < got;) {
            const ssize_t put = ::write(to, buffer + done, size_t(got - done));
            if (put > 0)
                done += put;
            else if (put == 0 || errno != EINTR)
                writing = false;
        }
    }
}

void OutputRelays::end()
{
    std::fflush(nullptr);
    for (Relay* relay = s_relays; relay != s_relays + s_count; ++relay) {
        // Qt Test has closed its "-o" log files by now; their numbers may serve other files.
        for (int i = 0; i < relay->count; ++i) {
            if (relay->pid > 0 && relay->fds[i] <= STDERR_FILENO)
                ::dup2(relay->file, relay->fds[i]);
        }
        ::close(relay->file);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (Relay* relay = s_relays; relay != s_relays + s_count; ++relay) {
        while (relay->pid > 0 && ::waitpid(relay->pid, nullptr, WNOHANG) == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

void FullDisk::addColumn()
{
    QTest::addColumn<int>("disk");
}

void FullDisk::addRows(const QString& prefix)
{
    QTest::newRow(qPrintable(prefix + QStringLiteral("file size limit"))) << int(FileSizeLimit);
    QTest::newRow(qPrintable(prefix + QStringLiteral("full tmpfs"))) << int(Tmpfs);
    QTest::newRow(qPrintable(prefix + QStringLiteral("full FAT"))) << int(Fat);
}

FullDisk::FullDisk(Kind kind, const QString& folder) : m_kind(kind), m_folder(QDir::cleanPath(folder))
{
    QDir().mkpath(m_folder);
    if (kind == FileSizeLimit || !ownMounts(&m_unavailable))
        return;
    if (kind == Fat) {
        m_unavailable = mountFat(m_folder, &m_fatDaemon);
        m_mounted = m_unavailable.isEmpty();
        if (!m_mounted)
            endFat(&m_fatDaemon);
        return;
    }
    if (::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV, kTmpfsOptions) != 0) {
        m_unavailable = QStringLiteral("tmpfs not mounted: %1").arg(qt_error_string(errno));
        return;
    }
    m_mounted = true;
}

FullDisk::~FullDisk()
{
    free();
    if (m_mounted && ::umount2(QFile::encodeName(m_folder).constData(), 0) != 0)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    endFat(&m_fatDaemon);
}

void FullDisk::fill(qint64 room)
{
    if (m_kind == FileSizeLimit) {
        limitFileSize(room);
        return;
    }
    if (!m_mounted)
        return;
    // The room left is held by a file of its own while the rest fills, and freed by removing it:
    // not every file system driver shortens a file.
    const QString spare = m_folder + QLatin1String(kSpareName);
    if (room > 0) {
        QFile file(spare);
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(int(room), 's')) != room || !file.flush())
            qWarning("no room kept: %s", qPrintable(file.errorString()));
    }
    const QByteArray filler = QFile::encodeName(m_folder + QLatin1String(kFillerName));
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return;
    // Large pieces while they fit, then single bytes up to the end of the last block.
    static const QByteArray block(64 * 1024, 'f');
    for (ssize_t size = block.size(); size > 0; size /= 16) {
        while (::write(fd, block.constData(), size_t(size)) == size) {
        }
    }
    ::close(fd);
    QFile::remove(spare);
}

void FullDisk::free()
{
    if (m_limited) {
        ::setrlimit(RLIMIT_FSIZE, &m_limit);
        std::signal(SIGXFSZ, m_xfszHandler);
        m_limited = false;
    }
    if (m_mounted)
        QFile::remove(m_folder + QLatin1String(kFillerName));
}

void FullDisk::limitFileSize(qint64 bytes)
{
    OutputRelays::start();
    if (!m_limited) {
        ::getrlimit(RLIMIT_FSIZE, &m_limit);
        // A write past the limit fails; the signal it raises would end the process.
        m_xfszHandler = std::signal(SIGXFSZ, SIG_IGN);
        m_limited = true;
    }
    rlimit limit = m_limit;
    limit.rlim_cur = rlim_t(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}
