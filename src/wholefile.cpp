#include "wholefile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMaxCopies = 99;

// Every byte handed to the file has reached the disk. A buffered device keeps what it could not
// write, and closing it does not say so; a file system may report a lack of room only when the
// data is synced.
bool onDisk(QFileDevice& file, const QByteArray& bytes, bool sync)
{
    return file.write(bytes) == bytes.size() && file.flush() && (!sync || ::fdatasync(file.handle()) == 0);
}

}  // namespace

bool writeWholeFile(const QString& localPath, const QByteArray& bytes, Replace how)
{
    if (how == Replace::InPlace) {
        QFile file(localPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        const bool written = onDisk(file, bytes, false);
        file.close();
        return written && file.error() == QFileDevice::NoError;
    }
    QSaveFile file(localPath);
    file.setDirectWriteFallback(how == Replace::BesideWherePossible);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // QSaveFile::commit renames the file into place even when its last buffered bytes could not
    // be written: they are checked before it.
    if (!onDisk(file, bytes, true)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

FileRead readWholeFile(const QString& localPath, qint64 maxBytes)
{
    FileRead r;
    // Not blocking: the open of a named pipe returns at once, and fstat then tells what it is.
    const int fd = ::open(QFile::encodeName(localPath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        r.error = errno;
        r.result = r.error == ENOENT ? FileRead::Missing : FileRead::Failed;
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
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return r;
    }
    r.size = st.st_size;
    r.bytes = maxBytes < 0 ? file.readAll() : file.read(std::min<qint64>(maxBytes, std::max<qint64>(st.st_size, 0)));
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
