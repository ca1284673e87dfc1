#include "fulldisk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/vfs.h>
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

// A fresh FAT image in the test's root, mounted over `folder` by a FUSE daemon; empty when it is.
QString mountFat(const QString& folder)
{
    static int images = 0;
    const QString image = TestEnv::root() + QStringLiteral("/fat-%1.img").arg(++images);
    QFile::remove(image);
    QString why = run(QStringLiteral("mkfs.vfat"), {QStringLiteral("-C"), image, QLatin1String(kFatKiB)});
    if (why.isEmpty())
        why = run(QStringLiteral("fusefat"), {QStringLiteral("-o"), QStringLiteral("rw+,nonempty"), image, folder});
    struct statfs fs;
    if (why.isEmpty() && (::statfs(QFile::encodeName(folder).constData(), &fs) != 0 || long(fs.f_type) != kFuseMagic))
        why = QStringLiteral("fusefat mounted nothing over %1").arg(folder);
    return why;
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
        m_unavailable = mountFat(m_folder);
        m_mounted = m_unavailable.isEmpty();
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
