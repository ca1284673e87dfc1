// Writes the seed corpora of the harnesses (fuzz/corpus/<harness>/) with the same builders the
// tests use: the datagram and frame encoders, the constants-record maker and the simulator's
// machine model. Run it after a format changes:  build-fuzz/fuzz/fuzz_seeds fuzz/corpus

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtEndian>

#include <cstring>
#include <functional>
#include <limits>

#include "autorization.h"
#include "comm.h"
#include "drivesim.h"
#include "drivestatus.h"
#include "vacuumsim.h"
#include "fuzzinput.h"
#include "genericlink.h"
#include "kvspackets.h"
#include "messagebox.h"
#include "pointfile.h"
#include "contourfile.h"
#include "../tests/support/contoursamples.h"

namespace {

// Every file goes below this folder; main() sets it from the command line before any generator
// runs, and write() puts it in front of each harness name.
QString g_root;

// Makes the harness folder if needed and replaces any file of the same name. A failed open or a
// short write ends the whole program with status 1; seeds written before that stay on disk.
void write(const QString& harness, const QString& name, const QByteArray& bytes)
{
    const QString dir = g_root + QLatin1Char('/') + harness;
    QDir().mkpath(dir);
    QFile file(dir + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        QTextStream(stderr) << "cannot write " << file.fileName() << '\n';
        std::exit(1);
    }
}

// Joins the datagrams in their given order, each framed by FuzzInput::appendRecord, into one
// input; an empty list gives an empty input.
QByteArray records(const QList<QByteArray>& datagrams)
{
    QByteArray out;
    for (const QByteArray& datagram : datagrams)
        FuzzInput::appendRecord(out, datagram);
    return out;
}

// ---- drive status: the simulator's machine going through a short session ----------------------

void driveSeeds()
{
    // Two status datagrams from the idle machine come first, then one after each command, with the
    // simulator advanced 0.05 s between them.
    DriveSimulator sim;
    QList<QByteArray> session{sim.statusDatagram(), sim.statusDatagram()};
    for (const char* command : {"DRIVE ON", "TRANS ON", "MOVE(X,600)", "MOVE(LX1,-300)", "EXEC_1(/programs/_temp1.npg)"}) {
        sim.apply(QString::fromLatin1(command));
        sim.advance(0.05);
        session << sim.statusDatagram();
    }
    write("fuzz_drivestatus", "session", records(session));

    // A blank packet with a NaN X position, a negative zero on Z and unusual values in the first
    // drive state and min flag. It is encoded once and reused, so the "nan-and-repeats" seed holds
    // the same datagram twice in a row.
    DriveStatusPacket packet = DriveStatus::blank();
    packet.position[DriveStatusPacket::X] = std::numeric_limits<float>::quiet_NaN();
    packet.position[DriveStatusPacket::Z] = -0.0f;
    packet.driveState[0] = -1;
    packet.minFlag[0] = 2;
    const QByteArray odd = DriveStatus::encode(packet);
    write("fuzz_drivestatus", "nan-and-repeats", records({odd, odd, DriveStatus::encode(DriveStatus::blank())}));
    // The same datagram truncated, with its first two bytes replaced, with one byte appended, and
    // finally intact, so the harness meets the altered forms before the original.
    write("fuzz_drivestatus", "rejected-then-taken",
          records({odd.left(295), QByteArray("QV") + odd.mid(2), odd + '\0', odd}));
}

// ---- vacuum status: the simulator's plant pumping down ------------------------------------------

void vacuumSeeds()
{
    VacuumSimulator sim;
    // Each command below is followed by a 1.0 s advance, twice the switch time set here.
    sim.setSwitchSeconds(0.5);
    // Both lists start with the datagrams from before any command and then get one of each after
    // every command, so kvs[i] and kvk[i] describe the same moment.
    QList<QByteArray> kvs{sim.statusDatagram(VacuumSimulator::Kvs)};
    QList<QByteArray> kvk{sim.statusDatagram(VacuumSimulator::Kvk)};
    for (const char* command : {"NL1 ON", "NZ1 ON", "VP2 ON", "ND1 ON"}) {
        sim.apply(VacuumSimulator::Kvs, QString::fromLatin1(command));
        sim.advance(1.0);
        kvs << sim.statusDatagram(VacuumSimulator::Kvs);
        kvk << sim.statusDatagram(VacuumSimulator::Kvk);
    }
    // After the pump-down, one Kvk command, an invalid chamber gauge and a NaN forced into a Kvs
    // value. After one more advance, each status is taken twice.
    sim.apply(VacuumSimulator::Kvk, QStringLiteral("ALG(2)"));
    sim.setGaugeValid(VacuumSimulator::Chamber, false);
    sim.force(VacuumSimulator::Kvs, QStringLiteral("Temp3"), std::numeric_limits<float>::quiet_NaN());
    sim.advance(1.0);
    kvs << sim.statusDatagram(VacuumSimulator::Kvs) << sim.statusDatagram(VacuumSimulator::Kvs);
    kvk << sim.statusDatagram(VacuumSimulator::Kvk) << sim.statusDatagram(VacuumSimulator::Kvk);
    write("fuzz_kvsstatus", "session", records(kvs));
    write("fuzz_kvkstatus", "session", records(kvk));
    // kvs[1] and kvk[1] are the datagrams from after the first command: one truncated copy and one
    // with a replaced prefix, followed by the next intact datagram.
    write("fuzz_kvsstatus", "rejected", records({kvs[1].left(144), QByteArray("VP") + kvs[1].mid(2), kvs[2]}));
    write("fuzz_kvkstatus", "rejected", records({kvk[1].left(100), QByteArray("VP") + kvk[1].mid(2), kvk[2]}));
}

// ---- frame reader: [link][split][stop] + stream -------------------------------------------------

QByteArray stream(quint8 link, quint8 split, quint8 stopAt, const QList<QByteArray>& frames)
{
    // The three leading bytes are the link, split and stop values the frame reader harness takes
    // first; char() keeps only the low byte of each.
    QByteArray out;
    out.append(char(link)).append(char(split)).append(char(stopAt));
    for (const QByteArray& frame : frames)
        out += frame;
    return out;
}

QByteArray text(const char* line)
{
    // QByteArray built from a const char* ends at the first zero byte, so text("ERROR 12\0tail")
    // carries only "ERROR 12".
    return LinkFrame::encode(LinkFrame::PV, QByteArray(line));
}

void frameSeeds()
{
    VacuumSimulator sim;
    // Three of the simulator's Kvs constants plus one record made here with a 90-character name,
    // encoded together as one payload.
    const QByteArray constants = VacConsts::encode(sim.constants(VacuumSimulator::Kvs).mid(0, 3)
                                                   + QVector<VacConstRecord>{VacConsts::make(3, 1e6f, QString(90, QLatin1Char('x')))});
    write("fuzz_framereader", "drive", stream(0, 0, 0, {text("DRIVE ON"), text("ERROR 12\0tail"), text("")}));
    write("fuzz_framereader", "drive-split", stream(0, 3, 0, {text("EXEC_1(/programs/_temp1.npg)"), text("OK")}));
    write("fuzz_framereader", "kvs-consts",
          stream(1, 0, 0, {text("VP1 OPEN"), LinkFrame::encode(LinkFrame::RV, constants)}));
    // The payload is the constants followed by the first 50 bytes of a second copy, so a record
    // breaks off inside the frame.
    write("fuzz_framereader", "kvk-consts-split",
          stream(2, 40, 0, {LinkFrame::encode(LinkFrame::QV, constants + constants.left(50)), text("DOOR")}));
    write("fuzz_framereader", "kvk-wrong-consts",
          stream(2, 0, 0, {LinkFrame::encode(LinkFrame::RV, constants)}));
    write("fuzz_framereader", "generic", stream(3, 5, 0, {LinkFrame::encode(LinkFrame::SQ, "OK 3 elements")}));
    write("fuzz_framereader", "stopped-in-frame",
          stream(1, 1, 9, {LinkFrame::encode(LinkFrame::RV, constants)}));
    // Only the first 7 bytes of the encoded frame are kept.
    write("fuzz_framereader", "cut-short", stream(0, 0, 0, {text("PARTIAL").left(7)}));
}

// ---- generic link: [count][type codes] + datagrams ----------------------------------------------

QByteArray le32(float value)
{
    // The float's bytes in little-endian order.
    char bytes[4];
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, 4);
}

void genericSeeds()
{
    // One element of every type code, records in subscription order: sensor on/off, the alternate
    // sensor on/off, sensor number (valid, number, raw), its alternate, variable on/off, its
    // alternate, variable number; code 7 has no record.
    const QByteArray types("\x00\x01\x02\x03\x04\x05\x06\x07", 8);
    QByteArray payload;
    payload += QByteArray("\x01\x01\x01\x00", 4);
    payload += '\x01' + le32(12.5f) + le32(250.0f);
    payload += '\x00' + le32(500.0f) + le32(std::numeric_limits<float>::quiet_NaN());
    payload += QByteArray("\x01\x00", 2);
    payload += le32(-3.0f);
    const QByteArray message = LinkFrame::encode(LinkFrame::SQ, payload);

    // A one-byte element count (8 here), followed by the eight type codes, forms the prefix the
    // harness reads before the datagrams.
    QByteArray whole(1, char(types.size()));
    whole += types;
    write("fuzz_genericlink", "whole", whole + records({message, message}));
    // The message is split at byte 7 and byte 16 into three records of 7, 9 and the remaining
    // bytes.
    write("fuzz_genericlink", "continued", whole + records({message.left(7), message.mid(7, 9), message.mid(16)}));
    // A message whose payload is cut to 10 bytes, a bare 3-byte record, and the message with its
    // first two bytes replaced by "PV", ahead of one intact message.
    write("fuzz_genericlink", "short-then-foreign",
          whole + records({LinkFrame::encode(LinkFrame::SQ, payload.left(10)), QByteArray("SQ\x05", 3),
                           QByteArray("PV") + message.mid(2), message}));
}

// ---- users file: written by the user manager --------------------------------------------------

class SilentBoxes : public MessageBoxSink
{
public:
    // Answers Ok without showing anything, so the manager's failure boxes, such as the missing
    // file on the first read, do not wait for a person.
    QMessageBox::StandardButton show(QMessageBox::Icon, QWidget*, const QString&, const QString&,
                                     QMessageBox::StandardButtons, QMessageBox::StandardButton) override
    {
        return QMessageBox::Ok;
    }
};

void usersSeeds()
{
    SilentBoxes boxes;
    // Installed before the manager exists and removed only after its destructor has written the
    // file.
    MessageBoxSink::install(&boxes);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("users.bin"));
    {
        Autorization::Manager manager(nullptr, nullptr, nullptr, nullptr, nullptr, path);
        // A missing file leaves m_lastReadClean true, so the write at the end keeps no backup
        // copy.
        manager.readUsers();  // none yet
        // Manager's members construct Administrator, Fixer and Operator in that order, and each
        // group appends itself, so at(0), at(1) and at(2) are those three groups.
        const QList<Autorization::AbstractUserGroup*> groups = manager.groups();
        // Users made directly rather than through addUser(), so nothing is written until the
        // manager is destroyed, when all three are written together.
        new Autorization::AbstractUser(&manager, QStringLiteral("ivan"), QString::fromUtf8("Иван Петров"),
                                       Autorization::passwordHash(QStringLiteral("1234")), groups.at(2));
        new Autorization::AbstractUser(&manager, QStringLiteral("master"), QStringLiteral("Setter"),
                                       Autorization::passwordHash(QStringLiteral("4321")), groups.at(1));
        new Autorization::AbstractUser(&manager, QStringLiteral("boss"), QString::fromUtf8("Главный"),
                                       Autorization::passwordHash(QStringLiteral("0")), groups.at(0));
    }  // the manager writes the file on its way out
    MessageBoxSink::install(nullptr);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        std::exit(1);
    const QByteArray users = file.readAll();
    write("fuzz_usersfile", "three-users", users);
    QByteArray moreThanHeld = users;
    // Byte 2 is the low byte of the little-endian user count. Setting it to 5 makes the header
    // claim five users while only the records of the three users added above follow.
    moreThanHeld[2] = '\x05';
    write("fuzz_usersfile", "count-beyond-records", moreThanHeld);
    // An MD5 hash is 16 bytes, so removing 7 bytes cuts into the hash of the last record.
    write("fuzz_usersfile", "cut-in-a-record", users.left(users.size() - 7));
}

// ---- point file: written by the point file's own formatter -------------------------------------

void pointSeeds()
{
    const QStringList axes = {"LX", "LY", "A", "B", "C", "D", "U1", "V"};
    write("fuzz_pointfile", "saved",
          PointFile::format(axes, {"120.50", "0.00", "-3.00", "359.99", "0.00", "0.00", "12.25", "-0.50"}));
    write("fuzz_pointfile", "short-with-empty-cell", PointFile::format(axes.mid(0, 3), {"1.00", "", "2.50"}));
    // Written by hand rather than by format(): CRLF and tab separators, a blank line, extra words,
    // nan and inf, a value beyond float range, a decimal comma, a hex float and an axis name not
    // in the list.
    write("fuzz_pointfile", "odd-numbers",
          "X\t1e3\r\nLY nan\n\n  A inf extra\nB 1e39\nC 12,5\nD -0.001\nU1 340282346638528859811704183484516925440\nV 0x1p3\nW 9\n");
}

// ---- settings file: written by QSettings the way the console writes it -------------------------

QByteArray settingsWritten(const std::function<void(QSettings&)>& fill)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("settings.ini"));
    {
        QSettings settings(path, QSettings::IniFormat);
        // Stores the Cyrillic note as UTF-8 text in the INI file.
        settings.setIniCodec("UTF-8");
        fill(settings);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        std::exit(1);
    return file.readAll();
}

void settingsSeeds()
{
    write("fuzz_settingsfile", "console", settingsWritten([](QSettings& settings) {
              settings.setValue(QStringLiteral("RateCalc/LinRate1"), 612.5f);
              settings.setValue(QStringLiteral("RateCalc/Diam"), -0.25f);
              settings.setValue(QStringLiteral("Point/Width_name"), 140);
              settings.setValue(QStringLiteral("FixedMove/FM_Absolute"), true);
              settings.setValue(QStringLiteral("Gui/Speed"), 3.75);
              settings.setValue(QStringLiteral("Network/DriveHost"), QStringLiteral("127.0.0.1"));
              settings.setValue(QStringLiteral("Note/Text"), QString::fromUtf8("Шов \"1\", @ночь; a=b"));
          }));
    QPen pen(Qt::red);
    // The pen, map, list, byte array and rect are stored by QSettings as @Variant or other escaped
    // values, not as plain text.
    pen.setDashPattern({1.0, 2.0, 3.0, 4.0});
    write("fuzz_settingsfile", "objects", settingsWritten([&pen](QSettings& settings) {
              settings.setValue(QStringLiteral("A/pen"), pen);
              settings.setValue(QStringLiteral("A/map"), QVariantMap{{QStringLiteral("k"), 1.5f}});
              settings.setValue(QStringLiteral("A/list"), QVariantList{1, 2.5f, QStringLiteral("x")});
              settings.setValue(QStringLiteral("A/bytes"), QByteArray("\0\xff(", 3));
              settings.setValue(QStringLiteral("A/rect"), QRect(1, 2, 3, 4));
          }));
    // Hand-made INI text with escapes, quoting, a line continuation, a commented-out line, a
    // section name with a percent escape and an @Invalid value.
    write("fuzz_settingsfile", "escapes",
          "[A]\nk=\\x40Variant(\\0\\0\\0\\x87\\x44\\x16\\0\\0)\nq=\"a, b\", \\101\\x0042, \"@Var\"iant(x\\\n"
          ")\n;c=@@Variant(\r\n[B%20C]\nd=@Invalid()\n");
}

}  // namespace

// ---- contour files: one program of each scheme and the example's damaged forms ------------------

void contourSeeds()
{
    write("fuzz_contourfile", "linear", ContourFile::write(QStringLiteral("шов1"), ContourSamples::linear()));
    write("fuzz_contourfile", "circular", ContourFile::write(QStringLiteral("k"), ContourSamples::circular()));
    const QByteArray ring = ContourFile::write(QStringLiteral("contour"), ContourSamples::ring());
    write("fuzz_contourfile", "ring", ring);
    // Half the bytes of the ring program, cut wherever that half ends.
    write("fuzz_contourfile", "ring-cut", ring.left(ring.size() / 2));
    QByteArray huge = ContourFile::write(QStringLiteral("x"), ContourSamples::linear());
    // QByteArray::replace changes every occurrence of "\n2\n", not just the first.
    huge.replace("\n2\n", "\n2000000000\n");
    write("fuzz_contourfile", "huge-count", huge);
    // Three technology rows, of which the file counts one.
    QByteArray rows = ContourFile::write(QStringLiteral("x"), ContourSamples::linear());
    // Again every occurrence of "\n3\n+" is replaced.
    rows.replace("\n3\n+", "\n1\n+");
    write("fuzz_contourfile", "rows-beyond-count", rows);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Exactly one argument, the corpus folder; anything else exits with status 2 before a file is
    // written.
    if (argc != 2) {
        QTextStream(stderr) << "usage: fuzz_seeds <corpus folder>\n";
        return 2;
    }
    g_root = QString::fromLocal8Bit(argv[1]);
    // The generators run one after another; any failed write ends the program with status 1
    // part-way through.
    driveSeeds();
    vacuumSeeds();
    frameSeeds();
    genericSeeds();
    usersSeeds();
    pointSeeds();
    settingsSeeds();
    contourSeeds();
    return 0;
}
