#include <QDir>
#include <QFile>
#include <QtTest>

#include "fulldisk.h"
#include "testenv.h"
#include "wholefile.h"

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}  // namespace

// The one writer of the console's kept files (users, contours, taught points, programs) on files
// reached through a symbolic link.
class TestWholeFile : public QObject
{
    Q_OBJECT

private slots:
    // The file the link leads to is replaced as a plain file would be: whole, or not at all when
    // the disk there takes no more; the link stays a link. A file rewritten in place keeps the
    // link too.
    void fileBehindALink_data()
    {
        FullDisk::addColumn();
        QTest::addColumn<int>("how");
        for (const auto& [name, how] : {std::pair{"beside", Replace::Beside},
                                        std::pair{"beside where possible", Replace::BesideWherePossible},
                                        std::pair{"in place", Replace::InPlace}}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, file size limit").arg(name)))
                << int(FullDisk::FileSizeLimit) << int(how);
            QTest::newRow(qPrintable(QStringLiteral("%1, full tmpfs").arg(name))) << int(FullDisk::Tmpfs) << int(how);
            // (The tests' FUSE driver of FAT never shortens a file, as a write in place needs.)
            if (how != Replace::InPlace)
                QTest::newRow(qPrintable(QStringLiteral("%1, full FAT").arg(name))) << int(FullDisk::Fat) << int(how);
        }
    }
    void fileBehindALink()
    {
        QFETCH(int, disk);
        QFETCH(int, how);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-').remove(',');
        const QString folder = TestEnv::root() + QStringLiteral("/card/") + tag;
        const QString target = folder + QStringLiteral("/users.bin");
        const QString link = TestEnv::root() + QStringLiteral("/users-") + tag + QStringLiteral(".bin");
        FullDisk full(FullDisk::Kind(disk), folder);
        if (!full.unavailable().isEmpty())
            QSKIP(qPrintable(full.unavailable()));
        const QByteArray old(3000, 'o');
        const QByteArray next(2000, 'n');
        QVERIFY(writeWholeFile(target, old));
        QVERIFY(QFile::link(target, link));

        full.fill();
        const bool written = writeWholeFile(link, next, Replace(how));
        full.free();
        QVERIFY(QFileInfo(link).isSymLink());
        // In place, the file's own room may take the new bytes.
        if (Replace(how) != Replace::InPlace) {
            QVERIFY(!written);
            QCOMPARE(readAll(target), old);
        }

        QVERIFY(writeWholeFile(link, next, Replace(how)));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(link).symLinkTarget(), target);
        QCOMPARE(readAll(target), next);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"users.bin"});
    }
};

POKAVRO_TEST_MAIN(TestWholeFile)
#include "tst_wholefile.moc"
