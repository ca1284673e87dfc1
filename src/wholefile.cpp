#include "wholefile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMaxCopies = 99;
// The most bytes read into memory at once.
constexpr qint64 kMaxReadBytes = qint64(1) << 30;
// As many links as the kernel follows on one way.
constexpr int kMaxLinks = 40;

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// Every byte handed to the file (a file system may report a lack of room only when the data is
// synced: the callers sync where it matters).
bool writeAll(int fd, const QByteArray& bytes)
{
    const char* at = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        at += written;
        left -= written;
    }
    return true;
}

// `sync`: the file is a kept one, rewritten where no new file can be made beside it. Only a
// regular file is rewritten (a missing one is made): the open waits for nothing (a named pipe
// without a reader would hold it for good), and anything else under the name is left as it is.
bool writeInPlace(const QString& path, const QByteArray& bytes, bool sync)
{
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    struct stat st;
    bool whole = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) == 0 && writeAll(fd, bytes) && (!sync || ::fdatasync(fd) == 0);
    whole = ::close(fd) == 0 && whole;
    return whole;
}

// The name of the new file written beside `file`: one no other write of any process uses, and one
// that tells it for what it is should it be left (isUnfinishedCopy()).
QString copyName(const QString& file)
{
    static std::atomic<int> copies{0};
    const int slash = file.lastIndexOf(QLatin1Char('/'));
    return file.left(slash + 1) + QLatin1Char('.') + file.mid(slash + 1)
        + QStringLiteral(".poKAVRO-%1-%2").arg(::getpid()).arg(++copies);
}

// The new file takes the owner and group of the file it replaces where the process may give them
// (root may; another user may still give it a group of its own), and its mode.
void takeOwnerAndMode(int fd, const struct stat& old)
{
    struct stat now;
    if (::fstat(fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid)
        && ::fchown(fd, old.st_uid, old.st_gid) != 0 && now.st_gid != old.st_gid)
        (void)::fchown(fd, uid_t(-1), old.st_gid);
    // After the owner: a change of owner clears the set-user-id bit.
    (void)::fchmod(fd, old.st_mode & 07777);
}

enum class Beside { Written, Failed, FolderTakesNoNewFile };

// Writes `bytes` to a new file beside `file` (no link in its path) and renames it over `file`
// once every byte is on the disk. Only a regular file is replaced: a named pipe, a device node or
// a folder under the name stays. The new file gets the owner, group and mode of `like` where it is
// given, else of the file it replaces.
Beside writeBeside(const QString& file, const QByteArray& bytes, const struct stat* like = nullptr)
{
    struct stat old;
    const bool replacing = ::stat(native(file).constData(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode))
        return Beside::Failed;
    if (!like && replacing)
        like = &old;
    // Readable by no one else, and the process's own, until it is whole (the users file holds
    // password hashes); a new file gets the process's default. It is locked for as long as it is
    // written: a start removes such a copy only once nobody holds it (removeDeadCopy()). A name
    // taken (a run before with the same process id left it), or one a start is clearing or has
    // removed between its making and its locking, is passed over. Where the file system keeps no
    // locks, the copy is written unlocked, and a start leaves it.
    QString copy;
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < kMaxCopies; ++tries) {
        copy = copyName(file);
        fd = ::open(native(copy).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, like ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            return errno == EACCES ? Beside::FolderTakesNoNewFile : Beside::Failed;
        if (fd < 0)
            continue;
        struct stat made;
        const bool cleared = ::flock(fd, LOCK_EX | LOCK_NB) != 0 ? errno == EWOULDBLOCK
                                                                : ::fstat(fd, &made) != 0 || made.st_nlink == 0;
        if (cleared) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0)
        return Beside::Failed;
    bool whole = writeAll(fd, bytes) && ::fdatasync(fd) == 0;
    if (whole && like)
        takeOwnerAndMode(fd, *like);
    // Renamed while it is still locked.
    whole = whole && ::rename(native(copy).constData(), native(file).constData()) == 0;
    if (!whole)
        ::unlink(native(copy).constData());
    whole = ::close(fd) == 0 && whole;
    return whole ? Beside::Written : Beside::Failed;
}

}  // namespace

bool writeWholeFile(const QString& localPath, const QByteArray& bytes, Replace how)
{
    if (how == Replace::InPlace)
        return writeInPlace(localPath, bytes, false);
    const QString file = linkedFile(localPath);
    if (file.isEmpty())
        return false;
    // A file the process may not write itself is left as it is.
    if (::faccessat(AT_FDCWD, native(file).constData(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
        return false;
    switch (writeBeside(file, bytes)) {
    case Beside::Written:
        return true;
    case Beside::FolderTakesNoNewFile:
        return how == Replace::BesideWherePossible && writeInPlace(file, bytes, true);
    case Beside::Failed:
        break;
    }
    return false;
}

bool copyWholeFile(const QString& from, const QString& to)
{
    return copyWholeFile(readWholeFile(from), to);
}

bool copyWholeFile(const FileRead& from, const QString& to)
{
    if (from.result != FileRead::Read)
        return false;
    const QString file = linkedFile(to);
    return !file.isEmpty() && writeBeside(file, from.bytes, &from.status) == Beside::Written;
}

QString linkedFile(const QString& localPath, int* error)
{
    const auto failed = [error](int why) {
        if (error)
            *error = why;
        return QString();
    };
    // The kernel follows at most 40 links over the whole way, those of the folders on it too: what
    // it does not reach is not followed here either.
    struct stat reached;
    if (::stat(native(localPath).constData(), &reached) != 0 && errno != ENOENT)
        return failed(errno);
    QString path = localPath;
    for (int links = 0;; ++links) {
        const int slash = path.lastIndexOf(QLatin1Char('/'));
        const QString folder = slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
        char* real = ::realpath(native(folder).constData(), nullptr);
        if (!real)
            return failed(errno);
        QString realFolder = QFile::decodeName(real);
        std::free(real);
        if (!realFolder.endsWith(QLatin1Char('/')))
            realFolder += QLatin1Char('/');
        const QString file = realFolder + path.mid(slash + 1);
        struct stat st;
        if (::lstat(native(file).constData(), &st) != 0)
            return errno == ENOENT ? file : failed(errno);
        if (!S_ISLNK(st.st_mode))
            return file;
        if (links == kMaxLinks)
            return failed(ELOOP);
        QByteArray target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(native(file).constData(), target.data(), size_t(target.size()));
        if (length < 0)
            return failed(errno);
        if (length >= target.size())
            return failed(ENAMETOOLONG);
        target.truncate(int(length));
        const QString text = QFile::decodeName(target);
        path = text.startsWith(QLatin1Char('/')) ? text : realFolder + text;
    }
}

bool isUnfinishedCopy(const QString& fileName)
{
    static const QRegularExpression name(QStringLiteral("^\\..+\\.poKAVRO-\\d+-\\d+$"));
    return name.match(fileName).hasMatch();
}

bool removeDeadCopy(const QString& path)
{
    const QByteArray name = native(path);
    if (!isUnfinishedCopy(QFileInfo(path).fileName()))
        return false;
    // (Open for writing: a file system that keeps its locks on a server grants an exclusive lock
    // only so.)
    const int fd = ::open(name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The lock is free once its writer has renamed it, removed it, or ended, in whatever process
    // namespace it ran; the name then still leads to this very file only where the writer ended
    // before its rename.
    struct stat held;
    struct stat named;
    const bool dead = ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid()
        && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(name.constData(), &named) == 0
        && named.st_dev == held.st_dev && named.st_ino == held.st_ino && ::unlink(name.constData()) == 0;
    ::close(fd);
    return dead;
}

FileRead readWholeFile(const QString& localPath, qint64 maxBytes)
{
    FileRead r;
    // Not blocking: the open of a named pipe returns at once, and fstat then tells what it is.
    const int fd = ::open(native(localPath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        r.error = errno;
        r.result = r.error == ENOENT || r.error == ENOTDIR ? FileRead::Missing : FileRead::Failed;
        return r;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        r.error = errno;
        ::close(fd);
        return r;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        r.result = FileRead::NotRegular;
        return r;
    }
    r.size = st.st_size;
    r.status = st;
    // Bytes in memory are bounded (a QByteArray holds less than 2 GiB; an empty one would read as an
    // empty file): a file with more than that to read is not read at all.
    const qint64 wanted = maxBytes < 0 ? std::max<qint64>(st.st_size, 0) : std::min<qint64>(maxBytes, st.st_size);
    if (wanted > kMaxReadBytes) {
        ::close(fd);
        r.error = EFBIG;
        return r;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return r;
    }
    r.bytes = maxBytes < 0 ? file.readAll() : file.read(wanted);
    if (file.error() != QFileDevice::NoError) {
        r.bytes.clear();
        r.error = EIO;
        return r;
    }
    r.result = FileRead::Read;
    return r;
}

bool makeFolderOf(const QString& localPath)
{
    return QDir().mkpath(QFileInfo(localPath).absolutePath());
}

QString freeCopyName(const QString& base)
{
    for (int n = 1; n <= kMaxCopies; ++n) {
        const QString name = n == 1 ? base : base + QStringLiteral(".%1").arg(n);
        if (!QFileInfo::exists(name) && !QFileInfo(name).isSymLink())
            return name;
    }
    return QString();
}

QString lastCopyName(const QString& base)
{
    return base + QStringLiteral(".%1").arg(kMaxCopies);
}
