#include "settingsfile.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QSettings>
#include <QSize>
#include <QTextCodec>
#include <QTextStream>
#include <QVector>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#include <sys/mman.h>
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

// ---- the INI text -------------------------------------------------------------------------------

// `key` as an INI key or section name: letters, digits, '_', '-' and '.' stand as they are, '/'
// becomes '\\', any other character "%XX" (up to 0xFF) or "%UXXXX".
void appendKey(QByteArray& out, const QString& key)
{
    static const char hex[] = "0123456789ABCDEF";
    for (const QChar c : key) {
        const ushort ch = c.unicode();
        if (ch == '/') {
            out += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_'
                   || ch == '-' || ch == '.') {
            out += char(ch);
        } else if (ch <= 0xFF) {
            out += '%';
            out += hex[ch / 16];
            out += hex[ch % 16];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += hex[(ch >> shift) & 0xF];
        }
    }
}

// The text of one value, before the escapes of the INI file.
QString valueText(const QVariant& value)
{
    switch (value.userType()) {
    case QMetaType::UnknownType:
        return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return QStringLiteral("@ByteArray(") + QLatin1String(bytes.constData(), bytes.size()) + QLatin1Char(')');
    }
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::Double:
    case QMetaType::QKeySequence: {
        const QString text = value.toString();
        if (text.contains(QChar::Null))
            return QStringLiteral("@String(") + text + QLatin1Char(')');
        return text.startsWith(QLatin1Char('@')) ? QLatin1Char('@') + text : text;
    }
    case QMetaType::QRect: {
        const QRect r = value.toRect();
        return QStringLiteral("@Rect(%1 %2 %3 %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    case QMetaType::QSize: {
        const QSize size = value.toSize();
        return QStringLiteral("@Size(%1 %2)").arg(size.width()).arg(size.height());
    }
    case QMetaType::QPoint: {
        const QPoint point = value.toPoint();
        return QStringLiteral("@Point(%1 %2)").arg(point.x()).arg(point.y());
    }
    default: {
        const bool dateTime = value.userType() == QMetaType::QDateTime;
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
        stream << value;
        return QLatin1String(dateTime ? "@DateTime(" : "@Variant(") + QLatin1String(bytes.constData(), bytes.size())
            + QLatin1Char(')');
    }
    }
}

// `text` escaped for the INI file, in UTF-8 but for the bytes of a "@ByteArray(" or "@Variant(";
// quoted where it holds ';', ',' or '=', or begins or ends with a blank.
void appendText(QByteArray& out, const QString& text)
{
    static QTextCodec* const utf8 = QTextCodec::codecForName("UTF-8");
    const bool encoded = !text.startsWith(QLatin1String("@ByteArray(")) && !text.startsWith(QLatin1String("@Variant("));
    const int start = out.size();
    bool quoted = false;
    // After a numeric escape a hexadecimal digit would be read as part of it.
    bool escapeDigit = false;
    static const char simple[] = "\aa\bb\ff\nn\rr\tt\vv\"\"\\\\";
    for (int i = 0; i < text.size(); ++i) {
        const ushort ch = text.at(i).unicode();
        quoted = quoted || ch == ';' || ch == ',' || ch == '=';
        if (escapeDigit && ((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F'))) {
            out += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeDigit = false;
        const char* escape = nullptr;
        for (const char* p = simple; *p; p += 2)
            if (ch == uchar(*p))
                escape = p;
        if (ch == 0) {
            out += "\\0";
            escapeDigit = true;
        } else if (escape) {
            out += '\\';
            out += escape[1];
        } else if (ch <= 0x1F || (ch >= 0x7F && !encoded)) {
            out += "\\x" + QByteArray::number(ch, 16);
            escapeDigit = true;
        } else if (encoded && ch >= 0x80) {
            // One character at a time, as QSettings does (half a surrogate pair is lost so).
            out += utf8->fromUnicode(text.constData() + i, 1);
        } else {
            out += char(ch);
        }
    }
    if (quoted || (out.size() > start && (out.at(start) == ' ' || out.at(out.size() - 1) == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

// A value as the INI file holds it: a list of texts (or of other than one value) as its items
// joined by ", ".
QByteArray iniValue(const QVariant& value)
{
    QByteArray out;
    const int type = value.userType();
    if (type != QMetaType::QStringList && (type != QMetaType::QVariantList || value.toList().size() == 1)) {
        appendText(out, valueText(value));
        return out;
    }
    const QVariantList items = value.toList();
    if (items.isEmpty())
        out += "@Invalid()";
    for (int i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ", ";
        appendText(out, valueText(items.at(i)));
    }
    return out;
}

// The INI file that QSettings writes for `values` in a file of its own: a section per group in
// the order of their names, "[General]" for the keys without one, keys in the order of their
// names.
QByteArray iniText(const Values& values)
{
    QMap<QString, QMap<QString, QVariant>> sections;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const int slash = it.key().indexOf(QLatin1Char('/'));
        sections[slash < 0 ? QString() : it.key().left(slash)].insert(it.key().mid(slash + 1), *it);
    }
    QByteArray out;
    for (auto section = sections.cbegin(); section != sections.cend(); ++section) {
        if (section != sections.cbegin())
            out += '\n';
        QByteArray name;
        appendKey(name, section.key());
        if (name.isEmpty())
            out += "[General]\n";
        else if (name.compare("general", Qt::CaseInsensitive) == 0)
            out += "[%General]\n";
        else
            out += '[' + name + "]\n";
        for (auto it = section->cbegin(); it != section->cend(); ++it) {
            appendKey(out, it.key());
            out += '=' + iniValue(*it) + '\n';
        }
    }
    return out;
}

// ---- values as the file holds them --------------------------------------------------------------

// A key as QSettings takes it: no empty groups, no slash at either end.
QString normalized(const QString& key)
{
    return key.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

// A key QSettings takes to read or write a value (one it reads from a damaged line may not be).
bool addressable(const QString& key) { return !key.isEmpty() && normalized(key) == key; }

// Two values QSettings writes alike. (A float of the same bits, a text, a whole number or a bool of
// the same value is written alike: no need to write them to know.)
bool sameValue(const QVariant& a, const QVariant& b)
{
    const int type = a.userType();
    if (type == b.userType()) {
        if (type == QMetaType::Float) {
            const float x = a.toFloat();
            const float y = b.toFloat();
            if (std::memcmp(&x, &y, sizeof x) == 0)
                return true;
        } else if ((type == QMetaType::QString || type == QMetaType::Int || type == QMetaType::LongLong
                    || type == QMetaType::Bool)
                   && a == b) {
            return true;
        }
    }
    return iniValue(a) == iniValue(b);
}

// True when a screen handed `was` that sets `now` changed nothing: the same value, or the value
// stored read in the type the screen sets (a coordinate stored as the text "12.25" and set as the
// float it reads as, a width stored as text and set as an int).
bool unchanged(const QVariant& was, const QVariant& now)
{
    if (sameValue(was, now))
        return true;
    QVariant read = was;
    return now.isValid() && read.convert(now.userType()) && sameValue(read, now);
}

bool sameValues(const Values& a, const Values& b)
{
    if (a.keys() != b.keys())
        return false;
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        if (!sameValue(it.value(), b.value(it.key())))
            return false;
    }
    return true;
}

// What turns one set of values into another.
struct Changes {
    Values set;
    QSet<QString> removed;

    bool isEmpty() const { return set.isEmpty() && removed.isEmpty(); }

    static Changes between(const Values& from, const Values& to)
    {
        Changes changes;
        for (auto it = to.cbegin(); it != to.cend(); ++it) {
            const auto was = from.constFind(it.key());
            if (was == from.cend() || !unchanged(*was, *it))
                changes.set.insert(it.key(), *it);
        }
        for (auto it = from.cbegin(); it != from.cend(); ++it) {
            if (!to.contains(it.key()))
                changes.removed.insert(it.key());
        }
        return changes;
    }

    // `later` made after these.
    void add(const Changes& later)
    {
        for (auto it = later.set.cbegin(); it != later.set.cend(); ++it) {
            set.insert(it.key(), *it);
            removed.remove(it.key());
        }
        for (const QString& key : later.removed) {
            set.remove(key);
            removed.insert(key);
        }
    }

    Values appliedTo(Values values) const
    {
        for (const QString& key : removed)
            values.remove(key);
        for (auto it = set.cbegin(); it != set.cend(); ++it)
            values.insert(it.key(), *it);
        return values;
    }
};

// ---- the file -----------------------------------------------------------------------------------

// What tells one state of a file from another.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 modified = 0;  // nanoseconds
    qint64 changed = 0;

    explicit Identity(const struct stat& st = {})
        : device(st.st_dev), inode(st.st_ino), size(st.st_size),
          modified(qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec),
          changed(qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec)
    {
    }
    bool operator==(const Identity& o) const
    {
        return device == o.device && inode == o.inode && size == o.size && modified == o.modified && changed == o.changed;
    }
};

// What QSettings reads from `iniFile`; nothing where it could not read it. A file with a line it
// cannot parse is read as far as it can: with `partial` it gives those values and says so, without
// it nothing.
std::optional<Values> valuesOf(const QString& iniFile, bool* partial = nullptr)
{
    QSettings file(iniFile, QSettings::IniFormat);
    file.setIniCodec("UTF-8");
    Values values;
    for (const QString& key : file.allKeys())
        values.insert(key, addressable(key) ? file.value(key) : QVariant());
    if (partial)
        *partial = file.status() == QSettings::FormatError;
    if (file.status() != QSettings::NoError && !(partial && *partial))
        return std::nullopt;
    return values;
}

// The values that QSettings reads from the INI file `bytes`; nothing where they could not be read.
// QSettings reads a file only by its name, and takes one it read before as unchanged while its size
// and time of change are: the bytes are handed to it in a file in memory of their own, under a
// time of change no reading before had. (So it reads exactly the bytes looked at, and nothing
// reaches a disk.)
std::optional<Values> parsed(const QByteArray& bytes, bool* partial = nullptr)
{
    static qint64 readings = 0;
    const int fd = ::memfd_create("settings.ini", MFD_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    const timespec times[2] = {{0, UTIME_OMIT}, {++readings, 0}};
    const QString name = QStringLiteral("/proc/self/fd/%1").arg(fd);
    std::optional<Values> values;
    QFile memory;
    struct stat written;
    struct stat named;
    // (Where no /proc leads to it, QSettings would read a file it cannot find as empty.)
    if (memory.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle) && memory.write(bytes) == bytes.size()
        && memory.flush() && ::futimens(fd, times) == 0 && ::fstat(fd, &written) == 0
        && ::stat(QFile::encodeName(name).constData(), &named) == 0 && named.st_dev == written.st_dev
        && named.st_ino == written.st_ino)
        values = valuesOf(name, partial);
    memory.close();
    ::close(fd);
    return values;
}

}  // namespace

// A settings file as this run keeps it.
struct Kept {
    QString name;          // as the installation reaches it (FixedPaths), links not followed
    bool unread = false;   // the last look at the file could not read it: nothing is written
    bool present = false;  // a file was there when `stored` was read
    bool partial = false;  // it holds lines QSettings cannot parse: `stored` is what it could
    Identity read;         // the file then
    // What the file holds; while it cannot be read, what it held when it was last read (nothing,
    // where it never was), with what the run changed since.
    Values stored;
    // What screens changed and the file does not hold yet, while any is open or a Gathered lives.
    Changes pending;
    int screens = 0;       // open on it
    int gathering = 0;     // Gathered objects alive: changes wait for the last of them
    QSet<QString> told;    // what the operator was told about the file since it was last read

    Values held() const { return pending.appliedTo(stored); }
};

namespace {

// The settings files this run keeps, by name.
QHash<QString, std::shared_ptr<Kept>>& keptFiles()
{
    static QHash<QString, std::shared_ptr<Kept>> files;
    return files;
}

// Until the file reads again the run goes on with what it last read of it (defaults, where it read
// nothing) and keeps what it changes to itself: nothing it has not read ever replaces the file.
// Each kind of fault is told once, until the file reads again.
void notRead(Kept& kept, const QString& fault, const QString& told)
{
    kept.unread = true;
    if (kept.told.contains(told))
        return;
    kept.told.insert(told);
    const bool justRead = kept.partial;
    QTextStream(stderr) << QStringLiteral("poKAVRO: the settings file %1 %2; %3 are used\n")
                               .arg(kept.name, fault,
                                    justRead        ? QStringLiteral("the values it could read")
                                    : kept.present ? QStringLiteral("the values read before")
                                                   : QStringLiteral("defaults"));
    tell(QStringLiteral("[W]Файл настроек %1 %2: используются %3, изменения не сохранятся")
             .arg(shown(kept.name), told,
                  justRead        ? QStringLiteral("настройки, прочитанные из него")
                  : kept.present ? QStringLiteral("настройки, прочитанные ранее")
                                 : QStringLiteral("настройки по умолчанию")));
}

void cannotBeRead(Kept& kept)
{
    kept.partial = false;
    notRead(kept, QStringLiteral("cannot be read"), QStringLiteral("не удалось прочитать"));
}

void noFile(Kept& kept)
{
    kept.unread = false;
    kept.partial = false;
    kept.told.clear();
    kept.present = false;
    kept.stored.clear();
}

// A damaged file is moved aside, in a copy of its own every time: an earlier one is never
// overwritten. (A rename keeps the file's mode and owner.) False when it could not be.
bool setAside(Kept& kept, const QString& path)
{
    const QString aside = freeCopyName(path + QStringLiteral(".bad"));
    if (aside.isEmpty()
        || ::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0) {
        notRead(kept, QStringLiteral("is damaged and cannot be moved aside"),
                QStringLiteral("повреждён, и его не удалось отложить"));
        return false;
    }
    QTextStream(stderr) << QStringLiteral("poKAVRO: the settings file %1 is damaged; kept as %2, defaults are used\n")
                               .arg(path, aside);
    tell(QStringLiteral("[W]Файл настроек %1 повреждён: он сохранён как %2, используются настройки по умолчанию")
             .arg(shown(kept.name), QFileInfo(aside).fileName()));
    return true;
}

// `stored` becomes what the file holds now, where it changed since it was read, or could not be
// read the last time. A file that cannot be reached or read, or a damaged one that cannot be moved
// aside, is not read (notRead()). Only a file that does not exist (nor the folder it would be in)
// is no file.
void readAgain(Kept& kept)
{
    int error = 0;
    const QString path = linkedFile(kept.name, &error);
    struct stat st;
    if (!path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) != 0)
        error = errno;
    if (error == ENOENT)
        return noFile(kept);
    if (error != 0 || !S_ISREG(st.st_mode))
        return cannotBeRead(kept);
    const Identity now(st);
    if ((!kept.unread || kept.partial) && kept.present && kept.read == now)
        return;
    const FileRead file = readWholeFile(path);
    if (file.result == FileRead::Missing)
        return noFile(kept);
    if (file.result != FileRead::Read)
        return cannotBeRead(kept);
    if (!isSafe(file.bytes)) {
        if (setAside(kept, path))
            noFile(kept);
        return;
    }
    bool partial = false;
    std::optional<Values> values = parsed(file.bytes, &partial);
    if (!values)
        return cannotBeRead(kept);
    kept.stored = std::move(*values);
    kept.read = now;
    kept.present = true;
    kept.partial = partial;
    // A file with lines QSettings cannot parse would lose them at a write: it is read, never
    // written.
    if (partial)
        return notRead(kept, QStringLiteral("holds lines that cannot be parsed"),
                       QStringLiteral("содержит строки, которые не удалось разобрать"));
    kept.unread = false;
    kept.told.clear();
}

// Puts `values` in the place of the settings file: whole, or not at all.
bool publish(Kept& kept, Values values)
{
    for (auto it = values.begin(); it != values.end();)
        it = addressable(it.key()) ? it + 1 : values.erase(it);
    const QByteArray bytes = iniText(values);
    // What QSettings reads back is what the file holds from now on: bytes that read otherwise are
    // not written.
    const std::optional<Values> written = parsed(bytes);
    if (!written || !sameValues(*written, values))
        return false;
    // The installation's folder may not be there yet.
    makeFolderOf(kept.name);
    if (!writeWholeFile(kept.name, bytes))
        return false;
    struct stat st;
    kept.present = ::stat(QFile::encodeName(kept.name).constData(), &st) == 0;
    kept.read = Identity(st);
    kept.stored = *written;
    return true;
}

// Writes what the screens changed, where the file does not hold it yet. What cannot be written
// waits for the next change of a screen open meanwhile; while the file cannot be read, what the
// screens change is kept in memory only.
void writeChanges(Kept& kept, const Changes& changes)
{
    kept.pending.add(changes);
    if (kept.gathering > 0)
        return;
    // Merged with what the file holds by now.
    readAgain(kept);
    const Values held = kept.held();
    if (sameValues(held, kept.stored) || kept.unread) {
        kept.stored = held;
        kept.pending = {};
        return;
    }
    const bool whole = publish(kept, held);
    if (whole)
        kept.pending = {};
    wrote(whole, kept.name);
}

// What could not be written is given up with the last screen that holds it (and was told).
void givenUp(Kept& kept)
{
    if (kept.screens == 0 && kept.gathering == 0)
        kept.pending = {};
}

// The settings file as this run keeps it.
std::shared_ptr<Kept> keptFile()
{
    const QString name = FixedPaths::settingsFile();
    std::shared_ptr<Kept>& kept = keptFiles()[name];
    if (!kept) {
        kept = std::make_shared<Kept>();
        kept->name = name;
    }
    return kept;
}

}  // namespace

// ---- a screen's settings ------------------------------------------------------------------------

Settings::Settings(std::shared_ptr<Kept> kept) : m_kept(std::move(kept)), m_opened(m_kept->held()), m_values(m_opened)
{
    ++m_kept->screens;
}

Settings::~Settings()
{
    // A screen that only read shares its values with what it was handed: nothing to compare (the
    // reconnecting links and every screen open the settings often).
    const Changes changes = m_values.isSharedWith(m_opened) ? Changes() : Changes::between(m_opened, m_values);
    if (!changes.isEmpty())
        writeChanges(*m_kept, changes);
    --m_kept->screens;
    givenUp(*m_kept);
}

QVariant Settings::value(const QString& key, const QVariant& byDefault) const
{
    return m_values.value(normalized(key), byDefault);
}

void Settings::setValue(const QString& key, const QVariant& value)
{
    const QString name = normalized(key);
    if (!name.isEmpty())
        m_values.insert(name, value);
}

bool Settings::contains(const QString& key) const { return m_values.contains(normalized(key)); }

QStringList Settings::allKeys() const { return m_values.keys(); }

void Settings::remove(const QString& key)
{
    const QString name = normalized(key);
    if (name.isEmpty())
        return clear();
    m_values.remove(name);
    const QString below = name + QLatin1Char('/');
    for (auto it = m_values.lowerBound(below); it != m_values.end() && it.key().startsWith(below);)
        it = m_values.erase(it);
}

void Settings::clear() { m_values.clear(); }

std::unique_ptr<Settings> open()
{
    std::shared_ptr<Kept> kept = keptFile();
    readAgain(*kept);
    return std::unique_ptr<Settings>(new Settings(std::move(kept)));
}

Gathered::Gathered() : m_kept(keptFile())
{
    ++m_kept->gathering;
}

Gathered::~Gathered()
{
    if (--m_kept->gathering == 0 && !m_kept->pending.isEmpty())
        writeChanges(*m_kept, {});
    givenUp(*m_kept);
}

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

void setReporter(std::function<void(const QString&)> report)
{
    Reporter& r = reporter();
    r.report = std::move(report);
    if (r.report) {
        for (const QString& line : std::exchange(r.waiting, {}))
            r.report(line);
    }
}

int wholeNumber(const Settings& settings, const QString& key, int byDefault)
{
    const double any = std::numeric_limits<double>::infinity();
    const double rounded = std::round(number(settings, key, byDefault, -any, any));
    if (rounded < double(std::numeric_limits<int>::min()) || rounded > double(std::numeric_limits<int>::max()))
        return byDefault;
    return int(rounded);
}

double number(const Settings& settings, const QString& key, double byDefault, double min, double max)
{
    bool isNumber = false;
    const double value = settings.value(key).toDouble(&isNumber);
    return isNumber && std::isfinite(value) && value >= min && value <= max ? value : byDefault;
}

}  // namespace SettingsFile
