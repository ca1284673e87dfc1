#include "settingsfile.h"

#include <QDataStream>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTextStream>
#include <QVector>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

#include "fixedpaths.h"
#include "wholefile.h"

namespace SettingsFile {

namespace {

// QSettings deserialises a value written as "@Variant(<QDataStream bytes>)" into whatever type the
// bytes name, trusting every element count in them (a pen's dash pattern of 2^32 entries asks for
// a 2^64-byte allocation). The console only stores numbers, bools and strings; of those only the
// numbers without a text form (float) are written as "@Variant(".
const QByteArray kVariant("@Variant(");

// The leading type word of each scalar the console may find in a "@Variant(", as QSettings writes
// it (the stream version of its INI values).
const QVector<QByteArray>& scalarTypeWords()
{
    static const QVector<QByteArray> words = [] {
        QVector<QByteArray> out;
        for (const QMetaType::Type type :
             {QMetaType::Bool, QMetaType::Int, QMetaType::UInt, QMetaType::LongLong, QMetaType::ULongLong,
              QMetaType::Double, QMetaType::Float, QMetaType::Short, QMetaType::UShort, QMetaType::Long,
              QMetaType::ULong, QMetaType::Char, QMetaType::SChar, QMetaType::UChar}) {
            QByteArray bytes;
            QDataStream stream(&bytes, QIODevice::WriteOnly);
            stream.setVersion(QDataStream::Qt_4_0);
            stream << QVariant(int(type), nullptr);
            out << bytes.left(4);
        }
        return out;
    }();
    return words;
}

int digitValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return 99;
}

// The file with the INI escapes undone the way QSettings' reader undoes them in a value: quotes
// dropped, \a \b \f \n \r \t \v \" \? \' \\, \x<hex digits>, \<octal digits>, a backslash before a
// line end joins the lines, any other escaped character is dropped; the rest is UTF-8. The whole
// file is taken as one value, so that a "@Variant(" QSettings sees in any value is found here too.
QString unescaped(const QByteArray& bytes)
{
    QTextCodec* utf8 = QTextCodec::codecForName("UTF-8");
    QString out;
    out.reserve(bytes.size());
    const int size = bytes.size();
    int i = 0;
    while (i < size) {
        const char ch = bytes.at(i);
        if (ch == '"') {
            ++i;
            continue;
        }
        if (ch != '\\') {
            int j = i + 1;
            while (j < size && bytes.at(j) != '\\' && bytes.at(j) != '"')
                ++j;
            out += utf8->toUnicode(bytes.constData() + i, j - i);
            i = j;
            continue;
        }
        if (++i >= size)
            break;
        const char code = bytes.at(i++);
        static const char simple[] = "a\ab\bf\fn\nr\rt\tv\v\"\"?\?''\\\\";
        const char* found = nullptr;
        for (const char* p = simple; *p; p += 2)
            if (*p == code)
                found = p;
        if (found) {
            out += QLatin1Char(found[1]);
        } else if (code == 'x' || (code >= '0' && code <= '7')) {
            const int base = code == 'x' ? 16 : 8;
            quint32 value = code == 'x' ? 0 : quint32(code - '0');
            int digits = 0;
            for (; i < size; ++i, ++digits) {
                const int digit = digitValue(bytes.at(i));
                if (digit >= base)
                    break;
                value = value * quint32(base) + quint32(digit);
            }
            if (code != 'x' || digits > 0)
                out += QChar(ushort(value));
        } else if (code == '\n' || code == '\r') {
            if (i < size && (bytes.at(i) == '\n' || bytes.at(i) == '\r') && bytes.at(i) != code)
                ++i;
        }
    }
    return out;
}

// ---- lines for the operator ----------------------------------------------------------------------

struct Reporter {
    std::function<void(const QString&)> report;
    QStringList waiting;
};

Reporter& reporter()
{
    static Reporter r;
    return r;
}

void tell(const QString& line)
{
    Reporter& r = reporter();
    if (r.report)
        r.report(line);
    else if (!r.waiting.contains(line))
        r.waiting << line;
}

// The file as the installation names it.
QString shown(const QString& path)
{
    return path == FixedPaths::settingsFile() ? QString::fromLatin1(FixedPaths::kSettingsFile) : path;
}

// A failed write is told once; a write that succeeds again ends that.
void wrote(bool whole, const QString& path)
{
    static bool failing = false;
    if (!whole && !failing)
        tell(QStringLiteral("[W]Настройки не сохранены: не удалось записать файл %1").arg(shown(path)));
    failing = !whole;
}

// ---- writing through a copy ---------------------------------------------------------------------
//
// QSettings replaces its file by a new one even when the disk did not take all of it (its last
// buffered bytes are lost without a word), so it never writes the settings file itself. The
// objects open on a copy "<file>.work", made when the first of them opens and removed when the
// last one goes: a second name of the file (a hard link) where the file system gives one, else a
// whole copy of its bytes. What an object writes replaces the copy only; it is read back under a
// name QSettings has not seen (so it reads the disk, not what it remembers), and only when it
// reads back as written is it renamed over the settings file.
//
// A settings file reached through a symbolic link is the file the link leads to: the copies lie
// beside it, the new file is renamed over it, and the link stays as it is.

// Settings objects open on the copy of each settings file.
QHash<QString, int>& openOnCopy()
{
    static QHash<QString, int> counts;
    return counts;
}

QString copyOf(const QString& path) { return path + QStringLiteral(".work"); }

struct FileId {
    bool found = false;
    dev_t device = 0;
    ino_t inode = 0;
};

FileId fileId(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {true, st.st_dev, st.st_ino};
}

bool sameFile(const QString& a, const QString& b)
{
    const FileId one = fileId(a);
    const FileId other = fileId(b);
    return one.found && other.found && one.device == other.device && one.inode == other.inode;
}

// The whole file; `read` false when it could not be read to its end.
QByteArray bytesOf(const QString& path, bool* read)
{
    QFile file(path);
    *read = false;
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray bytes = file.readAll();
    *read = file.error() == QFileDevice::NoError;
    return bytes;
}

// `to` names what `from` holds: a hard link to it, else, where the file system has none, a whole
// copy of its bytes; `durable`: one that is to take the file's place, on the disk before it is
// said to be whole (a copy for the time of a run need not wait for the disk).
bool secondName(const QString& from, const QString& to, bool durable)
{
    QFile::remove(to);
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    bool read = false;
    const QByteArray bytes = bytesOf(from, &read);
    if (!read)
        return false;
    // A new name either way: in place it is written once, and checked, but not synced.
    if (writeWholeFile(to, bytes, durable ? Replace::Beside : Replace::InPlace))
        return true;
    QFile::remove(to);
    return false;
}

// The copy is the settings file again (at the first open; after a write that failed). False when
// no copy could be made of an existing file: there is none then.
bool resetCopy(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        QFile::remove(copyOf(path));
        return true;
    }
    if (secondName(path, copyOf(path), false))
        return true;
    QFile::remove(copyOf(path));
    return false;
}

// The copy holds what the settings file does not: written since it was made, and not put in
// place.
bool unpublished(const QString& copy, const QString& path)
{
    if (!QFileInfo::exists(copy) || sameFile(copy, path))
        return false;
    bool copyRead = false;
    bool fileRead = false;
    const QByteArray copied = bytesOf(copy, &copyRead);
    return !copyRead || copied != bytesOf(path, &fileRead) || !fileRead;
}

// True when the file under `name` reads back as `written` holds it.
bool readsBack(const QSettings& written, const QString& name)
{
    QSettings read(name, QSettings::IniFormat);
    read.setIniCodec("UTF-8");
    const QStringList keys = written.allKeys();
    if (read.status() == QSettings::AccessError || read.allKeys() != keys)
        return false;
    for (const QString& key : keys) {
        if (read.value(key).toString() != written.value(key).toString())
            return false;
    }
    return true;
}

// A name QSettings has not seen for a file that is to be read back.
QString checkName(const QString& path)
{
    static int checks = 0;
    return path + QStringLiteral(".check%1").arg(++checks);
}

// True when what `written` wrote to its copy reads back as it holds it.
bool copyReadsBack(const QSettings& written, const QString& path)
{
    const QString check = checkName(path);
    const bool holds = secondName(written.fileName(), check, false) && readsBack(written, check);
    QFile::remove(check);
    return holds;
}

// Puts what `written` wrote to its copy in the place of the settings file `path` when it reads
// back whole.
bool publish(const QSettings& written, const QString& path)
{
    const QString check = checkName(path);
    if (secondName(written.fileName(), check, true) && readsBack(written, check) &&
        ::rename(QFile::encodeName(check).constData(), QFile::encodeName(path).constData()) == 0)
        return true;
    QFile::remove(check);
    return false;
}

class KeptSettings final : public QSettings
{
public:
    // `path`: the settings file (where its links lead); `name`: the file as the operator knows
    // it.
    KeptSettings(const QString& path, const QString& name)
        : QSettings(copyOf(path), QSettings::IniFormat), m_path(path), m_name(name)
    {
        setIniCodec("UTF-8");
    }
    ~KeptSettings() override;

    // Every value of the settings becomes one this object writes: those it holds, and those of
    // the file it lacks (with its copy gone it may have forgotten what it read). What it writes is
    // then the whole of the settings, whatever the copy holds by then.
    void holdEverything()
    {
        QSettings file(m_path, QSettings::IniFormat);
        file.setIniCodec("UTF-8");
        for (const QString& key : file.allKeys()) {
            if (!contains(key))
                setValue(key, file.value(key));
        }
        for (const QString& key : allKeys())
            setValue(key, value(key));
    }

protected:
    // QSettings writes what changed on its own once the event loop runs; here only the end
    // writes, where it is checked before it is put in place.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            return true;
        return QSettings::event(event);
    }

private:
    QString m_path;
    QString m_name;
};

KeptSettings::~KeptSettings()
{
    const QString copy = fileName();
    // No copy of an existing file (none could be made again after a failed write): the write
    // must not start from an empty file. What fails to write then is told only where it held
    // anything the file does not.
    bool nothingNew = false;
    if (!QFileInfo::exists(copy) && QFileInfo::exists(m_path)) {
        nothingNew = readsBack(*this, m_path);
        holdEverything();
    }
    // The status stays at the first error: after one from before (reading, another screen's
    // write) only the copy tells how this write went.
    const bool wellBefore = status() == QSettings::NoError;
    sync();
    const bool syncFailed = status() != QSettings::NoError && (wellBefore || !copyReadsBack(*this, m_path));
    if (unpublished(copy, m_path)) {
        const bool whole = !syncFailed && publish(*this, m_path);
        if (!whole)
            resetCopy(m_path);
        if (whole || !nothingNew)
            wrote(whole, m_name);
    } else if (syncFailed && !nothingNew) {
        wrote(false, m_name);
    }
    if (--openOnCopy()[m_path] == 0) {
        openOnCopy().remove(m_path);
        QFile::remove(copy);
    }
}

// Settings of the file `path` (`name` to the operator).
std::unique_ptr<QSettings> openKept(const QString& path, const QString& name)
{
    int& count = openOnCopy()[path];
    // A copy left by a run that ended without removing it is not the file.
    const bool copied = (count > 0 && QFileInfo::exists(copyOf(path))) || resetCopy(path);
    ++count;
    auto settings = std::make_unique<KeptSettings>(path, name);
    // Not even a copy could be made (a full disk without hard links): the values come from the
    // file itself, which is only read.
    if (!copied)
        settings->holdEverything();
    return settings;
}

// Settings names whose file this run does not write (one that could not be read, or a damaged
// one that could not be moved aside), each with its scratch file: their screens read defaults
// from it and keep what they change there, so that nothing read from defaults ever replaces the
// file.
QHash<QString, QString>& keptInScratch()
{
    static QHash<QString, QString> scratches;
    return scratches;
}

std::unique_ptr<QSettings> openScratch(const QString& name, const QString& why)
{
    // In a folder of this run's own, which no other user reaches, removed at its end.
    static QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("poKAVRO-settings-XXXXXX")));
    QHash<QString, QString>& scratches = keptInScratch();
    if (!scratches.contains(name)) {
        scratches.insert(name, folder.filePath(QStringLiteral("settings-%1.ini").arg(scratches.size() + 1)));
        QTextStream(stderr) << QStringLiteral("poKAVRO: the settings file %1 %2; defaults are used\n").arg(name, why);
    }
    // Without even that, each screen keeps what it changes to itself.
    if (!folder.isValid())
        return std::make_unique<QSettings>(QString(), QSettings::IniFormat);
    const QString scratch = scratches.value(name);
    return openKept(scratch, scratch);
}

// True when `path` is there and is no regular file the console can read to its end (a folder, a
// device, a file without read permission, a read error).
bool unreadable(const QString& path, QByteArray* bytes)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    if (!info.isFile())
        return true;
    bool read = false;
    *bytes = bytesOf(path, &read);
    return !read;
}

}  // namespace

bool isSafe(const QByteArray& fileBytes)
{
    // Fast path: a file with no '@' and no backslash cannot spell the marker.
    if (!fileBytes.contains('@') && !fileBytes.contains('\\'))
        return true;
    const QString text = unescaped(fileBytes);
    const QString marker = QString::fromLatin1(kVariant);
    for (int at = text.indexOf(marker); at >= 0; at = text.indexOf(marker, at + 1)) {
        // "@@" starts a text that begins with '@'.
        if (at > 0 && text.at(at - 1) == QLatin1Char('@'))
            continue;
        // QSettings reads the payload as Latin-1: a type word shorter than four bytes reads as
        // nothing, any other must name one of the scalars. (The word is taken across line ends,
        // as a quoted value runs on over them.)
        const QByteArray word = text.mid(at + marker.size(), 4).toLatin1();
        if (word.size() == 4 && !scalarTypeWords().contains(word))
            return false;
    }
    return true;
}

std::unique_ptr<QSettings> open()
{
    const QString name = FixedPaths::settingsFile();
    if (keptInScratch().contains(name))
        return openScratch(name, QString());
    int error = 0;
    QString path = linkedFile(name, &error);
    if (path.isEmpty() && error == ENOENT)
        path = name;
    QByteArray bytes;
    if (path.isEmpty() || unreadable(path, &bytes)) {
        tell(QStringLiteral("[W]Файл настроек %1 не удалось прочитать: используются настройки по умолчанию, изменения "
                            "не сохранятся")
                 .arg(shown(name)));
        return openScratch(name, QStringLiteral("cannot be read"));
    }
    if (!isSafe(bytes)) {
        // A copy of its own every time: an earlier one is never overwritten.
        const QString aside = freeCopyName(path + QStringLiteral(".bad"));
        if (aside.isEmpty() || !QFile::rename(path, aside)) {
            tell(QStringLiteral("[W]Файл настроек %1 повреждён, и его не удалось отложить: используются настройки "
                                "по умолчанию, изменения не сохранятся")
                     .arg(shown(name)));
            return openScratch(name, QStringLiteral("is damaged and cannot be moved aside"));
        }
        QTextStream(stderr) << QStringLiteral("poKAVRO: the settings file %1 is damaged; kept as %2, defaults are used\n")
                                   .arg(path, aside);
        tell(QStringLiteral("[W]Файл настроек %1 повреждён: он сохранён как %2, используются настройки по умолчанию")
                 .arg(shown(name), QFileInfo(aside).fileName()));
    }
    return openKept(path, name);
}

void setReporter(std::function<void(const QString&)> report)
{
    Reporter& r = reporter();
    r.report = std::move(report);
    if (r.report) {
        for (const QString& line : std::exchange(r.waiting, {}))
            r.report(line);
    }
}

int wholeNumber(const QSettings& settings, const QString& key, int byDefault)
{
    const double any = std::numeric_limits<double>::infinity();
    const double rounded = std::round(number(settings, key, byDefault, -any, any));
    if (rounded < double(std::numeric_limits<int>::min()) || rounded > double(std::numeric_limits<int>::max()))
        return byDefault;
    return int(rounded);
}

double number(const QSettings& settings, const QString& key, double byDefault, double min, double max)
{
    bool isNumber = false;
    const double value = settings.value(key).toDouble(&isNumber);
    return isNumber && std::isfinite(value) && value >= min && value <= max ? value : byDefault;
}

}  // namespace SettingsFile
