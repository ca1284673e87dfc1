/*
 * Tests the users module end to end: the manager's three groups and its built-in "su" user, login
 * and the users button, the binary users file, the validators and the registration dialog. Helpers
 * build file bytes by hand (a four-byte header of magic and count, then records of four
 * little-endian 16-bit fields followed by login, name and hash bytes), so written files are
 * compared byte for byte and damaged files are made on purpose. A manager reads the file only when
 * readUsers is called, and the tests expect it to write the file on exit and after each user
 * added. A file that was not read whole must be kept in a numbered ".bak" copy, and a file that is
 * not a regular file, or cannot be read, must never be replaced. init removes the file and its
 * copies before every test, so each test starts with no file.
 */
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QToolTip>
#include <QtEndian>
#include <QtTest>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "autorization.h"
#include "fixedpaths.h"
#include "fulldisk.h"
#include "messagelog.h"
#include "readonlyfolder.h"
#include "registrationdialog.h"
#include "testenv.h"
#include "validators.h"

using namespace Autorization;

namespace {

// Every box about the users file must carry this title; boxTexts marks any box whose title or icon
// differs.
const QString kFileBoxTitle = QStringLiteral("Система авторизации");
// Expected both for an absent file at start and for a write that failed (failedWriteIsReported,
// fullDiskKeepsTheUsers), so one text covers both cases.
const QString kNotFound = QStringLiteral("Файл \"/home/oper/bin/users.bin\" не найден");
// Expected when the header or a record's lengths are bad, and also at start when the name is a
// pipe or a folder.
const QString kFileError = QStringLiteral("Ошибка чтения файла \"/home/oper/bin/users.bin\"");
// Used twice: in the log line at start and, with a suffix, in each box that refuses a write over a
// pipe or folder.
const QString kNotRegular = QStringLiteral("Файл \"/home/oper/bin/users.bin\" не является обычным файлом");
const QString kUnreadable = QStringLiteral("Файл \"/home/oper/bin/users.bin\" не удалось прочитать");
// Appended to kNotRegular or kUnreadable, after a "[W]" prefix, to form the single log line the
// start emits.
const QString kNotReadLine = QStringLiteral(": пользователи из него не прочитаны");
// The whole text must match: it names the full range of copy names, ".bak" and then ".bak.2"
// through ".bak.99", 99 in all (see the loop in noRoomForACopy).
const QString kNoRoomForACopy = QStringLiteral(
    "Файл \"/home/oper/bin/users.bin\" прочитан не полностью, и для ещё одной его копии нет места: заняты все "
    "имена копий от users.bin.bak до users.bin.bak.99 в той же папке. Пользователи не записаны, файл оставлен "
    "как был; перенесите эти копии в другую папку.");

// One such box is expected for each record that is refused for its content (a duplicate login,
// "su", an unknown group, text that cannot be written back), naming the login as decoded.
QString userError(const QString& login)
{
    return QStringLiteral("Ошибка чтения пользователя \"") + login + QLatin1Char('"');
}

// Writes the low 16 bits little-endian, so 0xF4A0 gives the bytes a0 f4 and -1 gives ff ff (used
// as an unknown group below).
QByteArray u16(int value)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian<quint16>(quint16(value), bytes.data());
    return bytes;
}

// fileHeader(1) gives a0 f4 01 00; the magic parameter exists only so "wrong magic" can pass
// another value.
QByteArray fileHeader(int count, int magic = 0xF4A0) { return u16(magic) + u16(count); }

// The raw 16 digest bytes, not hex text: that is what a record's hash field holds (see
// writtenFileIsExact).
QByteArray md5(const QByteArray& password)
{
    return QCryptographicHash::hash(password, QCryptographicHash::Md5);
}

// No terminators or padding: the lengths alone tell the reader where each field ends. Example:
// recordOf("ivan") is 8 header bytes + 4 + 9 ("Name ivan") + 16 = 37 bytes.
QByteArray record(const QByteArray& login, const QByteArray& name, const QByteArray& hash,
                  int group)
{
    return u16(login.size()) + u16(name.size()) + u16(hash.size()) + u16(group) + login + name
        + hash;
}

// Group 2 is the operator group, the first of the file's users who may log in but not see the
// users button; every record made here has the password "1234".
QByteArray recordOf(const char* login, int group = 2)
{
    return record(login, QByteArray("Name ") + login, md5("1234"), group);
}

// Passes null for four of the manager's widgets and the optional users button; it does not read
// the file, so each test decides whether readUsers runs before the manager's destructor writes.
std::unique_ptr<Manager> makeManager(QPushButton* usersButton = nullptr)
{
    return std::make_unique<Manager>(nullptr, nullptr, nullptr, nullptr, usersButton,
                                     FixedPaths::usersFile());
}

// Builds the user with the manager as its parent; the tests rely on the user then appearing in
// manager.users() and being written. group indexes groups(), so only 0 to 2 are valid here.
AbstractUser* addUser(AbstractManager& manager, const QString& login, const QString& name,
                      const QByteArray& hash, int group)
{
    return new AbstractUser(&manager, login, name, hash, manager.groups()[group]);
}

// A registration dialog over a manager that holds "su" and the operator "ivan".
struct Registration {
    // Declared first so that it is destroyed last: boxes raised while the manager is torn down
    // (the exit write) are still recorded.
    RecordingBoxes recorder;
    std::unique_ptr<Manager> manager = makeManager();
    // A large parent window, so the dialog has the room of the installation's screen.
    QWidget window;
    // Declared after window, so it is destroyed before it; deleting a child widget removes it from
    // its parent, so the window does not delete it a second time.
    std::unique_ptr<RegistrationDialog> dialog;

    Registration()
    {
        // Gives the dialog an existing login to clash with, beside the built-in "su".
        addUser(*manager, "ivan", "Иван", md5("1234"), 2);
        window.resize(1920, 1200);
        dialog = std::make_unique<RegistrationDialog>(&window, "Добавление пользователя",
                                                      manager.get());
    }
};

// Starts at 1 because users()[0] is always the built-in "su" in these tests, and it is never
// stored in the file; what remains is the file's users in file order.
QStringList fileLogins(const AbstractManager& manager)
{
    QStringList logins;
    for (int i = 1; i < manager.users().size(); ++i)
        logins << manager.users().at(i)->login();
    return logins;
}

// A failed open gives an empty array, so a missing file compares equal to an empty one; callers
// compare against non-empty bytes or check existence separately.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed check records the failure and returns from this helper only; the calling test goes on.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// Keeps the order in which boxes were shown. A box with the wrong icon or title adds a marker
// entry before its text, so the comparison with the expected list fails and names the title.
QStringList boxTexts(const RecordingBoxes& recorder, QMessageBox::Icon icon, const QString& title)
{
    QStringList texts;
    for (const RecordingBoxes::Box& box : recorder.boxes) {
        if (box.icon != icon || box.title != title)
            texts << QStringLiteral("<wrong icon or title: %1>").arg(box.title);
        texts << box.text;
    }
    return texts;
}

// The first copy is "users.bin.bak"; later ones append ".2" up to ".99".
const QString kBackup = QStringLiteral(".bak");

// The copies of the users file kept beside it, files and folders alike.
void removeCopies()
{
    // Both files and folders count as copies, since noRoomForACopy puts a folder among them; each
    // must be removed or the check fails.
    const QDir folder = QFileInfo(FixedPaths::usersFile()).dir();
    for (const QString& copy : folder.entryList({QStringLiteral("users.bin.bak*")}, QDir::AllEntries | QDir::NoDotAndDotDot))
        QVERIFY(QFileInfo(folder.filePath(copy)).isDir() ? QDir(folder.filePath(copy)).removeRecursively()
                                                           : QFile::remove(folder.filePath(copy)));
}

// The users file's name as something else than a file: a named pipe or a folder.
void makeNonFile(const QString& kind)
{
    // Encoded for the POSIX calls below, which take a local 8-bit path.
    const QByteArray path = QFile::encodeName(FixedPaths::usersFile());
    // Any kind other than "named pipe" makes a folder, created at the file's own path with its
    // parents.
    if (kind == QLatin1String("named pipe"))
        QCOMPARE(::mkfifo(path.constData(), 0600), 0);
    else
        QVERIFY(QDir().mkpath(FixedPaths::usersFile()));
}

// What stands under the users file's name: "named pipe", "folder", "file" or "nothing".
QString standing()
{
    // lstat does not follow a symbolic link, so a link under the name reports "file", neither
    // "named pipe" nor "folder".
    struct stat st {};
    // Any lstat failure, not only a missing entry, reports "nothing".
    if (::lstat(QFile::encodeName(FixedPaths::usersFile()).constData(), &st) != 0)
        return QStringLiteral("nothing");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("named pipe");
    return S_ISDIR(st.st_mode) ? QStringLiteral("folder") : QStringLiteral("file");
}

// Lets go of a reader that waits in the open of the named pipe under the users file's name:
// after `boundMs`, it opens the pipe for writing and closes it again, as often as a reader comes,
// so that a test whose reader hangs fails instead of hanging. Counts how often it had to.
class PipeReleaser
{
public:
    // m_thread is declared last, so it starts only after m_path and both atomics are initialised,
    // and run never sees them unset.
    explicit PipeReleaser(int boundMs)
        : m_path(QFile::encodeName(FixedPaths::usersFile())), m_thread([this, boundMs] { run(boundMs); })
    {
    }
    // run checks m_stop every 10 ms, so the join waits at most about one sleep plus one open.
    ~PipeReleaser()
    {
        m_stop = true;
        m_thread.join();
    }
    // Copying is removed because the running thread captures this.
    PipeReleaser(const PipeReleaser&) = delete;
    PipeReleaser& operator=(const PipeReleaser&) = delete;

    // 0 after a test means no reader ever sat in the pipe's open long enough for the releaser to
    // act.
    int released() const { return m_released; }

private:
    // waited grows by 10 per loop, so with boundMs 3000 the first open is tried after about 300
    // sleeps, about 3 s; before that the loop only sleeps.
    void run(int boundMs)
    {
        for (int waited = 0; !m_stop; waited += 10) {
            // The sleep comes first, so a stop request is seen within 10 ms even before the bound
            // is reached.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (waited < boundMs)
                continue;
            // Succeeds only while a reader has the pipe open (or waits in its open).
            const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            // An open for writing with O_NONBLOCK on a FIFO fails when no reader has it open, so
            // success means a reader was there; opening and closing lets its blocked open return
            // and it then reads end of file.
            if (fd >= 0) {
                ::close(fd);
                ++m_released;
            }
        }
    }

    // Encoded once here, so the thread never touches a QString.
    const QByteArray m_path;
    // Written by the destructor and read by the thread, hence atomic.
    std::atomic<bool> m_stop{false};
    // Written by the thread and read by released() from the test's thread.
    std::atomic<int> m_released{0};
    std::thread m_thread;
};

}  // namespace

// Each slot runs with a fresh state: initTestCase makes the installation folders once, and init
// clears the users file and its copies before every test. Managers are created and destroyed
// inside the tests, because their destructors write the users file and the tests check what was
// written.
class TestUsers : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests, so FixedPaths::usersFile() has a folder to live in.
    void initTestCase() { TestEnv::makeInstallationFolders(); }

    // Earlier tests may leave a folder, a named pipe or a file under the name; the folder needs a
    // recursive removal, while QFile::remove handles the rest and does nothing when the name is
    // free.
    void init()
    {
        if (QFileInfo(FixedPaths::usersFile()).isDir())
            QVERIFY(QDir(FixedPaths::usersFile()).removeRecursively());
        QFile::remove(FixedPaths::usersFile());
        removeCopies();
    }

    // With no file read, the manager holds only the built-in user and its fixed groups.
    void groupsAndBuiltInUser()
    {
        RecordingBoxes boxes;
        auto manager = makeManager();
        const QList<AbstractUserGroup*>& groups = manager->groups();
        // Exactly three groups, with ids equal to their list positions.
        QCOMPARE(groups.size(), 3);
        const QStringList names{"Администратор", "Наладчик", "Оператор"};
        for (int id = 0; id < 3; ++id) {
            QCOMPARE(groups[id]->id(), id);
            QCOMPARE(groups[id]->name(), names[id]);
            // Group 0, the administrators, can be neither chosen for a new user nor removed;
            // groups 1 and 2 can be both.
            QCOMPARE(groups[id]->useable(), id != 0);
            QCOMPARE(groups[id]->removeable(), id != 0);
            QCOMPARE(manager->findUserGroup(id), groups[id]);
        }
        // An id past the last group finds nothing rather than wrapping or clamping.
        QVERIFY(!manager->findUserGroup(3));

        QCOMPARE(manager->users().size(), 1);
        AbstractUser* su = manager->users().first();
        QCOMPARE(su->login(), QStringLiteral("su"));
        QCOMPARE(su->name(), QStringLiteral("Администратор"));
        QCOMPARE(su->group(), groups[0]);
        // The built-in user's hash is the MD5 of its fixed password, compared as raw bytes.
        QCOMPARE(su->hash(), md5("62940571"));
        // Creating a manager logs nobody in.
        QVERIFY(!manager->currentUser());
    }

    // ---- login ---------------------------------------------------------------------------

    void logIn_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        // True only after a successful login to group 0 or 1 (su, boss, petr); an operator or any
        // failed login leaves the button hidden.
        QTest::addColumn<bool>("usersButtonShown");

        QTest::newRow("built-in user") << "su" << "62940571" << true << true;
        // Logins are compared case-sensitively, for the built-in user too.
        QTest::newRow("built-in, other case") << "SU" << "62940571" << false << false;
        QTest::newRow("built-in, wrong password") << "su" << "6294057" << false << false;
        QTest::newRow("operator") << "ivan" << "1234" << true << false;
        QTest::newRow("operator, other case") << "Ivan" << "1234" << false << false;
        // An empty password never matches the stored MD5 of "1234".
        QTest::newRow("operator, empty password") << "ivan" << "" << false << false;
        QTest::newRow("fixer") << "petr" << "5678" << true << true;
        QTest::newRow("administrator from the file") << "boss" << "0000" << true << true;
        // The stored hash is 20 bytes, so no 16-byte MD5 can equal it: the right password is still
        // refused.
        QTest::newRow("hash of another length") << "odd" << "1234" << false << false;
        QTest::newRow("nobody") << "nobody" << "1234" << false << false;
        QTest::newRow("empty") << "" << "" << false << false;
    }
    void logIn()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        QFETCH(bool, usersButtonShown);

        RecordingBoxes boxes;
        QWidget window;
        // Starts hidden so a failed login can be seen to leave it so.
        auto* usersButton = new QPushButton(&window);
        usersButton->hide();
        {
            auto manager = makeManager(usersButton);
            addUser(*manager, "ivan", "Иван", md5("1234"), 2);
            addUser(*manager, "petr", "Пётр", md5("5678"), 1);
            addUser(*manager, "boss", "Шеф", md5("0000"), 0);
            addUser(*manager, "odd", "Odd", md5("1234") + "xxxx", 2);

            // addUser needs no readUsers call: users added in memory can log in at once.
            QCOMPARE(manager->logIn(login, password), accepted);
            QCOMPARE(!usersButton->isHidden(), usersButtonShown);
            if (accepted) {
                QCOMPARE(manager->currentUser()->login(), login);
                // A later failure keeps the user who is logged in.
                QVERIFY(!manager->logIn(login, password + QLatin1Char('9')));
                QCOMPARE(manager->currentUser()->login(), login);
            } else {
                // A failed first login leaves nobody logged in.
                QVERIFY(!manager->currentUser());
            }
        }
    }

    // The button is set again on every successful login, not only the first: su shows it, an
    // operator hides it, and su shows it again.
    void privilegedButtonFollowsEveryLogin()
    {
        RecordingBoxes boxes;
        QWidget window;
        auto* usersButton = new QPushButton(&window);
        auto manager = makeManager(usersButton);
        addUser(*manager, "ivan", "Иван", md5("1234"), 2);
        QVERIFY(manager->logIn("su", "62940571"));
        QVERIFY(!usersButton->isHidden());
        QVERIFY(manager->logIn("ivan", "1234"));
        QVERIFY(usersButton->isHidden());
        QVERIFY(manager->logIn("su", "62940571"));
        QVERIFY(!usersButton->isHidden());
    }

    // ---- the users file ------------------------------------------------------------------

    void writtenFileIsExact()
    {
        RecordingBoxes boxes;
        {
            auto manager = makeManager();
            // Reading first makes the later write count as a clean rewrite, so no ".bak" copy is
            // expected.
            manager->readUsers();  // no file yet: the not-found box, nothing read
            addUser(*manager, "ivan", "Иван", md5("1234"), 2);
        }
        const QByteArray expected = QByteArray::fromHex(
            "a0f4" "0100"                        // magic, one user
            "0400" "0800" "1000" "0200"          // login 4, name 8, hash 16 bytes, operator
            "6976616e"                           // "ivan"
            "d098d0b2d0b0d0bd"                   // "Иван"
            "81dc9bdb52d04dc20036dbd8313ed055"); // MD5 of "1234"
        // 4 header bytes + 8 record-header bytes + 4 (login) + 8 (name) + 16 (hash) = 40.
        QCOMPARE(expected.size(), 40);
        QCOMPARE(readAll(FixedPaths::usersFile()), expected);
        // The only box is the one from reading a missing file; the write itself shows none.
        QCOMPARE(boxTexts(boxes, QMessageBox::Critical, kFileBoxTitle), QStringList{kNotFound});
        // Nothing was lost, so nothing is kept aside.
        QVERIFY(!QFile::exists(FixedPaths::usersFile() + kBackup));
    }

    void roundTrip()
    {
        RecordingBoxes boxes;
        // 63 two-byte characters plus one one-byte character: 127 UTF-8 bytes, the longest name
        // the reader accepts.
        const QString longName = QString(63, QChar(0x0416)) + QLatin1Char('x');  // 127 bytes
        // 31 bytes, the longest hash the reader accepts (32 is refused in read_data).
        const QByteArray oddHash = QByteArray(31, '\x07');
        {
            auto manager = makeManager();
            addUser(*manager, "ivan", "Иван", md5("1234"), 2);
            addUser(*manager, "petr", longName, md5("5678"), 1);
            // A 63-character login, also at the reader's limit, in the administrators' group.
            addUser(*manager, QString(63, QLatin1Char('L')), "B", oddHash, 0);
        }
        auto manager = makeManager();
        manager->readUsers();
        // A file written by the manager must read back with no box at all.
        QVERIFY(boxes.boxes.isEmpty());
        const QList<AbstractUser*>& users = manager->users();
        // su plus the three users written, in the order they were added.
        QCOMPARE(users.size(), 4);
        QCOMPARE(users[0]->login(), QStringLiteral("su"));
        QCOMPARE(users[1]->name(), QStringLiteral("Иван"));
        QCOMPARE(users[1]->group()->id(), 2);
        QCOMPARE(users[2]->name(), longName);
        QCOMPARE(users[2]->group()->id(), 1);
        QCOMPARE(users[3]->login(), QString(63, QLatin1Char('L')));
        QCOMPARE(users[3]->hash(), oddHash);
        QCOMPARE(users[3]->group()->id(), 0);
        // Logging in compares the MD5 of the typed password with the stored hash.
        QVERIFY(manager->logIn("petr", "5678"));
        QCOMPARE(manager->currentUser(), users[2]);
    }

    void read_data()
    {
        // A null array (QByteArray()) means no file is written; an empty but non-null one would
        // make an empty file.
        QTest::addColumn<QByteArray>("bytes");  // null: no file
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QStringList>("logins");
        QTest::addColumn<bool>("keptAside");  // the exit keeps the file as it was in ".bak"

        // 37 bytes (see recordOf), reused as the valid record around the damaged ones.
        const QByteArray ivan = recordOf("ivan");
        const QByteArray md = md5("1");
        // Nothing to lose, so the exit write keeps no copy.
        QTest::newRow("missing file") << QByteArray() << QStringList{kNotFound} << QStringList()
                                      << false;
        // Three bytes, one short of a header.
        QTest::newRow("short header") << QByteArray::fromHex("a0f400") << QStringList{kFileError}
                                      << QStringList() << true;
        // The magic differs in its lowest bit only, and that is enough to reject the whole file.
        QTest::newRow("wrong magic") << fileHeader(1, 0xF4A1) + ivan << QStringList{kFileError}
                                     << QStringList() << true;
        // A count of 1024 refuses the whole file; 1023 is the most the writer ever stores (see
        // writerKeepsTheReadersLimits).
        QTest::newRow("count above 1023") << fileHeader(1024) + ivan << QStringList{kFileError}
                                          << QStringList() << true;
        // A count of 0 reads no record, and the bytes after it are ignored without a box or a
        // copy.
        QTest::newRow("count 0") << fileHeader(0) + ivan << QStringList() << QStringList() << false;
        QTest::newRow("two users") << fileHeader(2) + ivan + recordOf("petr", 1) << QStringList()
                                   << QStringList{"ivan", "petr"} << false;
        // Fewer records than counted shows no box, yet the file is kept aside because users may be
        // missing.
        QTest::newRow("fewer records than the count")
            << fileHeader(3) + ivan << QStringList() << QStringList{"ivan"} << true;
        // Seven of a record header's eight bytes.
        QTest::newRow("short record header")
            << fileHeader(2) + ivan + ivan.left(7) << QStringList() << QStringList{"ivan"} << true;
        // Login 63, name 127 and hash 31 bytes are all accepted.
        QTest::newRow("lengths at their limits")
            << fileHeader(2) + ivan
                   + record(QByteArray(63, 'a'), QByteArray(127, 'n'), QByteArray(31, 'h'), 1)
            << QStringList() << QStringList{"ivan", QString(63, QLatin1Char('a'))} << false;
        // Login 3, name 1 and hash 1 byte: the smallest accepted.
        QTest::newRow("shortest lengths")
            << fileHeader(1) + record("abc", "n", "h", 2) << QStringList() << QStringList{"abc"}
            << false;
        // Each case has exactly one length just outside the accepted range.
        struct Outside {
            const char* name;
            QByteArray login, userName, hash;
        };
        const Outside outside[] = {
            {"login 2 bytes", "ab", "n", md},
            {"login 64 bytes", QByteArray(64, 'a'), "n", md},
            {"name 0 bytes", "abc", "", md},
            {"name 128 bytes", "abc", QByteArray(128, 'n'), md},
            {"hash 0 bytes", "abc", "n", ""},
            {"hash 32 bytes", "abc", "n", QByteArray(32, 'h')},
        };
        // The bad record sits between ivan and petr: the reader stops at the bad length, so petr
        // is lost and the file is kept aside.
        for (const Outside& o : outside)
            QTest::newRow(o.name) << fileHeader(3) + ivan + record(o.login, o.userName, o.hash, 2)
                                         + recordOf("petr")
                                  << QStringList{kFileError} << QStringList{"ivan"} << true;
        // The login length bytes are ff ff, which must be refused whether read as signed or
        // unsigned.
        QTest::newRow("negative login length")
            << fileHeader(2) + ivan + QByteArray::fromHex("ffff01000100" "0200") + "abcdnh"
            << QStringList{kFileError} << QStringList{"ivan"} << true;
        // The last hash byte is cut, so the body is shorter than its lengths say.
        QTest::newRow("short body")
            << fileHeader(2) + ivan + recordOf("petr").chopped(1) << QStringList{kFileError}
            << QStringList{"ivan"} << true;
        // "su" itself is too short for a record; with a NUL after it the login reads as "su".
        QTest::newRow("a record named su")
            << fileHeader(3) + ivan + record(QByteArray("su\0", 3), "S", md, 0) + recordOf("petr")
            << QStringList{userError("su")} << QStringList{"ivan", "petr"} << true;
        // The first ivan is kept; the second, in group 1, is refused, and reading goes on.
        QTest::newRow("the same login twice")
            << fileHeader(3) + ivan + recordOf("ivan", 1) + recordOf("petr")
            << QStringList{userError("ivan")} << QStringList{"ivan", "petr"} << true;
        // Groups 7 and ffff are unknown and refused each on its own; group 0 from the file is
        // accepted.
        QTest::newRow("unknown group")
            << fileHeader(3) + recordOf("ivan", 7) + recordOf("petr", 0) + recordOf("olga", -1)
            << QStringList{userError("ivan"), userError("olga")} << QStringList{"petr"} << true;
        // Records whose decoded login or name could not be written back: refused and kept aside,
        // never dropped silently by the next write.
        QTest::newRow("name empty before its NUL")
            << fileHeader(3) + ivan + record("olga", QByteArray("\0Olga", 5), md, 2) + recordOf("petr")
            << QStringList{userError("olga")} << QStringList{"ivan", "petr"} << true;
        // The decoded login "ab" is shorter than three characters, though four bytes are stored.
        QTest::newRow("login of 2 bytes before its NUL")
            << fileHeader(2) + record(QByteArray("ab\0x", 4), "Ab", md, 2) + ivan
            << QStringList{userError("ab")} << QStringList{"ivan"} << true;
        // 127 stored bytes, but not valid UTF-8: decoded and encoded again, the name no longer
        // fits the 127-byte limit, so it is refused.
        QTest::newRow("name that is no UTF-8 grows past 127 bytes")
            << fileHeader(2) + record("olga", QByteArray(127, '\xff'), md, 2) + ivan
            << QStringList{userError("olga")} << QStringList{"ivan"} << true;
        // As the fuzzer found it: "maste" with a name of zero bytes, then a record cut short.
        QTest::newRow("fuzzer: NUL name among damaged records")
            << QByteArray::fromHex("a0f4030004001500100002006976616ed0000000000000007cd09fd0b5d182d180d0bed0b281dc9b"
                                   "db52d04dc20036dbd8313ed05506000600100001006d6173746500000000000000003591bdf7860e"
                                   "1e4ee2fca79991121504000e0010000000626f7373d0ffffff93d0bbd0b0d0b2d0bdd18bd0b9cfcd"
                                   "208495d565ef66")
            << QStringList{userError("maste"), kFileError} << QStringList{"ivan"} << true;
        // The text after the NUL is dropped and the login reads as "petr"; this alone neither
        // shows a box nor keeps a copy.
        QTest::newRow("login with a NUL")
            << fileHeader(2) + record(QByteArray("petr\0xy", 7), "Пётр", md, 1) + ivan
            << QStringList() << QStringList{"petr", "ivan"} << false;
    }
    void read()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, logins);
        QFETCH(bool, keptAside);

        const QString path = FixedPaths::usersFile();
        // Readable by its owner only: it holds the password hashes, and so does a copy of it.
        if (!bytes.isNull()) {
            // Owner read and write only, so the check at the end can show that a copy keeps
            // exactly these permission bits.
            writeAll(path, bytes);
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0600), 0);
        }

        // Outside the block, so boxes from the manager's exit write are recorded too.
        RecordingBoxes recorder;
        {
            auto manager = makeManager();
            manager->readUsers();
            QCOMPARE(boxTexts(recorder, QMessageBox::Critical, kFileBoxTitle), boxes);
            QCOMPARE(fileLogins(*manager), logins);
            // Whatever the file holds, the built-in user stays first.
            QCOMPARE(manager->users().first()->login(), QStringLiteral("su"));
            // Cleared so the check after the block sees only boxes from the exit write.
            recorder.boxes.clear();
        }
        // The exit writes the file without a box.
        QVERIFY(recorder.boxes.isEmpty());
        // A copy is expected exactly for the rows that lost or refused data.
        QCOMPARE(QFile::exists(path + kBackup), keptAside);
        if (keptAside) {
            // The copy holds the original bytes unchanged, trailing bytes included.
            QCOMPARE(readAll(path + kBackup), bytes);
            struct stat st;
            QCOMPARE(::stat(QFile::encodeName(path + kBackup).constData(), &st), 0);
            // The mask keeps the permission bits only, dropping the file-type bits.
            QCOMPARE(st.st_mode & 07777, mode_t(0600));
        }

        // What was written reads back cleanly, with the same users.
        auto manager = makeManager();
        manager->readUsers();
        QVERIFY(recorder.boxes.isEmpty());
        QCOMPARE(fileLogins(*manager), logins);
    }

    // The start reads the file only as far as the largest file of its format reaches: every user
    // of a full file at the longest lengths comes back, also from a file that goes on beyond what
    // one read could hold in memory (2 GiB; holes here, no disk).
    void readsNoFurtherThanTheFormatReaches()
    {
        // The largest file the format allows: the maximum count, each record at the maximum
        // lengths.
        QByteArray bytes = fileHeader(kMaxFileUsers);
        QStringList logins;
        for (int i = 0; i < kMaxFileUsers; ++i) {
            // The number is padded on the left with 'u' to the full login length, so every login
            // differs; i = 5 gives "u…u5".
            const QByteArray login = QByteArray::number(i).rightJustified(kMaxLoginBytes, 'u');
            // i % 3 cycles through groups 0, 1 and 2, so every group occurs.
            bytes += record(login, QByteArray(kMaxNameBytes, 'n'), QByteArray(kMaxHashBytes, 'h'), i % 3);
            logins << QString::fromLatin1(login);
        }
        const QString path = FixedPaths::usersFile();
        writeAll(path, bytes);
        {
            QFile file(path);
            // 3 << 30 = 3221225472 bytes (3 GiB), more than 2 GiB; the extension is a hole, so it
            // uses no disk.
            QVERIFY(file.resize(qint64(3) << 30));
        }
        const MessageLog quiet;  // a line of the reader's for every user
        RecordingBoxes recorder;
        auto manager = makeManager();
        manager->readUsers();
        // The bytes past the last counted record raise no box, as with "count 0".
        QCOMPARE(boxTexts(recorder, QMessageBox::Critical, kFileBoxTitle), QStringList());
        QCOMPARE(fileLogins(*manager), logins);
    }

    void nulInLoginKeepsTheNameAndHash()
    {
        writeAll(FixedPaths::usersFile(),
                 fileHeader(1) + record(QByteArray("petr\0xy", 7), "Пётр", md5("42"), 1));
        RecordingBoxes recorder;
        auto manager = makeManager();
        manager->readUsers();
        // su plus one user: the record was accepted, not refused.
        QCOMPARE(manager->users().size(), 2);
        QCOMPARE(manager->users()[1]->name(), QStringLiteral("Пётр"));
        // The login is matched as "petr", and the name and hash read with it are the record's own.
        QVERIFY(manager->logIn("petr", "42"));
    }

    void writerKeepsTheReadersLimits()
    {
        RecordingBoxes recorder;
        {
            auto manager = makeManager();
            // Five users, each breaking one reader limit: a 64-character login, a 2-character
            // login, a 128-byte name (64 two-byte characters), an empty name, a 32-byte hash.
            addUser(*manager, QString(64, QLatin1Char('a')), "n", md5("1"), 2);
            addUser(*manager, "ab", "n", md5("1"), 2);
            addUser(*manager, "abc", QString(64, QChar(0x0416)), md5("1"), 2);
            addUser(*manager, "abd", "", md5("1"), 2);
            addUser(*manager, "abe", "n", QByteArray(32, 'h'), 2);
            // 1030 valid users, 7 more than the 1023 the file can count.
            for (int i = 0; i < 1030; ++i)
                addUser(*manager, QStringLiteral("user%1").arg(i), "n", md5("1"), 2);
        }
        // Skipping users the reader would refuse raises no box.
        QVERIFY(recorder.boxes.isEmpty());
        auto manager = makeManager();
        manager->readUsers();
        QVERIFY(recorder.boxes.isEmpty());
        const QStringList logins = fileLogins(*manager);
        // Only valid users are written, in order, stopping at 1023: user0 to user1022, with
        // user1023 to user1029 left out.
        QCOMPARE(logins.size(), 1023);
        QCOMPARE(logins.first(), QStringLiteral("user0"));
        QCOMPARE(logins.last(), QStringLiteral("user1022"));
        // Bytes 2 and 3 are the header's count.
        QCOMPARE(readAll(FixedPaths::usersFile()).mid(2, 2), u16(1023));
    }

    // A missing folder is made for the file; one that cannot be made (a file stands in its
    // place) is reported.
    void failedWriteIsReported()
    {
        const QString folder = QFileInfo(FixedPaths::usersFile()).absolutePath();
        const QString aside = folder + QStringLiteral(".aside");
        // With its folder renamed away, the users file's folder no longer exists.
        QVERIFY(QDir().rename(folder, aside));
        {
            RecordingBoxes recorder;
            {
                auto manager = makeManager();
                manager->readUsers();
            }
            QCOMPARE(boxTexts(recorder, QMessageBox::Critical, kFileBoxTitle), QStringList{kNotFound});
        }
        // The exit write made the missing folder and wrote the file into it.
        QVERIFY(QFile::exists(FixedPaths::usersFile()));
        QVERIFY(QDir(folder).removeRecursively());
        // A regular file now stands where the folder was, so no folder can be made there.
        writeAll(folder, "not a folder");
        {
            RecordingBoxes recorder;
            {
                auto manager = makeManager();
                manager->readUsers();
            }
            // The first box is from reading; the second, the same text, from the exit write that
            // failed.
            QCOMPARE(boxTexts(recorder, QMessageBox::Critical, kFileBoxTitle),
                     (QStringList{kNotFound, kNotFound}));
        }
        // Restores the real folder for the tests that follow.
        QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().rename(aside, folder));
    }

    // When the file cannot be kept aside (every name of a copy is taken, by files and folders
    // alike), the box says so and names the copies to clear; the old file stays untouched and the
    // users stay held. Once the copies are cleared, the next write keeps the file aside and writes
    // every user.
    void noRoomForACopy()
    {
        // The header counts 2 users but holds one record, so the read is not whole and the next
        // write needs a copy.
        const QByteArray bytes = fileHeader(2) + recordOf("ivan");  // counts a user it lacks
        writeAll(FixedPaths::usersFile(), bytes);
        // n = 1 makes ".bak" and n = 2 to 99 make ".bak.2" to ".bak.99": all 99 copy names are
        // taken.
        for (int n = 1; n <= 99; ++n) {
            const QString copy = FixedPaths::usersFile() + kBackup + (n > 1 ? QStringLiteral(".%1").arg(n) : QString());
            // One name is taken by a folder, to show that a folder counts as taken too.
            if (n == 50)
                QVERIFY(QDir().mkpath(copy));
            else
                writeAll(copy, "an earlier copy");
        }
        RecordingBoxes recorder;
        auto manager = makeManager();
        manager->readUsers();
        // Reading a short file raises no box of its own.
        QVERIFY(recorder.boxes.isEmpty());
        // Adding a user through the manager writes the file, and that write finds no free copy
        // name.
        manager->addUser("petr", "Пётр", md5("1234"), manager->groups()[2]);
        QCOMPARE(boxTexts(recorder, QMessageBox::Critical, kFileBoxTitle), QStringList{kNoRoomForACopy});
        // The file stays byte for byte as it was.
        QCOMPARE(readAll(FixedPaths::usersFile()), bytes);
        // The users stay held in memory, the new one included.
        QCOMPARE(fileLogins(*manager), (QStringList{"ivan", "petr"}));

        removeCopies();
        // With the names free, this write keeps the file aside and succeeds.
        manager->writeUsers();
        // Still only the earlier box: the successful write shows none.
        QCOMPARE(recorder.boxes.size(), 1);
        // The copy takes the first free name, ".bak", and holds the unread file's bytes.
        QCOMPARE(readAll(FixedPaths::usersFile() + kBackup), bytes);
        auto later = makeManager();
        later->readUsers();
        QCOMPARE(fileLogins(*later), (QStringList{"ivan", "petr"}));
    }

    // The last name of a copy is used too: with every name but ".99" taken, the file not read whole
    // is kept there, and the users are written.
    void lastNameOfACopyIsUsed()
    {
        const QByteArray bytes = fileHeader(2) + recordOf("ivan");  // counts a user it lacks
        writeAll(FixedPaths::usersFile(), bytes);
        // Takes ".bak" and ".bak.2" to ".bak.98", leaving only ".bak.99".
        for (int n = 1; n <= 98; ++n)
            writeAll(FixedPaths::usersFile() + kBackup + (n > 1 ? QStringLiteral(".%1").arg(n) : QString()),
                     "an earlier copy");
        RecordingBoxes recorder;
        {
            auto manager = makeManager();
            manager->readUsers();
            manager->addUser("petr", "Пётр", md5("1234"), manager->groups()[2]);
        }
        // With one free name left, writing shows no box.
        QCOMPARE(boxTexts(recorder, QMessageBox::Critical, kFileBoxTitle), QStringList());
        QCOMPARE(readAll(FixedPaths::usersFile() + kBackup + QStringLiteral(".99")), bytes);
        auto later = makeManager();
        later->readUsers();
        QCOMPARE(fileLogins(*later), (QStringList{"ivan", "petr"}));
    }

    // A named pipe or a folder under the file's name is no users file: the start says so at
    // once (a pipe never holds it up in its open), in the log too, and no write copies it or puts
    // a file in its place, saying why; the users held stay held.
    void nonFileIsNeitherReadNorWrittenOver_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("named pipe") << QStringLiteral("named pipe");
        QTest::newRow("folder") << QStringLiteral("folder");
    }
    void nonFileIsNeitherReadNorWrittenOver()
    {
        QFETCH(QString, kind);
        // Made before the manager exists, so readUsers meets it at once.
        makeNonFile(kind);
        RecordingBoxes recorder;
        QStringList lines;
        {
            // Had readUsers blocked in the pipe's open, the releaser would free it after about 3 s
            // and count it; for a folder no open for writing succeeds, so the count stays 0 as
            // well.
            const PipeReleaser releaser(3000);
            {
                auto manager = makeManager();
                // Collects every log line the manager emits, to check the single warning below.
                connect(manager.get(), &AbstractManager::message, this,
                        [&lines](const QString& line) { lines << line; });
                manager->readUsers();
                // One warning line, with the "[W]" prefix.
                QCOMPARE(lines, QStringList{QStringLiteral("[W]") + kNotRegular + kNotReadLine});
                // The start box is the general file error, not the not-regular text used in the
                // log.
                QCOMPARE(boxTexts(recorder, QMessageBox::Critical, kFileBoxTitle), QStringList{kFileError});
                // This add writes, and that write must refuse.
                manager->addUser("petr", "Пётр", md5("1234"), manager->groups()[2]);
                // The users held stay held, the new one included.
                QCOMPARE(fileLogins(*manager), QStringList{"petr"});
            }
            // 0: the read never waited in an open.
            QCOMPARE(releaser.released(), 0);
        }
        // The user added and the exit: each write says that the file was not written, and why.
        const QString notWritten = kNotRegular + QStringLiteral(": пользователи не записаны");
        // Three boxes: the start's, then one from the add's write and one from the exit write.
        QCOMPARE(boxTexts(recorder, QMessageBox::Critical, kFileBoxTitle),
                 (QStringList{kFileError, notWritten, notWritten}));
        // The pipe or folder is still what stands under the name.
        QCOMPARE(standing(), kind);
        const QDir folder = QFileInfo(FixedPaths::usersFile()).dir();
        // "users.bin?*" matches any name that begins with "users.bin" and has at least one more
        // character: copies and temporary files alike; Hidden and System widen the list to dot
        // files and special files.
        QCOMPARE(folder.entryList({QStringLiteral("users.bin?*")}, QDir::AllEntries | QDir::Hidden | QDir::System),
                 QStringList());
    }

    // A file that is there but cannot be read (no permission to read it; more links on the way
    // than the kernel follows) is never replaced: the start says so in the log and in the box, and
    // each write says why it did not write. The file keeps every user it had.
    void unreadableFileIsNeverReplaced_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("no read permission") << "no read permission";
        QTest::newRow("41 links in all") << "41 links in all";
    }
    void unreadableFileIsNeverReplaced()
    {
        QFETCH(QString, kind);
        // Three users, to show that none of them is lost.
        const QByteArray bytes = fileHeader(3) + recordOf("ivan") + recordOf("olga") + recordOf("petr");
        // The folder of the users file; the links case renames it to "card" and puts a link in its
        // place.
        const QString bin = QFileInfo(FixedPaths::usersFile()).absolutePath();
        const QString card = bin + QStringLiteral(".card");
        QString file = FixedPaths::usersFile();
        // Emplaced only for the no-permission row, and reset before read permission is restored.
        std::optional<PermissionsHold> permissions;
        if (kind == QLatin1String("no read permission")) {
            writeAll(file, bytes);
            // The owner may write but not read the file.
            QVERIFY(QFile::setPermissions(file, QFileDevice::WriteOwner));
        } else {
            // The folder of the users file a link to the card, and the file a chain of 40 links on it.
            QVERIFY(QDir().rename(bin, card));
            QVERIFY(QFile::link(card, bin));
            // The users file's real bytes live under another name inside the real folder.
            file = card + QStringLiteral("/users.real");
            writeAll(file, bytes);
            QString previous = QStringLiteral("users.real");
            // l1 points at users.real and each later link at the one before, up to l39; the
            // targets are relative, so they resolve inside the real folder.
            for (int i = 1; i <= 39; ++i) {
                QVERIFY(QFile::link(previous, card + QStringLiteral("/l%1").arg(i)));
                previous = QStringLiteral("l%1").arg(i);
            }
            // users.bin is the 40th link in the chain, and with the folder link the path crosses
            // 41, one more than Linux follows, so opening it fails.
            QVERIFY(QFile::link(previous, card + QStringLiteral("/users.bin")));
        }
        RecordingBoxes recorder;
        QStringList lines;
        {
            if (kind == QLatin1String("no read permission"))
                permissions.emplace();
            auto manager = makeManager();
            connect(manager.get(), &AbstractManager::message, this, [&lines](const QString& line) { lines << line; });
            manager->readUsers();
            // One warning line for the unreadable file.
            QCOMPARE(lines, QStringList{QStringLiteral("[W]") + kUnreadable + kNotReadLine});
            // This add writes, and that write must refuse.
            manager->addUser("anna", "Анна", md5("1234"), manager->groups()[2]);
        }
        permissions.reset();
        const QString notWritten = kUnreadable + QStringLiteral(" при запуске: пользователи не записаны, файл оставлен как был");
        // The start box is the not-found text, then the add's write and the exit write each refuse
        // with the longer text.
        QCOMPARE(boxTexts(recorder, QMessageBox::Critical, kFileBoxTitle), (QStringList{kNotFound, notWritten, notWritten}));
        // Restores owner read so readAll can check the bytes; in the links case the real file
        // already has these bits.
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(readAll(file), bytes);
        // No copy or hidden temporary file was left beside the real file.
        QCOMPARE(QDir(QFileInfo(file).path()).entryList({QStringLiteral("*.bak*"), QStringLiteral(".users*")},
                                                        QDir::AllEntries | QDir::Hidden | QDir::System),
                 QStringList());
        // Only the links case changed the folders: the link and the real folder go, and an empty
        // folder takes the old name.
        if (kind != QLatin1String("no read permission")) {
            QVERIFY(QFile::remove(bin));
            QVERIFY(QDir(card).removeRecursively());
            QVERIFY(QDir().mkpath(bin));
        }
    }

    // Every file that was not read whole gets a copy of its own: an earlier copy may hold the
    // only record of users the later file lost.
    void everyUncleanReadKeepsItsOwnCopy()
    {
        // A count of 3 with two records: not read whole.
        const QByteArray first = fileHeader(3) + recordOf("ivan") + recordOf("petr");
        // A count of 2 with ivan and one stray byte, too short for a record header: not read whole
        // either.
        const QByteArray second = fileHeader(2) + recordOf("ivan") + QByteArray("\x05", 1);
        RecordingBoxes recorder;
        // Each pass writes the bytes, reads them, and lets the manager's destructor write at the
        // end of the pass.
        for (const QByteArray& bytes : {first, second}) {
            writeAll(FixedPaths::usersFile(), bytes);
            auto manager = makeManager();
            manager->readUsers();
        }
        // Neither unclean read shows a box.
        QVERIFY(recorder.boxes.isEmpty());
        // The first file keeps ".bak"; the second does not overwrite it but takes ".bak.2".
        QCOMPARE(readAll(FixedPaths::usersFile() + kBackup), first);
        QCOMPARE(readAll(FixedPaths::usersFile() + kBackup + QStringLiteral(".2")), second);
        // What is left is one user: ivan from the second file, with a count of 1.
        QCOMPARE(readAll(FixedPaths::usersFile()), fileHeader(1) + recordOf("ivan"));
    }

    // A user added while the disk takes no more data: the box says the file was not written, and
    // the file keeps every user it had. Once there is room, the exit writes them all.
    void fullDiskKeepsTheUsers_data()
    {
        FullDisk::addColumn();
        FullDisk::addRows();
    }
    void fullDiskKeepsTheUsers()
    {
        QFETCH(int, disk);
        FullDisk full(FullDisk::Kind(disk), QFileInfo(FixedPaths::usersFile()).absolutePath());
        // Skipped where this kind of full disk cannot be made.
        if (!full.unavailable().isEmpty())
            QSKIP(qPrintable(full.unavailable()));
        const QByteArray bytes = fileHeader(2) + recordOf("ivan") + recordOf("olga", 1);
        writeAll(FixedPaths::usersFile(), bytes);
        RecordingBoxes recorder;
        {
            auto manager = makeManager();
            manager->readUsers();
            // Filled only after reading, so the read itself succeeds.
            full.fill();
            manager->addUser("petr", "Пётр", md5("1234"), manager->groups()[2]);
            // The failed write shows the not-found text.
            QCOMPARE(boxTexts(recorder, QMessageBox::Critical, kFileBoxTitle), QStringList{kNotFound});
            // The old file stays whole: a failed write leaves it as it was.
            QCOMPARE(readAll(FixedPaths::usersFile()), bytes);
            // Freed before the block ends, so the exit write has room.
            full.free();
        }
        // Still only the one box: the exit write succeeded.
        QCOMPARE(recorder.boxes.size(), 1);
        auto manager = makeManager();
        manager->readUsers();
        // All three users come back: the exit write held the user added while the disk was full.
        QCOMPARE(fileLogins(*manager), (QStringList{"ivan", "olga", "petr"}));
    }

    // A manager that never read the file does not silently replace it.
    void unreadFileIsKeptAside()
    {
        const QByteArray bytes = fileHeader(1) + recordOf("ivan");
        writeAll(FixedPaths::usersFile(), bytes);
        RecordingBoxes recorder;
        // The manager is created and destroyed without readUsers, so its exit write keeps the file
        // in ".bak" first.
        makeManager().reset();
        QVERIFY(recorder.boxes.isEmpty());
        QCOMPARE(readAll(FixedPaths::usersFile() + kBackup), bytes);
        // Four bytes: the header with a count of 0, since su is not stored.
        QCOMPARE(readAll(FixedPaths::usersFile()), fileHeader(0));
    }

    // ---- validators ----------------------------------------------------------------------

    void validators_data()
    {
        QTest::addColumn<QString>("validator");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("tip");  // "-": the tip on screen stays; "": it is removed

        // The states are stored as int, since the column holds plain ints.
        const int invalid = QValidator::Invalid;
        const int intermediate = QValidator::Intermediate;
        const int acceptable = QValidator::Acceptable;
        const QString emptyLogin = QStringLiteral("Поле 'Логин' не может быть пустым!");

        // Two letters are intermediate and leave the earlier tip on screen.
        QTest::newRow("name: two letters") << "name" << "Ив" << intermediate << "-";
        QTest::newRow("name: blanks") << "name" << "   " << intermediate << "-";
        // One letter between blanks is accepted, while three blanks alone are not.
        QTest::newRow("name: a letter in blanks") << "name" << " И " << acceptable << "";
        // The name limit is in UTF-8 bytes, as in the file: 127 accepted, 128 (64 two-byte
        // characters) not.
        QTest::newRow("name: 127 bytes") << "name" << QString(63, QChar(0x0416)) + "x"
                                         << acceptable << "";
        QTest::newRow("name: 128 bytes") << "name" << QString(64, QChar(0x0416)) << intermediate
                                         << "-";

        QTest::newRow("login: empty") << "login" << "" << intermediate << emptyLogin;
        // A blank inside a login makes it invalid, not just intermediate.
        QTest::newRow("login: blank") << "login" << "iv an" << invalid
                                      << "Допускается использовать только латинские буквы и цифры!";
        QTest::newRow("login: Cyrillic") << "login" << "Иван" << invalid
                                         << "Допускается использовать только латинские буквы и цифры!";
        // The plain login validator takes a single letter; only the new-login validator asks for
        // three.
        QTest::newRow("login: one letter") << "login" << "a" << acceptable << "";
        QTest::newRow("login: letters and digits") << "login" << "Ivan42" << acceptable << "";

        // An existing login, the built-in one included, is intermediate with a tip that names it.
        QTest::newRow("new login: existing") << "new" << "ivan" << intermediate
                                             << "Пользователь с именем \"ivan\" уже существует!";
        QTest::newRow("new login: built-in") << "new" << "su" << intermediate
                                             << "Пользователь с именем \"su\" уже существует!";
        // Uniqueness is case-sensitive, as logIn is.
        QTest::newRow("new login: other case") << "new" << "Ivan" << acceptable << "";
        QTest::newRow("new login: empty") << "new" << "" << intermediate << emptyLogin;
        QTest::newRow("new login: dash") << "new" << "iv-an" << invalid
                                         << "Допускается использовать только латинские буквы и цифры";
        QTest::newRow("new login: two letters") << "new" << "ab" << intermediate
                                                << "Логин должен быть не короче 3 символов";
        QTest::newRow("new login: three letters") << "new" << "abc" << acceptable << "";

        // A password must be digits only and at least four long.
        QTest::newRow("password: empty") << "password" << "" << intermediate
                                         << "Поле 'Пароль' не может быть пустым!";
        QTest::newRow("password: letter") << "password" << "12a" << invalid
                                          << "Для пароля допускается использовать только цифры!";
        QTest::newRow("password: three digits") << "password" << "123" << intermediate
                                                << "Пароль должен быть не короче 4 символов!";
        QTest::newRow("password: four digits") << "password" << "1234" << acceptable << "";
    }
    void validators()
    {
        QFETCH(QString, validator);
        QFETCH(QString, input);
        QFETCH(int, state);
        QFETCH(QString, tip);

        RecordingBoxes recorder;
        auto manager = makeManager();
        addUser(*manager, "ivan", "Иван", md5("1234"), 2);
        QWidget dialog;
        // A visible-size parent so the validators' tips have a place on screen.
        dialog.setGeometry(100, 200, 300, 100);
        NameValidator name;
        LoginValidator login(&dialog);
        NewLoginValidator newLogin(&dialog, manager.get());
        PasswordValidator password(&dialog);
        // Picks the validator named in the row.
        QValidator* tested = validator == "name" ? static_cast<QValidator*>(&name)
            : validator == "login"               ? static_cast<QValidator*>(&login)
            : validator == "new"                 ? static_cast<QValidator*>(&newLogin)
                                                 : static_cast<QValidator*>(&password);

        QToolTip::hideText();
        // Hiding may not take effect at once, so the test waits until no tip shows before placing
        // its own.
        QVERIFY(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
        const QString sentinel = QStringLiteral("earlier tip");
        // A known tip, so the test can tell a tip left alone from one replaced or removed.
        QToolTip::showText(QPoint(5, 5), sentinel, &dialog);
        QVERIFY(QToolTip::isVisible());

        // validate takes the cursor position by reference; its value plays no part here.
        int pos = 0;
        QCOMPARE(int(tested->validate(input, pos)), state);
        // "-": the validator left the earlier tip untouched.
        if (tip == "-") {
            QVERIFY(QToolTip::isVisible());
            QCOMPARE(QToolTip::text(), sentinel);
        } else if (tip.isEmpty()) {
            // Removal may be deferred, so the test waits for it.
            QVERIFY(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
        } else {
            QVERIFY(QToolTip::isVisible());
            QCOMPARE(QToolTip::text(), tip);
        }
    }

    // ---- registration check --------------------------------------------------------------

    void accessLevels()
    {
        Registration r;
        QComboBox* access = r.dialog->cbAccess;
        // Two choices only: the administrators' group is not offered.
        QCOMPARE(access->count(), 2);
        QCOMPARE(access->itemText(0), QStringLiteral("Наладчик"));
        QCOMPARE(access->itemText(1), QStringLiteral("Оператор"));
        QCOMPARE(access->currentIndex(), 0);
        // The first item maps to group 1, not group 0, so indexes are offset by one.
        QCOMPARE(r.dialog->getUserGroup(), r.manager->groups()[1]);
        access->setCurrentIndex(1);
        QCOMPARE(r.dialog->getUserGroup(), r.manager->groups()[2]);
        access->clear();
        // With no item chosen, no group is returned.
        QVERIFY(!r.dialog->getUserGroup());
    }

    void checkInformation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("check");
        QTest::addColumn<bool>("noAccessLevel");
        QTest::addColumn<QString>("warning");  // empty: accepted

        const QString nameWrong = QStringLiteral("Поле \"Отображаемое имя:\" заполнено неверно!");
        const QString loginWrong = QStringLiteral("Поле \"Логин:\" заполнено неверно!");
        const QString passwordWrong = QStringLiteral("Поле \"Пароль:\" заполнено неверно!");

        QTest::newRow("in order") << "Пётр Петров" << "petr" << "1234" << "1234" << false << "";
        QTest::newRow("name of two letters") << "Пё" << "petr" << "1234" << "1234" << false
                                             << nameWrong;
        QTest::newRow("name of blanks") << "   " << "petr" << "1234" << "1234" << false
                                        << nameWrong;
        QTest::newRow("letter in blanks") << " П " << "petr" << "1234" << "1234" << false << "";
        QTest::newRow("name over 127 bytes") << QString(64, QChar(0x0416)) << "petr" << "1234"
                                             << "1234" << false << nameWrong;
        QTest::newRow("existing login") << "Иван" << "ivan" << "1234" << "1234" << false
                                        << loginWrong;
        QTest::newRow("login of two letters") << "Иван" << "ab" << "1234" << "1234" << false
                                              << loginWrong;
        QTest::newRow("login of three letters") << "Иван" << "abc" << "1234" << "1234" << false
                                                << "";
        QTest::newRow("empty login") << "Иван" << "" << "1234" << "1234" << false << loginWrong;
        QTest::newRow("short password") << "Иван" << "abc" << "123" << "123" << false
                                        << passwordWrong;
        QTest::newRow("passwords differ") << "Иван" << "abc" << "1234" << "1235" << false
                                          << "Пароли не совпадают";
        QTest::newRow("confirmation empty") << "Иван" << "abc" << "1234" << "" << false
                                            << "Пароли не совпадают";
        QTest::newRow("no access level") << "Иван" << "abc" << "1234" << "1234" << true
                                         << "Уровень доступа не указан";
        // With every field wrong and no access level, only the name warning shows: checks stop at
        // the first failure, name first.
        QTest::newRow("name is checked first") << "" << "" << "" << "1" << true << nameWrong;
    }
    void checkInformation()
    {
        QFETCH(QString, name);
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, check);
        QFETCH(bool, noAccessLevel);
        QFETCH(QString, warning);

        Registration r;
        RegistrationDialog& dialog = *r.dialog;
        dialog.leName->setText(name);
        dialog.leLogin->setText(login);
        dialog.lePassword->setText(password);
        dialog.lePasswordCheck->setText(check);
        if (noAccessLevel)
            dialog.cbAccess->clear();
        // Set to rejected first, so an accepted result afterwards can only come from
        // CheckInformation.
        dialog.setResult(QDialog::Rejected);

        dialog.CheckInformation();
        if (warning.isEmpty()) {
            QVERIFY(r.recorder.boxes.isEmpty());
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        } else {
            // Each warning box must be a warning box titled as the dialog.
            QCOMPARE(boxTexts(r.recorder, QMessageBox::Warning, "Добавление пользователя"),
                     QStringList{warning});
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
        }
    }

    // Typed text stops where the users file and the login dialog stop.
    void registrationFieldsTakeAtMost32Characters()
    {
        Registration r;
        RegistrationDialog& dialog = *r.dialog;
        // The same cap holds for the login and both password fields.
        for (QLineEdit* edit : {dialog.leLogin, dialog.lePassword, dialog.lePasswordCheck}) {
            // Forty characters the fields' validators accept, letters for the login and digits for
            // the passwords, so only the length cap can cut them.
            const QString typed = edit == dialog.leLogin ? QString(40, QLatin1Char('a'))
                                                         : QString(40, QLatin1Char('7'));
            QTest::keyClicks(edit, typed);
            // The first 32 are kept and the rest are dropped.
            QCOMPARE(edit->text(), typed.left(32));
        }
    }
};

POKAVRO_TEST_MAIN(TestUsers)
#include "tst_users.moc"
