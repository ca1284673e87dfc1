#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPen>
#include <QSettings>
#include <QtTest>

#include <limits>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "autorization.h"
#include "cardlinks.h"
#include "constants.h"
#include "controlpanel.h"
#include "fixedmove.h"
#include "fixedpaths.h"
#include "folderwatch.h"
#include "fulldisk.h"
#include "netconfig.h"
#include "point.h"
#include "ratecalc.h"
#include "readonlyfolder.h"
#include "settingsfile.h"
#include "testenv.h"

namespace {

// A value as the INI reader takes it: "@Variant(" and the stream bytes, every byte escaped.
QByteArray variantValue(const QByteArray& stream)
{
    QByteArray out("@Variant(");
    for (const char byte : stream)
        out += "\\x" + QByteArray::number(uchar(byte), 16);
    return out + ')';
}

QByteArray streamed(const QVariant& value)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_4_0);
    stream << value;
    return bytes;
}

// A pen whose dash pattern claims `count` entries (2^31 - 1 makes QSettings itself die on the
// allocation; 2^32 - 1 did under the sanitizers).
QByteArray hostilePen(const QByteArray& count)
{
    QPen pen(Qt::red);
    pen.setDashPattern({1.0, 2.0, 3.0, 4.0});
    QByteArray bytes = streamed(QVariant(pen));
    const int at = bytes.indexOf(QByteArray("\x00\x00\x00\x04\x3f\xf0", 6));  // four, then 1.0
    Q_ASSERT(at > 0);
    return bytes.replace(at, 4, count);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

QStringList besideIt(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("settings.ini*")}, QDir::AllEntries | QDir::System | QDir::Hidden);
}

// What tells one state of a file from another.
struct FileState {
    explicit FileState(const QString& path)
    {
        struct stat st;
        if (::stat(QFile::encodeName(path).constData(), &st) == 0)
            state = {qint64(st.st_ino), qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                     qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
    }
    bool operator==(const FileState& other) const { return state == other.state; }
    QVector<qint64> state;
};

const QString kNotWritten =
    QStringLiteral("[W]Настройки не сохранены: не удалось записать файл /home/oper/bin/settings.ini");
// A section whose name does not end.
const QByteArray kUnparsed = "[Network\nDriveTcpPort=7001\n[A]\nx=1\n";
const QString kNotReadKeptBefore =
    QStringLiteral("[W]Файл настроек /home/oper/bin/settings.ini не удалось прочитать: используются настройки, "
                   "прочитанные ранее, изменения не сохранятся");

// Replaces the file at `path` by `bytes` of the same size, and gives it back the time of change it
// had, as a copy that keeps the times does.
void replaceAlike(const QString& path, const QByteArray& bytes)
{
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    QCOMPARE(qint64(bytes.size()), qint64(st.st_size));
    writeFile(path, bytes);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// An environment variable set to `value` while it lives.
class EnvironmentHold
{
public:
    EnvironmentHold(const char* name, const QByteArray& value) : m_name(name), m_saved(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~EnvironmentHold() { qputenv(m_name, m_saved); }
    EnvironmentHold(const EnvironmentHold&) = delete;
    EnvironmentHold& operator=(const EnvironmentHold&) = delete;

private:
    const char* m_name;
    QByteArray m_saved;
};

// What the test's temporary folder (where its runtime folder is too) holds, at any depth.
QStringList inTemporaryFolder(const QStringList& names = {}, QDir::Filters filters = QDir::AllEntries | QDir::Hidden)
{
    QStringList found;
    QDirIterator it(TestEnv::root() + QStringLiteral("/tmp"), names, filters | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    found.sort();
    return found;
}

// The installation in a root of its own while it lives: what the console decides about a settings
// file for a whole run starts afresh.
class OwnRoot
{
public:
    explicit OwnRoot(const QString& name) : m_saved(qgetenv("POKAVRO_ROOT"))
    {
        qputenv("POKAVRO_ROOT", QFile::encodeName(TestEnv::root() + QLatin1Char('/') + name));
        QDir().mkpath(QFileInfo(FixedPaths::settingsFile()).absolutePath());
    }
    ~OwnRoot() { qputenv("POKAVRO_ROOT", m_saved); }
    OwnRoot(const OwnRoot&) = delete;
    OwnRoot& operator=(const OwnRoot&) = delete;

private:
    QByteArray m_saved;
};

// Every value of the settings, read the way the console reads them.
void readEverything(const SettingsFile::Settings& settings)
{
    for (const QString& key : settings.allKeys()) {
        const QVariant value = settings.value(key);
        value.toFloat();
        value.toString();
    }
}

}  // namespace

class TestSettingsFile : public QObject
{
    Q_OBJECT

    QStringList m_told;  // the lines for the operator

private slots:
    void init()
    {
        TestEnv::makeInstallationFolders();
        QDir folder = QFileInfo(FixedPaths::settingsFile()).dir();
        for (const QString& file : folder.entryList({QStringLiteral("settings.ini*")}, QDir::Files | QDir::System))
            QVERIFY(folder.remove(file));
        m_told.clear();
        SettingsFile::setReporter([this](const QString& line) { m_told << line; });
    }

    void cleanup() { SettingsFile::setReporter({}); }

    // What the console writes reads back the same, and the file stays where it is.
    void storedValuesReadUnchanged()
    {
        const QVariantMap stored{
            {"RateCalc/LinRate1", 612.5f},  {"RateCalc/Diam", -0.25f},   {"Point/Width_name", 140},
            {"FixedMove/FM_Absolute", true}, {"Network/DriveHost", "127.0.0.1"}, {"Gui/Speed", 3.75},
            {"Note/Text", QString::fromUtf8("Сварка, шов \"1\"; @ночь \\ 5=5")}, {"Note/At", "@Variant(x"},
            {"Axis/Big", qlonglong(1) << 40}};
        {
            auto settings = SettingsFile::open();
            for (auto it = stored.cbegin(); it != stored.cend(); ++it)
                settings->setValue(it.key(), it.value());
        }
        const QByteArray written = readAll(FixedPaths::settingsFile());
        QVERIFY(written.contains("@Variant("));  // the floats
        QVERIFY(SettingsFile::isSafe(written));
        auto settings = SettingsFile::open();
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            QCOMPARE(settings->value(it.key()).toString(), it.value().toString());
        QCOMPARE(settings->value("RateCalc/LinRate1").toFloat(), 612.5f);
        QCOMPARE(readAll(FixedPaths::settingsFile()), written);
        QVERIFY(!QFile::exists(FixedPaths::settingsFile() + QStringLiteral(".bad")));
    }

    void damagedFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("damaged");
        // Harmless for QSettings itself: the type it makes of the value (checked on a copy).
        QTest::addColumn<QString>("qtType");

        const QByteArray pen = variantValue(hostilePen(QByteArray(4, '\xff')));
        const QByteArray map = variantValue(streamed(QVariantMap{{"a", 1}}));
        const QByteArray point = streamed(QVariant(QPointF(1, 2)));
        const QByteArray floatValue = streamed(QVariant(2.5f));
        QTest::newRow("pen with 2^32 dashes") << "[Network]\nDriveHost=127.0.0.1\nPen=" + pen + "\n" << true << "";
        QTest::newRow("pen with 2^31 dashes")
            << "[A]\nk=" + variantValue(hostilePen(QByteArray("\x7f\xff\xff\xff", 4))) + "\n" << true << "";
        QTest::newRow("pen in a list") << "[A]\nk=1, 2, " + pen + "\n" << true << "";
        QTest::newRow("map, unknown to the console") << "[A]\nk=" + map + "\n" << true << "QVariantMap";
        QTest::newRow("point, marker as hex")
            << "[A]\nk=" + variantValue(point).replace(0, 1, "\\x40") + "\n" << true << "QPointF";
        QTest::newRow("point, marker as wide hex")
            << "[A]\nk=" + variantValue(point).replace(0, 1, "\\x10040") + "\n" << true << "QPointF";
        QTest::newRow("point, marker as octal")
            << "[A]\nk=" + variantValue(point).replace(0, 1, "\\100") + "\n" << true << "QPointF";
        QTest::newRow("point, quoted marker")
            << "[A]\nk=\"@Var\"\"iant(\"" + variantValue(point).mid(9) + "\n" << true << "QPointF";
        QTest::newRow("point, continued line")
            << "[A]\nk=@Vari\\\nant(" + variantValue(point).mid(9) + "\n" << true << "QPointF";
        QTest::newRow("point, raw type bytes")
            << "[A]\nk=@Variant(\\0\\0\\0" + QByteArray(1, point.at(3)) + variantValue(point.mid(4)).mid(9) + "\n"
            << true << "QPointF";
        QTest::newRow("float") << "[A]\nk=" + variantValue(floatValue) + "\n" << false << "float";
        QTest::newRow("float, cut short") << "[A]\nk=" + variantValue(floatValue.left(6)) << false << "";
        QTest::newRow("marker only") << QByteArray("[A]\nk=@Variant(\n") << false << "";
        QTest::newRow("two type bytes, then the line end") << QByteArray("[A]\nk=@Variant(\\0\\0)\n") << true << "";
        QTest::newRow("point, quoted over a line end")
            << "[A]\nk=\"@Variant(" + variantValue(point.left(2)).mid(9) + "\n" + variantValue(point.mid(2)).mid(9) + "\"\n"
            << true << "";
        QTest::newRow("text starting with @Variant(") << QByteArray("[A]\nk=@@Variant(\n") << false << "QString";
        QTest::newRow("pen, cut in the type") << "[A]\nk=" + pen.left(21) << false << "";
        QTest::newRow("byte array") << QByteArray("[A]\nk=@ByteArray(\\xff\\0abc)\nr=@Rect(1 2 3 4)\n") << false << "";
        QTest::newRow("binary junk")
            << QByteArray("\x00\xff\xfe[\x01]\n=\x80\x81\\\n\\x\n@@Var\xd0iant(\r\n;x=@\\", 30) << false << "";
    }
    void damagedFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, damaged);
        QFETCH(QString, qtType);
        QCOMPARE(SettingsFile::isSafe(file), !damaged);

        if (!qtType.isEmpty()) {
            // A file of its own per row: QSettings keeps what it read of a path and may not notice
            // a rewrite of the same size within the same second.
            const QString copy = TestEnv::root() + QStringLiteral("/copy-%1.ini").arg(qHash(QByteArray(QTest::currentDataTag())));
            writeFile(copy, file);
            QSettings settings(copy, QSettings::IniFormat);
            settings.setIniCodec("UTF-8");
            const QVariant value = settings.value(settings.allKeys().value(0));
            QCOMPARE(QString::fromLatin1(value.typeName()), qtType);
        }

        writeFile(FixedPaths::settingsFile(), file);
        {
            auto settings = SettingsFile::open();
            readEverything(*settings);
            QCOMPARE(settings->allKeys().isEmpty(), damaged);
            settings->setValue("RateCalc/Diam", 7.5f);
        }
        QCOMPARE(readAll(FixedPaths::settingsFile() + QStringLiteral(".bad")), damaged ? file : QByteArray());
        QCOMPARE(SettingsFile::open()->value("RateCalc/Diam").toFloat(), 7.5f);
    }

    // Each damaged file is kept in a copy of its own, and the operator is told which; lines from
    // before there was anyone to tell wait for the first one.
    void damagedFilesKeptApart()
    {
        SettingsFile::setReporter({});
        const QByteArray pen = "[A]\nk=" + variantValue(hostilePen(QByteArray(4, '\xff'))) + "\n";
        const QByteArray map = "[A]\nk=" + variantValue(streamed(QVariantMap{{"a", 1}})) + "\n";
        for (const QByteArray& damaged : {pen, map}) {
            writeFile(FixedPaths::settingsFile(), damaged);
            QVERIFY(SettingsFile::open()->allKeys().isEmpty());
        }
        QCOMPARE(readAll(FixedPaths::settingsFile() + QStringLiteral(".bad")), pen);
        QCOMPARE(readAll(FixedPaths::settingsFile() + QStringLiteral(".bad.2")), map);
        QVERIFY(m_told.isEmpty());
        SettingsFile::setReporter([this](const QString& line) { m_told << line; });
        const QString told = QStringLiteral("[W]Файл настроек /home/oper/bin/settings.ini повреждён: он сохранён как %1, "
                                            "используются настройки по умолчанию");
        QCOMPARE(m_told, (QStringList{told.arg("settings.ini.bad"), told.arg("settings.ini.bad.2")}));
    }

    // A write the disk does not take keeps the file as it was; it is told once however often it
    // fails, and again after a write that succeeded in between: on a disk with no room at all, and
    // on one with room for a small file but not for the whole settings file.
    void fullDiskKeepsTheFile_data()
    {
        FullDisk::addColumn();
        QTest::addColumn<int>("room");
        QTest::newRow("file size limit") << int(FullDisk::FileSizeLimit) << 0;
        QTest::newRow("full tmpfs") << int(FullDisk::Tmpfs) << 0;
        QTest::newRow("file size limit, room for a small file") << int(FullDisk::FileSizeLimit) << 100;
        QTest::newRow("tmpfs, room for a small file") << int(FullDisk::Tmpfs) << 4096;
        QTest::newRow("full FAT") << int(FullDisk::Fat) << 0;
        QTest::newRow("FAT, room for a small file") << int(FullDisk::Fat) << 4096;
    }
    void fullDiskKeepsTheFile()
    {
        QFETCH(int, disk);
        QFETCH(int, room);
        const QString folder = QFileInfo(FixedPaths::settingsFile()).absolutePath();
        FullDisk full(FullDisk::Kind(disk), folder);
        if (!full.unavailable().isEmpty())
            QSKIP(qPrintable(full.unavailable()));
        const QList<quint16> ports = TestEnv::configureControllers();
        // More than one of the disk's blocks.
        SettingsFile::open()->setValue("Note/Text", QString(6000, QLatin1Char('x')));
        const QByteArray before = readAll(FixedPaths::settingsFile());
        QVERIFY(before.contains("Network"));
        const auto write = [](float diam) { SettingsFile::open()->setValue("RateCalc/Diam", diam); };
        const QString failed =
            QStringLiteral("[W]Настройки не сохранены: не удалось записать файл /home/oper/bin/settings.ini");

        full.fill(room);
        write(1.5f);
        write(2.5f);
        QCOMPARE(readAll(FixedPaths::settingsFile()), before);
        QCOMPARE(m_told, QStringList{failed});
        full.free();
        write(3.5f);
        const QByteArray written = readAll(FixedPaths::settingsFile());
        QCOMPARE(SettingsFile::open()->value("RateCalc/Diam").toFloat(), 3.5f);
        full.fill(room);
        write(4.5f);
        full.free();
        QCOMPARE(m_told, (QStringList{failed, failed}));
        QCOMPARE(readAll(FixedPaths::settingsFile()), written);
        QCOMPARE(SettingsFile::open()->value("Network/DriveTcpPort").toInt(), int(ports[0]));
        // Nothing is left beside it.
        QCOMPARE(QDir(folder).entryList({QStringLiteral("settings.ini*")}, QDir::Files | QDir::Hidden),
                 QStringList{"settings.ini"});
    }

    // A folder where no second name can be given to a file (FAT): the settings file is made there,
    // and replaced whole.
    void withoutHardLinks()
    {
        const QString folder = QFileInfo(FixedPaths::settingsFile()).absolutePath();
        FullDisk fat(FullDisk::Fat, folder);
        if (!fat.unavailable().isEmpty())
            QSKIP(qPrintable(fat.unavailable()));
        QVERIFY(!QFile::exists(FixedPaths::settingsFile()));
        for (const float diam : {1.5f, 2.5f}) {
            {
                auto settings = SettingsFile::open();
                QCOMPARE(settings->value("RateCalc/Diam", 0.5f).toFloat(), diam - 1.0f);
                settings->setValue("RateCalc/Diam", diam);
                settings->setValue("Gui/Speed", 3.75);
            }
            QCOMPARE(SettingsFile::open()->value("RateCalc/Diam").toFloat(), diam);
            QCOMPARE(besideIt(folder), QStringList{"settings.ini"});
        }
        QVERIFY(m_told.isEmpty());
    }

    // A full disk without hard links: no copy of the file can be made at all. The values still
    // come from the file, screens open meanwhile see them, and what is written once there is room
    // again holds every one of them.
    void noCopyPossible()
    {
        const QString folder = QFileInfo(FixedPaths::settingsFile()).absolutePath();
        FullDisk fat(FullDisk::Fat, folder);
        if (!fat.unavailable().isEmpty())
            QSKIP(qPrintable(fat.unavailable()));
        const QList<quint16> ports = TestEnv::configureControllers();
        const QByteArray before = readAll(FixedPaths::settingsFile());
        fat.fill();
        // A screen that changes nothing has nothing to say.
        QCOMPARE(SettingsFile::open()->value("Network/DriveTcpPort").toInt(), int(ports[0]));
        QVERIFY(m_told.isEmpty());
        auto first = SettingsFile::open();
        QCOMPARE(first->value("Network/DriveTcpPort").toInt(), int(ports[0]));
        auto second = SettingsFile::open();
        first->setValue("RateCalc/Diam", 1.5f);
        first.reset();
        QCOMPARE(readAll(FixedPaths::settingsFile()), before);
        QCOMPARE(m_told, QStringList{kNotWritten});
        auto third = SettingsFile::open();
        QCOMPARE(third->value("Network/KvkUdpPort").toInt(), int(ports[5]));
        fat.free();
        third->setValue("Gui/Speed", 3.75);
        third.reset();
        second.reset();
        auto settings = SettingsFile::open();
        for (int i = 0; i < ports.size(); ++i)
            QCOMPARE(settings->value(QStringLiteral("Network/%1%2Port")
                                         .arg(QStringList{"Drive", "Kvs", "Kvk"}[i / 2], i % 2 ? "Udp" : "Tcp"))
                         .toInt(),
                     int(ports[i]));
        QCOMPARE(settings->value("Gui/Speed").toDouble(), 3.75);
        QCOMPARE(settings->value("RateCalc/Diam").toFloat(), 1.5f);
        settings.reset();
        QCOMPARE(besideIt(folder), QStringList{"settings.ini"});
    }

    // A screen opened while the disk took no more (its opening wrote another screen's change, in
    // vain) still says so when its own write fails later.
    void failedWriteAfterAFailedOpening_data()
    {
        FullDisk::addColumn();
        FullDisk::addRows();
    }
    void failedWriteAfterAFailedOpening()
    {
        QFETCH(int, disk);
        FullDisk full(FullDisk::Kind(disk), QFileInfo(FixedPaths::settingsFile()).absolutePath());
        if (!full.unavailable().isEmpty())
            QSKIP(qPrintable(full.unavailable()));
        TestEnv::configureControllers();
        auto first = SettingsFile::open();
        first->setValue("RateCalc/Diam", 1.5f);
        full.fill();
        auto second = SettingsFile::open();
        full.free();
        first.reset();
        QCOMPARE(SettingsFile::open()->value("RateCalc/Diam").toFloat(), 1.5f);
        QVERIFY(m_told.isEmpty());

        const QByteArray kept = readAll(FixedPaths::settingsFile());
        // (A value of its own: what a row before could not write is still waiting to be.)
        second->setValue("Gui/Speed", 3.75 + disk);
        full.fill();
        second.reset();
        full.free();
        QCOMPARE(m_told, QStringList{kNotWritten});
        QCOMPARE(readAll(FixedPaths::settingsFile()), kept);
    }

    // A settings file reached through a symbolic link is written, and checked, where the link
    // leads; the link stays a link. A disk there that takes no more keeps the file as it was.
    void fileBehindALink_data()
    {
        FullDisk::addColumn();
        FullDisk::addRows();
    }
    void fileBehindALink()
    {
        QFETCH(int, disk);
        const QString link = FixedPaths::settingsFile();
        const QString folder = TestEnv::root() + QStringLiteral("/card/settings");
        const QString target = folder + QStringLiteral("/settings.ini");
        const QList<quint16> ports = TestEnv::configureControllers();
        const QByteArray before = readAll(link);
        QVERIFY(QFile::remove(link));
        FullDisk full(FullDisk::Kind(disk), folder);
        if (!full.unavailable().isEmpty())
            QSKIP(qPrintable(full.unavailable()));
        writeFile(target, before);
        // A chain: the installation's link names another link beside it, which leads to the card.
        const QString middle = QFileInfo(link).absolutePath() + QStringLiteral("/settings-card.ini");
        QFile::remove(middle);
        QVERIFY(QFile::link(target, middle));
        QVERIFY(::symlink("settings-card.ini", QFile::encodeName(link).constData()) == 0);
        const auto write = [](float diam) { SettingsFile::open()->setValue("RateCalc/Diam", diam); };
        const auto linksStand = [&] {
            return QFileInfo(link).isSymLink() && QFileInfo(link).symLinkTarget() == middle
                && QFileInfo(middle).isSymLink() && QFileInfo(middle).symLinkTarget() == target;
        };

        write(1.5f);
        QVERIFY(linksStand());
        const QByteArray written = readAll(target);
        QVERIFY(written.contains("Diam"));
        QVERIFY(written.contains("Network"));

        full.fill();
        write(2.5f);
        QCOMPARE(readAll(target), written);
        QCOMPARE(m_told, QStringList{kNotWritten});
        QVERIFY(linksStand());
        full.free();

        write(3.5f);
        QVERIFY(linksStand());
        QCOMPARE(SettingsFile::open()->value("RateCalc/Diam").toFloat(), 3.5f);
        QCOMPARE(SettingsFile::open()->value("Network/DriveTcpPort").toInt(), int(ports[0]));
        QCOMPARE(besideIt(folder), QStringList{"settings.ini"});
        QCOMPARE(besideIt(QFileInfo(link).absolutePath()), QStringList{"settings.ini"});
        QVERIFY(QFile::remove(middle));
    }

    // A damaged file behind a link is set aside where it lies; the link stays, and the next write
    // makes a new file where it leads.
    void damagedFileBehindALink()
    {
        const QString link = FixedPaths::settingsFile();
        const QString folder = TestEnv::root() + QStringLiteral("/card/damaged");
        const QString target = folder + QStringLiteral("/settings.ini");
        QVERIFY(QDir().mkpath(folder));
        QFile::remove(target + QStringLiteral(".bad"));
        const QByteArray damaged = "[A]\nk=" + variantValue(streamed(QVariantMap{{"a", 1}})) + "\n";
        writeFile(target, damaged);
        QVERIFY(QFile::link(target, link));
        {
            auto settings = SettingsFile::open();
            QVERIFY(settings->allKeys().isEmpty());
            settings->setValue("RateCalc/Diam", 7.5f);
        }
        QCOMPARE(readAll(target + QStringLiteral(".bad")), damaged);
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(SettingsFile::open()->value("RateCalc/Diam").toFloat(), 7.5f);
        QCOMPARE(m_told, QStringList{QStringLiteral("[W]Файл настроек /home/oper/bin/settings.ini повреждён: он "
                                                    "сохранён как settings.ini.bad, используются настройки по умолчанию")});
    }

    // A settings file that cannot be read is never written over: the run goes on with defaults,
    // keeps what it changes apart, and says so once.
    void unreadableFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder") << "folder";
        QTest::newRow("link to a folder") << "link to a folder";
        QTest::newRow("loop of links") << "loop of links";
        QTest::newRow("named pipe") << "named pipe";
        QTest::newRow("no read permission") << "no read permission";
        QTest::newRow("folder not searchable") << "folder not searchable";
        QTest::newRow("a file in the way") << "a file in the way";
    }
    void unreadableFile()
    {
        QFETCH(QString, kind);
        // Root reads any file unless it meets the permissions as any other user.
        const PermissionsHold permissions;
        OwnRoot own(QStringLiteral("unreadable/") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
        const QString path = FixedPaths::settingsFile();
        const QString folder = QFileInfo(path).absolutePath();
        const QByteArray stored = "[Network]\nDriveTcpPort=7001\n";
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("link to a folder")) {
            QVERIFY(QDir().mkpath(folder + QStringLiteral("/elsewhere")));
            QVERIFY(QFile::link(folder + QStringLiteral("/elsewhere"), path));
        } else if (kind == QLatin1String("loop of links")) {
            QVERIFY(QFile::link(folder + QStringLiteral("/settings.ini.loop"), path));
            QVERIFY(QFile::link(path, folder + QStringLiteral("/settings.ini.loop")));
        } else if (kind == QLatin1String("named pipe")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("folder not searchable")) {
            // Root's own, and the console another user's.
            writeFile(path, stored);
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
            if (::geteuid() != 0)
                QSKIP("only root runs a thread as another user");
        } else if (kind == QLatin1String("a file in the way")) {
            QVERIFY(QDir().rmdir(folder));
            writeFile(folder, stored);
        } else {
            writeFile(path, stored);
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        }
        const QStringList around = besideIt(folder);

        {
            std::optional<AsUser> console;
            if (kind == QLatin1String("folder not searchable")) {
                console.emplace(4321, 4321);
                QVERIFY(console->holds());
            }
            for (const float diam : {1.5f, 2.5f}) {
                auto settings = SettingsFile::open();
                // The run's own changes are kept apart for it.
                QCOMPARE(settings->value("Network/DriveTcpPort", -1).toInt(), diam == 1.5f ? -1 : 5190);
                settings->setValue("RateCalc/Diam", diam);
                settings->setValue("Network/DriveTcpPort", 5190);
            }
            QCOMPARE(SettingsFile::open()->value("RateCalc/Diam").toFloat(), 2.5f);
        }
        QCOMPARE(m_told, QStringList{QStringLiteral("[W]Файл настроек /home/oper/bin/settings.ini не удалось прочитать: "
                                                    "используются настройки по умолчанию, изменения не сохранятся")});
        QCOMPARE(besideIt(folder), around);
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir(path).isEmpty());
        if (kind == QLatin1String("no read permission")) {
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            QCOMPARE(readAll(path), stored);
        }
        if (kind == QLatin1String("folder not searchable"))
            QCOMPARE(readAll(path), stored);
        if (kind == QLatin1String("a file in the way"))
            QCOMPARE(readAll(folder), stored);
    }

    // A file with a line QSettings cannot parse is read as far as it can be (the controllers'
    // addresses among it), and never written: a write would drop the line. What the run changes
    // it keeps to itself; the operator is told once.
    void lineThatCannotBeParsed()
    {
        OwnRoot own(QStringLiteral("unparsed"));
        const QString path = FixedPaths::settingsFile();
        writeFile(path, kUnparsed);
        const QStringList around = besideIt(QFileInfo(path).absolutePath());
        for (const float diam : {1.5f, 2.5f}) {
            auto settings = SettingsFile::open();
            QCOMPARE(settings->value("Network/DriveTcpPort", -1).toInt(), 7001);
            QCOMPARE(settings->value("A/x", -1).toInt(), 1);
            QCOMPARE(settings->value("RateCalc/Diam", 0).toFloat(), diam == 1.5f ? 0.0f : 1.5f);
            settings->setValue("RateCalc/Diam", diam);
        }
        QCOMPARE(SettingsFile::open()->value("RateCalc/Diam").toFloat(), 2.5f);
        QCOMPARE(m_told, QStringList{QStringLiteral("[W]Файл настроек /home/oper/bin/settings.ini содержит строки, которые "
                                                    "не удалось разобрать: используются настройки, прочитанные из него, "
                                                    "изменения не сохранятся")});
        QCOMPARE(readAll(path), kUnparsed);
        QCOMPARE(besideIt(QFileInfo(path).absolutePath()), around);
    }

    // Links are followed as the kernel follows them: the installation's folder a relative link to a
    // card's folder, and the settings file there a relative link to the folder above it. The
    // controllers' addresses are read from the file on the card, and a change is written there;
    // both links stay.
    void linksFollowedAsTheKernelDoes()
    {
        OwnRoot own(QStringLiteral("card-links"));
        QVERIFY(QDir().rmdir(QFileInfo(FixedPaths::settingsFile()).path()));
        const CardLinks card(TestEnv::root() + QStringLiteral("/card-links"));
        QVERIFY(card.made());
        QVERIFY(card.link(QStringLiteral("settings.ini")));
        const QString onCard = card.onCard(QStringLiteral("settings.ini"));
        writeFile(onCard, "[Network]\nDriveHost=127.0.0.2\nDriveTcpPort=7001\n");
        QCOMPARE(NetConfig::drive().host, QStringLiteral("127.0.0.2"));
        QCOMPARE(NetConfig::drive().tcpPort, 7001);
        SettingsFile::open()->setValue("RateCalc/Diam", 7.5f);
        QSettings written(onCard, QSettings::IniFormat);
        QCOMPARE(written.value("RateCalc/Diam").toFloat(), 7.5f);
        QCOMPARE(written.value("Network/DriveTcpPort").toInt(), 7001);
        QVERIFY(!QFileInfo::exists(card.misread(QStringLiteral("settings.ini"))));
        QVERIFY(card.stand(QStringLiteral("settings.ini")));
        QCOMPARE(m_told, QStringList());
    }

    // A settings file replaced keeps its owner and group where the console may give them, and its
    // mode always; also where the console may write the file but not own it (a group's file).
    void ownerAndModeKept_data()
    {
        QTest::addColumn<uint>("mode");
        QTest::addColumn<uint>("group");
        QTest::addColumn<bool>("ownsNothing");
        QTest::newRow("0640") << 0640u << 4322u << false;
        QTest::newRow("0600") << 0600u << 4322u << false;
        QTest::newRow("another owner's, the group's to write") << 0660u << 0u << true;
    }
    void ownerAndModeKept()
    {
        QFETCH(uint, mode);
        QFETCH(uint, group);
        QFETCH(bool, ownsNothing);
        if (::geteuid() != 0)
            QSKIP("only root gives a file another owner");
        TestEnv::configureControllers();
        const QByteArray path = QFile::encodeName(FixedPaths::settingsFile());
        QCOMPARE(::chown(path.constData(), 4321, group), 0);
        QCOMPARE(::chmod(path.constData(), mode), 0);
        {
            std::optional<PermissionsHold> asAnotherUser;
            if (ownsNothing)
                asAnotherUser.emplace(true);
            SettingsFile::open()->setValue("RateCalc/Diam", 7.5f);
        }
        QVERIFY(readAll(FixedPaths::settingsFile()).contains("Diam"));
        struct stat st;
        QCOMPARE(::stat(path.constData(), &st), 0);
        // Only root gives it its owner back.
        QCOMPARE(uint(st.st_uid), ownsNothing ? 0u : 4321u);
        QCOMPARE(uint(st.st_gid), group);
        QCOMPARE(uint(st.st_mode & 07777), mode);
        QCOMPARE(m_told, QStringList());
    }

    // A settings file the console may not write (read-only to the operator's account) is not
    // replaced, though its folder would let a new file take its place: the change is told as not
    // saved.
    void fileTheConsoleMayNotWrite()
    {
        const QString path = FixedPaths::settingsFile();
        const QByteArray before = "[A]\nx=1\n";
        writeFile(path, before);
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        {
            // (Root writes any file: here it meets the file's permissions as the operator does.)
            const PermissionsHold permissions;
            SettingsFile::open()->setValue("A/x", 2);
        }
        QCOMPARE(readAll(path), before);
        QCOMPARE(m_told, QStringList{kNotWritten});
        QCOMPARE(besideIt(QFileInfo(path).absolutePath()), QStringList{"settings.ini"});
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }

    // Nothing is written anywhere unless a value really changes, with hard links or without: not
    // by an opening that only reads (the reconnecting links read the controllers' addresses every
    // second), nor by a screen that sets its values to those stored; no file is made, written or
    // renamed in the settings' folder or the temporary and runtime folders, and no line is told. A real change
    // is written as the one new file that replaces the settings file.
    void writtenOnlyWhenAValueChanges_data()
    {
        QTest::addColumn<bool>("fat");
        QTest::newRow("folder") << false;
        QTest::newRow("FAT") << true;
    }
    void writtenOnlyWhenAValueChanges()
    {
        QFETCH(bool, fat);
        const QString folder = QFileInfo(FixedPaths::settingsFile()).absolutePath();
        std::unique_ptr<FullDisk> disk;
        if (fat) {
            disk = std::make_unique<FullDisk>(FullDisk::Fat, folder);
            if (!disk->unavailable().isEmpty())
                QSKIP(qPrintable(disk->unavailable()));
        }
        const QList<quint16> ports = TestEnv::configureControllers();
        // A coordinate kept as text (as a hand, or a console before this one, wrote it) and read
        // back by the fixed move as the float it shows.
        const QVariantMap stored{{"RateCalc/Diam", 612.5f},  {"Point/Width_name", 140},
                                 {"LX/FM_Absolute", false},  {"LX/FM_Coord", 12.1},
                                 {"Note/Text", "шов 1"},     {"Contour/Ix", 0.1f},
                                 {"Constants/Width_ID", 90}, {"Registration/Width_Name", 170}};
        {
            auto settings = SettingsFile::open();
            for (auto it = stored.cbegin(); it != stored.cend(); ++it)
                settings->setValue(it.key(), it.value());
        }
        QVERIFY(readAll(FixedPaths::settingsFile()).contains("FM_Coord=12.1\n"));
        // The dialogs as the operator opens and closes them. (Their first close stores the
        // defaults they show.)
        Autorization::Manager users(nullptr, nullptr, nullptr, nullptr, nullptr, FixedPaths::usersFile());
        const auto openAndClose = [&users] {
            delete new RateCalc(nullptr);
            delete new Point(nullptr, {1.0f, 2.0f}, nullptr);
            delete new FixedMove(QStringLiteral("LX"), QStringLiteral("мм"), nullptr, 100, 1, nullptr);
            delete new Constants(nullptr, nullptr, nullptr);
            delete new ControlPanel(nullptr, &users);
        };
        openAndClose();
        const FileState before(FixedPaths::settingsFile());
        const QStringList temp = inTemporaryFolder();
        FolderWatch watch(folder);
        QVERIFY(watch.watching());

        for (int second = 0; second < 20; ++second) {
            QCOMPARE(NetConfig::drive().tcpPort, int(ports[0]));
            QCOMPARE(NetConfig::kvs().udpPort, int(ports[3]));
            QCOMPARE(NetConfig::kvk().tcpPort, int(ports[4]));
            auto settings = SettingsFile::open();
            QCOMPARE(besideIt(folder), QStringList{"settings.ini"});
            readEverything(*settings);
        }
        openAndClose();
        {
            auto settings = SettingsFile::open();
            settings->setValue("Note/Text", settings->value("Note/Text").toString());
            settings->setValue("Contour/Ix", settings->value("Contour/Ix").toFloat());
            settings->setValue("Network/DriveHost", QStringLiteral("127.0.0.1"));
            // Changed and changed back.
            settings->setValue("Point/Width_name", 150);
            settings->setValue("Point/Width_name", 140);
        }
        QCOMPARE(watch.changes(), QStringList());
        QVERIFY(FileState(FixedPaths::settingsFile()) == before);
        QCOMPARE(besideIt(folder), QStringList{"settings.ini"});
        QCOMPARE(inTemporaryFolder(), temp);
        QCOMPARE(m_told, QStringList());

        SettingsFile::open()->setValue("RateCalc/Diam", 613.5f);
        QCOMPARE(watch.made().size(), 1);
        QCOMPARE(inTemporaryFolder(), temp);
        QVERIFY(!(FileState(FixedPaths::settingsFile()) == before));
        QCOMPARE(SettingsFile::open()->value("RateCalc/Diam").toFloat(), 613.5f);
        QCOMPARE(besideIt(folder), QStringList{"settings.ini"});
    }

    // The line about a write that failed names the settings file as the installation knows it, also
    // where the file is reached through links and the new file was made beside the file behind
    // them, but the disk there did not take all of it (room for a small file only); and where the
    // process may write no file that large at all (a file size limit: the new bytes are not even
    // made ready in the run's private folder, and nothing is made behind the links).
    void cutWriteBehindLinksNamesTheInstallationsFile_data()
    {
        FullDisk::addColumn();
        QTest::addColumn<int>("room");
        QTest::newRow("file size limit") << int(FullDisk::FileSizeLimit) << 100;
        // (Not FAT: it holds no link.)
        QTest::newRow("tmpfs, room for a small file") << int(FullDisk::Tmpfs) << 4096;
    }
    void cutWriteBehindLinksNamesTheInstallationsFile()
    {
        QFETCH(int, disk);
        QFETCH(int, room);
        const QString base = QStringLiteral("cut-behind-links/") + QString::number(disk);
        OwnRoot own(base);
        QVERIFY(QDir().rmdir(QFileInfo(FixedPaths::settingsFile()).path()));
        FullDisk full(FullDisk::Kind(disk), TestEnv::root() + QLatin1Char('/') + base + QStringLiteral("/card"));
        if (!full.unavailable().isEmpty())
            QSKIP(qPrintable(full.unavailable()));
        const CardLinks card(TestEnv::root() + QLatin1Char('/') + base);
        QVERIFY(card.made() && card.link(QStringLiteral("settings.ini")));
        const QString onCard = card.onCard(QStringLiteral("settings.ini"));
        writeFile(onCard, "[Network]\nDriveHost=127.0.0.1\nDriveTcpPort=7001\n");
        // (A write that succeeds: the failure after it is told.)
        SettingsFile::open()->setValue("RateCalc/Diam", 7.5f);
        const QByteArray before = readAll(onCard);
        QVERIFY(before.contains("Diam"));
        FolderWatch watch(card.onCard(QString()));
        QVERIFY(watch.watching());
        full.fill(room);
        watch.changes();
        {
            auto settings = SettingsFile::open();
            // More than one of the disk's blocks.
            settings->setValue("Note/Text", QString(6000, QLatin1Char('x')));
        }
        QCOMPARE(watch.made().size(), disk == FullDisk::FileSizeLimit ? 0 : 1);
        full.free();
        QCOMPARE(m_told, QStringList{kNotWritten});
        QCOMPARE(readAll(onCard), before);
        QVERIFY(card.stand(QStringLiteral("settings.ini")));
        QCOMPARE(QDir(card.onCard(QString())).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{"settings.ini"});
    }

    // What a screen changed is written merged with what the file holds when the screen goes: a
    // change another screen made meanwhile stays, though the screen still shows the value from
    // before, and so does one another program made (a file of another size). A file that cannot be
    // read by then is not written over: the change is the run's own until the file reads again.
    void writeMergesWithTheFileAsItIsThen_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("another screen") << "another screen";
        QTest::newRow("another program") << "another program";
        QTest::newRow("unreadable") << "unreadable";
    }
    void writeMergesWithTheFileAsItIsThen()
    {
        QFETCH(QString, meanwhile);
        const QString path = FixedPaths::settingsFile();
        const QByteArray opened = "[A]\nkeep=1\nx=1\n";
        writeFile(path, opened);
        auto screen = SettingsFile::open();
        QCOMPARE(screen->value("A/x").toInt(), 1);
        std::optional<PermissionsHold> unreadable;
        if (meanwhile == QLatin1String("another screen")) {
            SettingsFile::open()->setValue("A/x", 2);
        } else if (meanwhile == QLatin1String("another program")) {
            writeFile(path, "[A]\nkeep=1\nx=2\n[B]\nz=3\n");
        } else {
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
            unreadable.emplace();
        }
        screen->setValue("A/y", 5);
        QCOMPARE(screen->value("A/x").toInt(), 1);
        screen.reset();
        if (unreadable) {
            QCOMPARE(SettingsFile::open()->value("A/y").toInt(), 5);
            unreadable.reset();
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            QCOMPARE(readAll(path), opened);
            QCOMPARE(m_told, QStringList{kNotReadKeptBefore});
            auto settings = SettingsFile::open();
            QCOMPARE(settings->allKeys(), (QStringList{"A/keep", "A/x"}));
            return;
        }
        QCOMPARE(m_told, QStringList());
        auto settings = SettingsFile::open();
        QCOMPARE(settings->value("A/keep").toInt(), 1);
        QCOMPARE(settings->value("A/x").toInt(), 2);
        QCOMPARE(settings->value("A/y").toInt(), 5);
        QCOMPARE(settings->value("B/z", 3).toInt(), 3);
        const QByteArray written = readAll(path);
        QVERIFY(written.contains("x=2\n"));
        QVERIFY(written.contains("y=5\n"));
        QCOMPARE(written.contains("z=3\n"), meanwhile == QLatin1String("another program"));
    }

    // A file replaced by another of the same size and time of change (a copy that keeps the times,
    // a restore, FAT's clock of two seconds) is read anew. Where that read fails (no copy to read
    // it from can be made), the run goes on with what it read before and writes nothing: a change
    // then does not empty the file. The next opening reads the file again.
    void replacedAlikeIsReadAnew_data()
    {
        QTest::addColumn<bool>("readFails");
        QTest::newRow("read") << false;
        QTest::newRow("read fails") << true;
    }
    void replacedAlikeIsReadAnew()
    {
        QFETCH(bool, readFails);
        const QString path = FixedPaths::settingsFile();
        const QByteArray second = "[Network]\nDriveHost=127.0.0.6\nDriveTcpPort=7001\n[A]\nx=1\n";
        writeFile(path, "[Network]\nDriveHost=127.0.0.5\nDriveTcpPort=7001\n[A]\nx=1\n");
        QCOMPARE(NetConfig::drive().host, QStringLiteral("127.0.0.5"));
        replaceAlike(path, second);
        FullDisk full(FullDisk::FileSizeLimit, QFileInfo(path).absolutePath());
        if (readFails) {
            full.fill();
            {
                auto settings = SettingsFile::open();
                QCOMPARE(settings->value("Network/DriveHost").toString(), QStringLiteral("127.0.0.5"));
                QCOMPARE(settings->value("Network/DriveTcpPort").toInt(), 7001);
                settings->setValue("A/x", 2);
            }
            full.free();
            QCOMPARE(readAll(path), second);
            QCOMPARE(m_told, QStringList{kNotReadKeptBefore});
        }
        QCOMPARE(NetConfig::drive().host, QStringLiteral("127.0.0.6"));
        QCOMPARE(SettingsFile::open()->value("A/x").toInt(), 1);
        SettingsFile::open()->setValue("A/y", 3);
        const QByteArray written = readAll(path);
        for (const char* line : {"DriveHost=127.0.0.6\n", "DriveTcpPort=7001\n", "x=1\n", "y=3\n"})
            QVERIFY2(written.contains(line), line);
    }

    // Where no /proc leads to the file in memory the settings are read from (a console in a bare
    // chroot or container), the file reads as one that cannot be read, never as an empty one: the
    // run goes on with what it read before and writes nothing. Once /proc is there, it reads.
    void readWithoutProc()
    {
        const QString path = FixedPaths::settingsFile();
        writeFile(path, "[Network]\nDriveHost=127.0.0.5\nDriveTcpPort=7001\n");
        QCOMPARE(NetConfig::drive().host, QStringLiteral("127.0.0.5"));
        const QByteArray meanwhile = "[Network]\nDriveHost=127.0.0.6\nDriveTcpPort=7001\n[A]\nx=1\n";
        writeFile(path, meanwhile);
        {
            FullDisk noProc(FullDisk::Tmpfs, QStringLiteral("/proc"));
            if (!noProc.unavailable().isEmpty())
                QSKIP(qPrintable(noProc.unavailable()));
            QCOMPARE(NetConfig::drive().host, QStringLiteral("127.0.0.5"));
            QCOMPARE(NetConfig::drive().tcpPort, 7001);
            SettingsFile::open()->setValue("A/x", 2);
        }
        QCOMPARE(m_told, QStringList{kNotReadKeptBefore});
        QCOMPARE(readAll(path), meanwhile);
        QCOMPARE(NetConfig::drive().host, QStringLiteral("127.0.0.6"));
        QCOMPARE(SettingsFile::open()->value("A/x").toInt(), 1);
    }

    // A file that cannot be read for a while (after it was read) leaves the run with the values it
    // read, not with defaults; a screen's change meanwhile is the run's own, and is given up once
    // the file reads again: the run goes on with what the file holds then. Told once.
    void unreadableForAWhile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("no read permission") << "no read permission";
        QTest::newRow("folder not searchable") << "folder not searchable";
    }
    void unreadableForAWhile()
    {
        QFETCH(QString, kind);
        const bool permission = kind == QLatin1String("no read permission");
        if (!permission && ::geteuid() != 0)
            QSKIP("only root runs a thread as another user");
        const QString path = FixedPaths::settingsFile();
        const QString folder = QFileInfo(path).absolutePath();
        const QByteArray before = "[Network]\nDriveHost=127.0.0.5\nDriveTcpPort=7001\n";
        const QByteArray meanwhile = "[Network]\nDriveHost=127.0.0.7\nDriveTcpPort=7001\n";
        writeFile(path, before);
        QCOMPARE(NetConfig::drive().host, QStringLiteral("127.0.0.5"));
        {
            std::optional<PermissionsHold> permissions;
            std::optional<AsUser> console;
            if (permission) {
                QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
                permissions.emplace();
            } else {
                QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ExeOwner));
                console.emplace(4321, 4321);
                QVERIFY(console->holds());
            }
            for (const int port : {7001, 7002, 7002}) {
                QCOMPARE(NetConfig::drive().host, QStringLiteral("127.0.0.5"));
                QCOMPARE(NetConfig::drive().tcpPort, port);
                SettingsFile::open()->setValue("Network/DriveTcpPort", 7002);
            }
            // Another program writes the file meanwhile.
            if (permission)
                writeFile(path, meanwhile);
        }
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QVERIFY(QFile::setPermissions(folder, QFile::permissions(folder) | QFileDevice::ReadOther |
                                                  QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                                  QFileDevice::ExeGroup));
        QCOMPARE(m_told, QStringList{kNotReadKeptBefore});
        QCOMPARE(readAll(path), permission ? meanwhile : before);
        QCOMPARE(NetConfig::drive().host, permission ? QStringLiteral("127.0.0.7") : QStringLiteral("127.0.0.5"));
        QCOMPARE(NetConfig::drive().tcpPort, 7001);
        SettingsFile::open()->setValue("RateCalc/Diam", 7.5f);
        QVERIFY(readAll(path).contains("DriveTcpPort=7001\n"));
        QCOMPARE(m_told, QStringList{kNotReadKeptBefore});
    }

    // A real change is written and synced once, in the settings file's folder only: nothing is
    // made in the temporary or runtime folder, and no such folder is needed.
    void writtenWithoutATemporaryFolder_data()
    {
        QTest::addColumn<bool>("folders");
        QTest::newRow("temporary and runtime folders") << true;
        QTest::newRow("neither") << false;
    }
    void writtenWithoutATemporaryFolder()
    {
        QFETCH(bool, folders);
        TestEnv::configureControllers();
        const QString settingsFolder = QFileInfo(FixedPaths::settingsFile()).absolutePath();
        // A folder in which nothing can be made, as the temporary folder and above the runtime
        // folder.
        const QString closed = TestEnv::root() + QStringLiteral("/tmp/closed");
        QVERIFY(QDir().mkpath(closed));
        QVERIFY(QFile::setPermissions(closed, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        const QStringList temp = inTemporaryFolder();
        FolderWatch watch(settingsFolder);
        QVERIFY(watch.watching());
        {
            std::optional<EnvironmentHold> noRuntime;
            std::optional<EnvironmentHold> noTemporary;
            if (!folders) {
                noRuntime.emplace("XDG_RUNTIME_DIR", QFile::encodeName(closed + QStringLiteral("/runtime")));
                noTemporary.emplace("TMPDIR", QFile::encodeName(closed));
            }
            const PermissionsHold permissions;
            for (const int x : {1, 2, 3})
                SettingsFile::open()->setValue("A/x", x);
        }
        QVERIFY(QFile::setPermissions(closed, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QCOMPARE(m_told, QStringList());
        QCOMPARE(watch.made().size(), 3);
        QCOMPARE(inTemporaryFolder(), temp);
        QVERIFY(readAll(FixedPaths::settingsFile()).contains("x=3\n"));
        QCOMPARE(besideIt(settingsFolder), QStringList{"settings.ini"});
    }

    // The file is written as QSettings writes the same values in its INI format, byte for byte: the
    // format the installation's files have always had.
    void writtenAsQSettingsWritesIt_data()
    {
        QTest::addColumn<QVariantMap>("values");
        QTest::newRow("the console's own") << QVariantMap{
            {"speedLX", 120.0f}, {"LIR/LX", 3}, {"RateCalc/LinRate1", 612.5f}, {"RateCalc/Diam", -0.25f},
            {"Contour/FocusOn", true}, {"Contour/If", 700.0f}, {"LX/FM_Coord", 12.25}, {"LX/FM_Absolute", false},
            {"Contour/Width_LXLY_LX", 80}, {"Network/DriveHost", "127.0.0.1"}, {"Axis/Big", qlonglong(1) << 40},
            {"Axis/Small", 1e-7}, {"Axis/Third", 1.0 / 3}};
        QTest::newRow("texts") << QVariantMap{
            {"Note/quotes", QString::fromUtf8("шов \"1\"; @ночь \\ 5=5, и т.д.")},
            {"Note/at", "@Variant(x"},
            {"Note/atAt", "@@"},
            {"Note/blanks", "  around  "},
            {"Note/controls", QString::fromUtf8("a\tb\nc\rd\x01\x1f\x7f e\a\b\f\v")},
            {"Note/zero", QString::fromUtf8("a\0" "12", 4)},
            {"Note/afterEscape", QString::fromUtf8("\x01" "a1F")},
            {"Note/empty", ""},
            {"Note/comma", "a,b"}};
        QTest::newRow("keys") << QVariantMap{
            {"top", 1}, {"General/x", 2}, {"Group/a/b/c", 4}, {"Группа/ключ", 5},
            {"With space/k e y", 6}, {"Odd/%25;=[]#", 7}, {"Z/z", 8}, {"A-b/x", 9}, {"A/x", 10},
            {"a/X", 11}, {"Wide/\xE2\x82\xAC", 12}};
        QTest::newRow("other kinds") << QVariantMap{
            {"K/list", QStringList{"a", "b, c", " d"}}, {"K/one", QStringList{"one"}},
            {"K/none", QStringList()}, {"K/numbers", QVariantList{1, 2.5, true}},
            {"K/bytes", QByteArray("\x00\x01" "abc\xff", 6)}, {"K/rect", QRect(1, -2, 30, 40)},
            {"K/size", QSize(5, 6)}, {"K/point", QPoint(-7, 8)},
            {"K/time", QDateTime(QDate(2026, 12, 12), QTime(17, 45, 1), Qt::UTC)}, {"K/invalid", QVariant()},
            {"K/char", QVariant::fromValue(quint16(65535))}};
    }
    void writtenAsQSettingsWritesIt()
    {
        QFETCH(QVariantMap, values);
        {
            auto settings = SettingsFile::open();
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                settings->setValue(it.key(), it.value());
        }
        const QString reference = TestEnv::root() + QStringLiteral("/reference.ini");
        QFile::remove(reference);
        {
            QSettings qt(reference, QSettings::IniFormat);
            qt.setIniCodec("UTF-8");
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                qt.setValue(it.key(), it.value());
        }
        QCOMPARE(m_told, QStringList());
        QCOMPARE(readAll(FixedPaths::settingsFile()), readAll(reference));
    }

    // A value that is no finite number, or does not fit an int, reads as the default.
    void wholeNumbers_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("read");
        QTest::newRow("fraction") << QVariant(1234.6) << 1235;
        QTest::newRow("negative fraction") << QVariant(-2.5f) << -3;
        QTest::newRow("text of a number") << QVariant("600") << 600;
        QTest::newRow("largest int") << QVariant(2147483647.0) << 2147483647;
        QTest::newRow("beyond int") << QVariant(2147483648.0) << -7;
        QTest::newRow("below int") << QVariant("-2147483649") << -7;
        QTest::newRow("1e300") << QVariant("1e300") << -7;
        QTest::newRow("nan") << QVariant("nan") << -7;
        QTest::newRow("infinite float") << QVariant(std::numeric_limits<float>::infinity()) << -7;
        QTest::newRow("not a number") << QVariant("быстро") << -7;
        QTest::newRow("missing") << QVariant() << -7;
    }
    void wholeNumbers()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, read);
        if (stored.isValid())
            SettingsFile::open()->setValue("Contour/weldSpeed", stored);
        QCOMPARE(SettingsFile::wholeNumber(*SettingsFile::open(), "Contour/weldSpeed", -7), read);
    }
};

POKAVRO_TEST_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
