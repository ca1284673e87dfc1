// The users file: little-endian, no padding.
//   u16 magic 0xF4A0, u16 user count (at most 1023), then per user:
//   i16 login length L (3..63), i16 name length N (1..127), u16 hash length H (1..31),
//   i16 group id, L bytes of UTF-8 login, N bytes of UTF-8 name, H bytes of password hash.

#include <QDebug>
#include <QFileInfo>
#include <QtEndian>

#include "autorization.h"
#include "fixedpaths.h"
#include "messagebox.h"
#include "wholefile.h"

namespace Autorization {

namespace {

constexpr quint16 kMagic = 0xF4A0;
constexpr int kHeaderBytes = 4;
constexpr int kRecordHeaderBytes = 8;
// The largest file the format holds; the reader stops at the last counted record, and what may
// follow it is never read.
constexpr qint64 kMaxFileBytes =
    kHeaderBytes + qint64(kMaxFileUsers) * (kRecordHeaderBytes + kMaxLoginBytes + kMaxNameBytes + kMaxHashBytes);

const QString kBoxTitle = QStringLiteral("Система авторизации");

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

QString notFoundText(const QString& file)
{
    return QStringLiteral("Файл ") + quoted(file) + QStringLiteral(" не найден");
}

// A folder, a named pipe or a device stands under the file's name.
QString notRegularText(const QString& file)
{
    return QStringLiteral("Файл ") + quoted(file) + QStringLiteral(" не является обычным файлом");
}

QString unreadableText(const QString& file)
{
    return QStringLiteral("Файл ") + quoted(file) + QStringLiteral(" не удалось прочитать");
}

// Every name of a copy of the file is taken: the file stays as it was, and the operator is told
// which copies to clear (names as the installation knows them).
QString noRoomForACopyText(const QString& file)
{
    const QString firstCopy = QFileInfo(file).fileName() + QStringLiteral(".bak");
    return QStringLiteral("Файл %1 прочитан не полностью, и для ещё одной его копии нет места: заняты все имена "
                          "копий от %2 до %3 в той же папке. Пользователи не записаны, файл оставлен как был; "
                          "перенесите эти копии в другую папку.")
        .arg(quoted(file), firstCopy, lastCopyName(firstCopy));
}

void appendU16(QByteArray& out, int value)
{
    uchar bytes[2];
    qToLittleEndian<quint16>(quint16(value), bytes);
    out.append(reinterpret_cast<const char*>(bytes), 2);
}

quint16 u16At(const QByteArray& bytes, int offset)
{
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(bytes.constData()) + offset);
}

qint16 i16At(const QByteArray& bytes, int offset) { return qint16(u16At(bytes, offset)); }

// Text of a stored string: its UTF-8 bytes up to the first zero byte.
QString decodeText(const QByteArray& bytes)
{
    const int end = bytes.indexOf('\0');
    return QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
}

// True when the reader would take this record back as it stands.
bool fitsFile(const QByteArray& login, const QByteArray& name, const QByteArray& hash)
{
    return login.size() >= kMinLoginBytes && login.size() <= kMaxLoginBytes && !login.contains('\0')
        && name.size() >= kMinNameBytes && name.size() <= kMaxNameBytes
        && hash.size() >= kMinHashBytes && hash.size() <= kMaxHashBytes;
}

}  // namespace

QString AbstractManager::shownFileName() const
{
    // Below a sandbox root the file is shown by the name the installation knows it by.
    const QString name = m_usersFile.fileName();
    const QString root = FixedPaths::root();
    if (!root.isEmpty() && name.startsWith(root + QLatin1Char('/')))
        return name.mid(root.size());
    return name;
}

void AbstractManager::showFileBox(const QString& text) const
{
    if (!m_fileFailureReport)
        MessageBox::critical(m_dialogParent, kBoxTitle, text);
    // Also when the report came while the box waited: the box was ended unanswered (the program
    // ends by a signal), and what it said is kept where the report keeps it.
    if (m_fileFailureReport)
        m_fileFailureReport(text);
}

void AbstractManager::setFileFailureReport(std::function<void(const QString&)> report)
{
    m_fileFailureReport = std::move(report);
}

void AbstractManager::readUsers()
{
    m_lastReadClean = false;
    m_lastReadFailed = false;
    // Only a regular file is read: the open of a named pipe would wait for a writer that never
    // comes, a device may never end. A huge file is read no further than its records can reach.
    const FileRead file = readWholeFile(m_usersFile.fileName(), kMaxFileBytes);
    const QString fileError = QStringLiteral("Ошибка чтения файла ") + quoted(shownFileName());
    // What stands there but cannot be read is in the log before the box waits for the operator,
    // and is left as it is (writeUsers()).
    const auto notRead = [this](const QString& why) {
        emit message(QStringLiteral("[W]") + why + QStringLiteral(": пользователи из него не прочитаны"), true);
    };
    if (file.result == FileRead::NotRegular) {
        // Something is there, but no users file: a folder, a named pipe, a device.
        notRead(notRegularText(shownFileName()));
        showFileBox(fileError);
        return;
    }
    if (file.result == FileRead::Missing) {
        // A missing file loses nothing.
        m_lastReadClean = true;
        showFileBox(notFoundText(shownFileName()));
        return;
    }
    if (file.result != FileRead::Read) {
        m_lastReadFailed = true;
        notRead(unreadableText(shownFileName()));
        showFileBox(notFoundText(shownFileName()));
        return;
    }
    const QByteArray& bytes = file.bytes;
    int at = 0;
    // The next `size` bytes of the file, or what is left of it where it ends before.
    const auto take = [&bytes, &at](int size) {
        const QByteArray part = bytes.mid(at, size);
        at += part.size();
        return part;
    };

    const QByteArray header = take(kHeaderBytes);
    if (header.size() < kHeaderBytes || u16At(header, 0) != kMagic
        || u16At(header, 2) > kMaxFileUsers) {
        showFileBox(fileError);
        return;
    }

    const int count = u16At(header, 2);
    bool clean = true;
    for (int i = 0; i < count; ++i) {
        const QByteArray record = take(kRecordHeaderBytes);
        if (record.size() < kRecordHeaderBytes) {
            clean = false;
            break;
        }
        const qint16 loginLength = i16At(record, 0);
        const qint16 nameLength = i16At(record, 2);
        const quint16 hashLength = u16At(record, 4);
        const qint16 groupId = i16At(record, 6);
        if (loginLength < kMinLoginBytes || loginLength > kMaxLoginBytes
            || nameLength < kMinNameBytes || nameLength > kMaxNameBytes
            || hashLength < kMinHashBytes || hashLength > kMaxHashBytes) {
            showFileBox(fileError);
            clean = false;
            break;
        }
        qDebug("Login %d,Name %d", int(loginLength), int(nameLength));
        const QByteArray login = take(loginLength);
        const QByteArray name = take(nameLength);
        const QByteArray hash = take(hashLength);
        if (login.size() < loginLength || name.size() < nameLength || hash.size() < hashLength) {
            showFileBox(fileError);
            clean = false;
            break;
        }
        AbstractUserGroup* group = findUserGroup(groupId);
        const QString loginText = decodeText(login);
        const QString nameText = decodeText(name);
        // A login or name that, decoded, could not be stored back (a zero byte early in it, or
        // bytes that are no UTF-8 and grow when stored again) would be dropped by the writer: the
        // record is refused like a duplicate, so the file is kept aside before it is replaced.
        if (findUser(loginText) || !group || !fitsFile(loginText.toUtf8(), nameText.toUtf8(), hash)) {
            showFileBox(QStringLiteral("Ошибка чтения пользователя ") + quoted(loginText));
            clean = false;
            continue;
        }
        qDebug("New user %s", qUtf8Printable(nameText));
        new AbstractUser(this, loginText, nameText, hash, group);
    }
    qDebug("User count %d", int(m_users.size()));
    m_lastReadClean = clean;
}

bool AbstractManager::keepBackup()
{
    const QString path = m_usersFile.fileName();
    if (!QFileInfo::exists(path))
        return true;
    // A copy of its own for every file that was not read whole: an earlier copy may hold users
    // this one does not.
    const QString backupPath = freeCopyName(path + QStringLiteral(".bak"));
    if (backupPath.isEmpty()) {
        showFileBox(noRoomForACopyText(shownFileName()));
        return false;
    }
    // With the file's mode: it holds the password hashes.
    if (copyWholeFile(path, backupPath))
        return true;
    showFileBox(notFoundText(shownFileName() + backupPath.mid(path.size())));
    return false;
}

void AbstractManager::writeUsers()
{
    // Under the file's name stands something that is no file (a folder, a named pipe, a device),
    // or a file that could not be read: nothing is put in its place.
    const QFileInfo standing(m_usersFile.fileName());
    if (standing.exists() && !standing.isFile()) {
        showFileBox(notRegularText(shownFileName()) + QStringLiteral(": пользователи не записаны"));
        return;
    }
    if (m_lastReadFailed) {
        showFileBox(unreadableText(shownFileName())
                    + QStringLiteral(" при запуске: пользователи не записаны, файл оставлен как был"));
        return;
    }
    // A file that was not read completely is kept as it was before it is replaced, so that no
    // user who could not be read is lost. Without a backup the old file stays untouched.
    if (!m_lastReadClean && !keepBackup())
        return;

    QByteArray records;
    int written = 0;
    for (const AbstractUser* user : qAsConst(m_users)) {
        if (written == kMaxFileUsers) {
            qWarning("Users file holds at most %d users; the rest are not written", kMaxFileUsers);
            break;
        }
        if (!storesUser(user))
            continue;
        const QByteArray login = user->login().toUtf8();
        const QByteArray name = user->name().toUtf8();
        const QByteArray hash = user->hash();
        if (!user->group() || !fitsFile(login, name, hash)) {
            qWarning("User %s cannot be stored in the users file", login.constData());
            continue;
        }
        appendU16(records, login.size());
        appendU16(records, name.size());
        appendU16(records, hash.size());
        appendU16(records, user->group()->id());
        records += login;
        records += name;
        records += hash;
        ++written;
    }
    QByteArray bytes;
    appendU16(bytes, kMagic);
    appendU16(bytes, written);
    bytes += records;

    // The installation's folder may not be there yet (the settings beside it make theirs).
    makeFolderOf(m_usersFile.fileName());
    if (!writeWholeFile(m_usersFile.fileName(), bytes)) {
        showFileBox(notFoundText(shownFileName()));
        return;
    }
    // What is on disk now is exactly what is held.
    m_lastReadClean = true;
}

bool AbstractManager::storesUser(const AbstractUser*) const
{
    return true;
}

AbstractUser* AbstractManager::addUser(const QString& login, const QString& name, const QByteArray& hash,
                                       AbstractUserGroup* group)
{
    auto* user = new AbstractUser(this, login, name, hash, group);
    writeUsers();
    return user;
}

}  // namespace Autorization
