// The contour file as text: the example program, byte-identical round trips of each scheme,
// and damaged files (truncated, huge counts, values that are not numbers) that load in part and
// end at once. Numbers are written in the C locale whatever the user's locale.

#include <QElapsedTimer>
#include <QLocale>
#include <QtTest>
#include <limits>

#include "contourfile.h"
#include "contoursamples.h"
#include "testenv.h"

namespace {

const QByteArray kExample = QByteArrayLiteral(
    "шов1\n"
    "XYZ\n"
    "-1 0 0\n"
    "0 -1\n"
    "0 1\n"
    "600\n"
    "2\n"
    "10.00 20.00 5.00 1 0 0 0 \n"
    "30.00 20.00 5.00 2 1 0 25 \n"
    "3\n"
    "+ 0.00 0.0 700 0.0 0.0 600.0 2 \n"
    "- Технол.останов\n"
    "+ 20.00 150.0 700 0.0 0.0 600.0 1 2 1 1 0 10 0 0 1 0\n");

void compareSnapshots(const ContourSnapshot& got, const ContourSnapshot& want)
{
    QCOMPARE(got.schema->id(), want.schema->id());
    QCOMPARE(got.schema->D(), want.schema->D());
    QCOMPARE(got.schema->P(), want.schema->P());
    QCOMPARE(got.schema->Aux(), want.schema->Aux());
    QCOMPARE(got.points, want.points);
    QCOMPARE(got.tech.size(), want.tech.size());
    for (int i = 0; i < want.tech.size(); ++i)
        QVERIFY2(got.tech.at(i) == want.tech.at(i), qPrintable(QStringLiteral("technology row %1").arg(i)));
    QCOMPARE(got.ring, want.ring);
    QCOMPARE(got.passes, want.passes);
    QCOMPARE(got.weldSpeed, want.weldSpeed);
    QCOMPARE(got.pointCount, want.pointCount);
    if (want.schema->rotate()) {
        QCOMPARE(got.centerX, want.centerX);
        QCOMPARE(got.centerY, want.centerY);
    }
}

}  // namespace

class TestContourFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A Russian default locale writes "0,5" where the file needs "0.5".
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    }

    void exampleFile()
    {
        const ContourFile::Contents c = ContourFile::read(kExample);
        QVERIFY(c.valid && c.complete);
        QCOMPARE(c.name, QStringLiteral("шов1"));
        QCOMPARE(c.countedRows, 3);
        compareSnapshots(c.snapshot, ContourSamples::linear());
        QVERIFY(c.snapshot.tech.at(1).isStop());
        QVERIFY(!c.snapshot.tech.at(1).on);
        QCOMPARE(rasterText(c.snapshot.tech.at(2).raster),
                 QStringLiteral("Окружности; 1.00x1.00; 0; 10; 0.00x0.00; 1; 0"));
        // The writer gives the very same text, blanks at the line ends included.
        QCOMPARE(ContourFile::write(QStringLiteral("шов1"), ContourSamples::linear()), kExample);
    }

    void roundTrip_data()
    {
        QTest::addColumn<int>("sample");
        QTest::newRow("XYZ") << 0;
        QTest::newRow("XYZr") << 1;
        QTest::newRow("Circle") << 2;
    }

    void roundTrip()
    {
        QFETCH(int, sample);
        const ContourSnapshot s = sample == 0 ? ContourSamples::linear()
                                : sample == 1 ? ContourSamples::circular()
                                              : ContourSamples::ring();
        const QByteArray bytes = ContourFile::write(QStringLiteral("кольцо 7"), s);
        const ContourFile::Contents c = ContourFile::read(bytes);
        QVERIFY(c.valid && c.complete);
        QCOMPARE(c.name, QStringLiteral("кольцо 7"));
        compareSnapshots(c.snapshot, s);
        QCOMPARE(ContourFile::write(c.name, c.snapshot), bytes);
    }

    void circularFileText()
    {
        // Fractions survive as numbers, the sweep's parameter included; the comment keeps its blanks.
        const QByteArray bytes = ContourFile::write(QStringLiteral("k"), ContourSamples::circular());
        const QList<QByteArray> lines = bytes.split('\n');
        QCOMPARE(lines.at(1), QByteArray("XYZr"));
        QCOMPARE(lines.at(2), QByteArray("100 5 -3"));
        QCOMPARE(lines.at(3), QByteArray("0 1"));
        QCOMPARE(lines.at(4), QByteArray("1 3"));
        QCOMPARE(lines.at(5), QByteArray("412.5"));
        QCOMPARE(lines.at(7), QByteArray("55.00 12.50 -3.00 "));
        QCOMPARE(lines.at(11), QByteArray("6"));
        QCOMPARE(lines.at(13), QByteArray("- Сварка  корня шва"));
        QCOMPARE(lines.at(15), QByteArray("+ 15.50 80.5 700 0.0 0.0 300.0 1 15 2.25 0.5 45 500 -1.5 0.75 0.125 1"));
        QCOMPARE(lines.at(16), QByteArray("+ 900.00 0.0 700 0.0 0.0 412.5 0 "));
    }

    void rowsComeBackOn()
    {
        ContourSnapshot s = ContourSamples::circular();
        s.tech[2].on = false;
        s.tech[3].on = false;
        const ContourFile::Contents c = ContourFile::read(ContourFile::write(QStringLiteral("k"), s));
        for (const TechRow& row : c.snapshot.tech)
            QCOMPARE(row.on, !row.isComment());
    }

    void textsStayOnTheirLine()
    {
        ContourSnapshot s = ContourSamples::ring();
        s.tech.insert(1, ContourSamples::comment(QStringLiteral("две\nстроки\r")));
        const ContourFile::Contents c =
            ContourFile::read(ContourFile::write(QStringLiteral("имя\nс переводом"), s));
        QVERIFY(c.complete);
        QCOMPARE(c.name, QStringLiteral("имя с переводом"));
        QCOMPARE(c.snapshot.tech.at(1).comment, QStringLiteral("две строки "));
        QCOMPARE(c.snapshot.tech.size(), 3);
    }

    void unknownSchemeAndSweep()
    {
        // Ids are case-sensitive: "circle" is read as the linear scheme, with its columns.
        const ContourFile::Contents c = ContourFile::read(
            "x\ncircle\n250 0 0\n4 -1\n1 2\n100\n1\n1.5 2.5 3.5 2 0 1 7.25 \n1\n+ 0 0 0 0 0 0 1 99 1 1 0 0 0 0 2.5 0\n");
        QVERIFY(c.complete);
        QCOMPARE(c.snapshot.schema->id(), QStringLiteral("XYZ"));
        QCOMPARE(c.snapshot.points.at(0).coords, QList<float>({1.5f, 2.5f, 3.5f}));
        QCOMPARE(c.snapshot.points.at(0).segment, (SegmentParams{SegmentParams::Arc, 7.25f, 0, 1}));
        // A sweep type without a name shows its number.
        QCOMPARE(rasterText(c.snapshot.tech.at(0).raster), QStringLiteral("99; 1.00x1.00; 0; 0; 0.00x0.00; 2.5; 0"));
        RasterParams negative;
        negative.type = -1;
        QVERIFY(rasterText(negative).startsWith(QStringLiteral("-1; ")));

        // Segment types other than line and arc are ends; a sweep flag other than 0, 1, 2 leaves
        // the cell empty.
        const ContourFile::Contents d = ContourFile::read("x\nXYZ\n-1 0 0\n0 -1\n0 1\n0\n1\n1 2 3 5 1 1 9 \n1\n+ 0 0 0 0 0 0 7\n");
        QVERIFY(d.complete);
        QCOMPARE(d.snapshot.points.at(0).segment, SegmentParams());
        QCOMPARE(d.snapshot.tech.at(0).sweep, TechRow::SweepNone);
    }

    void damagedFilesLoadInPart_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("rows");
        const QByteArray head = "x\nXYZ\n-1 0 0\n0 -1\n0 1\n600\n";
        QTest::newRow("empty") << QByteArray() << false << false << 0 << 0;
        QTest::newRow("name only") << QByteArray("шов\n") << false << false << 0 << 0;
        QTest::newRow("header cut") << QByteArray("x\nXYZr\n100 5") << true << false << 0 << 0;
        QTest::newRow("huge point count") << head + "2000000000\n1 2 3 0 \n4 5 6 1 0 0" << true << false << 1 << 0;
        // A row after the count is one the file holds, whatever the count.
        QTest::newRow("negative counts") << head + "-5\n-7\n+ 0 0 0 0 0 0 2" << true << false << 0 << 1;
        QTest::newRow("huge row count") << head + "0\n2147483647\n+ 0 0 0 0 0 0 2 \n- a\n+ 1 2" << true << false << 0 << 2;
        QTest::newRow("count too big for int") << head + "99999999999\n1 2 3 0\n" << true << false << 0 << 0;
        QTest::newRow("not a number") << head + "1\n1 abc 3 0\n" << true << false << 0 << 0;
        QTest::newRow("nan and inf") << head + "2\n1 2 3 0\nnan 2 3 0\n" << true << false << 1 << 0;
        QTest::newRow("float overflow") << head + "1\n1 2 1e50 0\n" << true << false << 0 << 0;
        QTest::newRow("sweep cut") << head + "0\n2\n+ 0 0 0 0 0 0 2 \n+ 1 1 1 1 1 1 1 2 1 1 0\n" << true << false << 0 << 1;
    }

    void damagedFilesLoadInPart()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QFETCH(bool, complete);
        QFETCH(int, points);
        QFETCH(int, rows);
        QElapsedTimer timer;
        timer.start();
        const ContourFile::Contents c = ContourFile::read(bytes);
        QVERIFY(timer.elapsed() < 1000);
        QCOMPARE(c.valid, valid);
        QCOMPARE(c.complete, complete);
        QCOMPARE(c.snapshot.points.size(), points);
        QCOMPARE(c.snapshot.tech.size(), rows);
        for (const ContourPoint& p : c.snapshot.points) {
            for (float v : p.coords)
                QVERIFY(qIsFinite(v));
        }
    }

    // The rows a file holds against the counts it gives. Rows after the counted ones, up to its
    // end, are its rows: the last of them is the end row, and the file is not complete. A file
    // that ends before its counted rows has no end row of its own. One that holds every row it
    // counts and then what cannot be read (a row cut or damaged, words, a row whose marker lacks
    // its blank) is not complete either, and says so; its last row read whole stays its end row.
    void rowsAgainstTheirCount_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("currents");  // the beam current of each row kept, "-" a comment
        QTest::addColumn<bool>("lastRowIsEnd");
        QTest::addColumn<QString>("counts");         // "" for a complete file
        const QByteArray head = "x\nXYZ\n-1 0 0\n0 -1\n0 1\n600\n2\n0 0 0 1 0 0 0 \n10 0 0 0 \n";
        const QByteArray start = "+ 0.00 0.0 700 0.0 0.0 600.0 2 \n";
        const QByteArray at5 = "+ 5.00 45.0 700 0.0 0.0 600.0 2 \n";
        const QByteArray stop = "- Технол.останов\n";
        const QByteArray end = "+ 10.00 0.0 700 0.0 0.0 600.0 2 \n";
        QTest::newRow("as counted") << head + "4\n" + start + at5 + stop + end << QStringList{"0", "45", "-", "0"} << true
                                    << QString();
        QTest::newRow("four rows of two counted") << head + "2\n" + start + at5 + stop + end
                                                  << QStringList{"0", "45", "-", "0"} << true
                                                  << "строк технологии указано 2, прочитано 4";
        QTest::newRow("a comment after the count") << head + "1\n" + start + stop << QStringList{"0", "-"} << true
                                                   << "строк технологии указано 1, прочитано 2";
        QTest::newRow("two rows of four counted") << head + "4\n" + start + at5 << QStringList{"0", "45"} << false
                                                  << "строк технологии указано 4, прочитано 2";
        const QString unread = QStringLiteral("после строк технологии есть текст, который не удалось прочитать");
        QTest::newRow("a row after the count cut") << head + "2\n" + start + at5 + "+ 10.00 0.0" << QStringList{"0", "45"}
                                                   << true << unread;
        QTest::newRow("the end row, then a row cut") << head + "3\n" + start + at5 + end + "+ 9.00 20.0"
                                                     << QStringList{"0", "45", "0"} << true << unread;
        QTest::newRow("a row beyond the count, then a row cut")
            << head + "1\n" + start + end + "+ 9.00 20.0" << QStringList{"0", "0"} << true
            << "строк технологии указано 1, прочитано 2; " + unread;
        QTest::newRow("a comment last, then a row cut") << head + "2\n" + start + stop + "+ 9.00" << QStringList{"0", "-"}
                                                        << true << unread;
        QTest::newRow("a marker without its blank, then a row")
            << head + "2\n" + start + end + "+10.00 45.0 0 0.0 0.0 600.0 2\n+ 20.00 45.0 700 0.0 0.0 600.0 2 \n"
            << QStringList{"0", "0"} << true << unread;
        QTest::newRow("words after the rows") << head + "2\n" + start + end + "junk words\n" << QStringList{"0", "0"}
                                              << true << unread;
        QTest::newRow("words after no rows") << head + "0\nконец\n" << QStringList() << false << unread;
        QTest::newRow("blanks after the rows") << head + "2\n" + start + end + " \r\n\n\t \n" << QStringList{"0", "0"}
                                               << true << QString();
        QTest::newRow("points of five counted") << QByteArray(head).replace("\n2\n", "\n5\n") << QStringList() << false
                                                << "точек контура указано 5, прочитано 2; строки технологии не прочитаны";
        QTest::newRow("header cut") << QByteArray("x\nXYZ\n-1 0") << QStringList() << false
                                    << "точки контура не прочитаны; строки технологии не прочитаны";
    }
    void rowsAgainstTheirCount()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, currents);
        QFETCH(bool, lastRowIsEnd);
        QFETCH(QString, counts);
        const ContourFile::Contents c = ContourFile::read(bytes);
        QVERIFY(c.valid);
        QCOMPARE(c.complete, counts.isEmpty());
        QCOMPARE(ContourFile::countsText(c), counts);
        QStringList kept;
        for (const TechRow& row : c.snapshot.tech)
            kept << (row.isComment() ? QStringLiteral("-") : QString::number(double(row.Ir)));
        QCOMPARE(kept, currents);
        QCOMPARE(c.lastRowIsEnd, lastRowIsEnd);
        // Nothing beyond a bound: nothing left out.
        QCOMPARE(ContourFile::leftOutText(c), c.countedRows < 0 ? QStringLiteral("строки технологии не прочитаны") : QString());
    }

    // A file beyond what the editor holds is read up to the bound and says which bound it passed,
    // and how much it left out: 10,000 points (the rest passed over, the technology after them
    // read), 5,000 technology rows (the end row kept), texts and values of 255 characters (a file
    // name, a template's title), and the first 8 MB of a longer file, whose cut last line is not
    // read.
    void beyondTheEditorsBounds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("beyond");
        QTest::addColumn<QString>("leftOut");
        const QByteArray head = "x\nXYZ\n-1 0 0\n0 -1\n0 1\n600\n";
        const auto points = [](int n) { return QByteArray::number(n) + "\n" + QByteArray("1 2 3 0 \n").repeated(n); };
        const auto rows = [](int m) { return QByteArray::number(m) + "\n" + QByteArray("+ 0 0 0 0 0 600 2 \n").repeated(m); };
        const QString pointBound = QStringLiteral("точек контура 10001, редактор вмещает не более 10000");
        const QString rowBound = QStringLiteral("строк технологии 5001, редактор вмещает не более 5000");
        const QString fileBound = QStringLiteral("файл больше 8 МБ");
        QTest::newRow("10000 points") << head + points(10000) + rows(2) << false << true << 10000 << 2 << QString() << QString();
        QTest::newRow("10001 points") << head + points(10001) + rows(2) << false << true << 10000 << 2 << pointBound
                                      << "не загружено точек контура 1";
        QTest::newRow("10001 points, cut in the last") << head + points(10001).chopped(4) << false << true << 10000 << 0
                                                       << pointBound << "строки технологии не прочитаны";
        // A count the file does not hold is no count of what was left out.
        QTest::newRow("10001 points of 2000000000") << head + "2000000000\n" + QByteArray("1 2 3 0 \n").repeated(10001)
                                                    << false << true << 10000 << 0
                                                    << QStringLiteral("точек контура 2000000000, редактор вмещает не более 10000")
                                                    << "не загружено точек контура 1, строки технологии не прочитаны";
        // The rows left out are of those the file holds, not of those it counts.
        QTest::newRow("10001 points, rows fewer than counted") << head + points(10001) + "5\n" + rows(2).mid(2) << false
                                                               << true << 10000 << 2 << pointBound
                                                               << "не загружено точек контура 1";
        QTest::newRow("10001 points, rows more than counted") << head + points(10001) + "1\n" + rows(3).mid(2) << false
                                                              << true << 10000 << 3 << pointBound
                                                              << "не загружено точек контура 1";
        QTest::newRow("5001 rows of 2 counted") << head + points(1) + "2\n" + rows(5001).mid(5) << false << true << 1
                                                << 5000 << rowBound << "не загружено строк технологии 1";
        QTest::newRow("5000 rows") << head + points(1) + rows(5000) << false << true << 1 << 5000 << QString() << QString();
        QTest::newRow("5000 rows, the last a comment")
            << head + points(1) + "5000\n" + QByteArray("+ 0 0 0 0 0 600 2 \n").repeated(4999) + "- Конец\n" << false << true << 1
            << 5000 << QString() << QString();
        QTest::newRow("5001 rows") << head + points(1) + rows(5001) << false << true << 1 << 5000 << rowBound
                                   << "не загружено строк технологии 1";
        QTest::newRow("10001 points, 5001 rows") << head + points(10001) + rows(5001) << false << true << 10000 << 5000
                                                 << pointBound + "; " + rowBound
                                                 << "не загружено точек контура 1, строк технологии 1";
        QTest::newRow("cut in a row") << head + points(1) + rows(3) + "+ 1.5" << true << true << 1 << 3 << fileBound << QString();
        // Its last value may have had more digits.
        QTest::newRow("cut after a row's last value") << head + points(1) + rows(3).chopped(2) << true << true << 1 << 2
                                              << fileBound << "не загружено строк технологии 1";
        QTest::newRow("cut in the points") << head + "5\n" + QByteArray("1 2 3 0 \n").repeated(2) + "1 2" << true << true
                                           << 2 << 0 << fileBound << "не загружено точек контура 3, строки технологии не прочитаны";
        QTest::newRow("cut in its first line") << QByteArray("x") << true << false << 0 << 0 << fileBound
                                               << "строки технологии не прочитаны";
        const QByteArray comment(ContourLimits::kMaxLineChars, 'a');
        const QString tooLong = QStringLiteral("строка длиннее %1 символов").arg(ContourLimits::kMaxLineChars);
        QTest::newRow("longest comment") << head + "0\n3\n+ 0 0 0 0 0 0 2\n- " + comment + "\n+ 1 0 0 0 0 0 2\n" << false << true << 0
                                         << 3 << QString() << QString();
        QTest::newRow("comment too long") << head + "0\n3\n+ 0 0 0 0 0 0 2\n- a" + comment + "\n+ 1 0 0 0 0 0 2\n" << false
                                          << true << 0 << 1 << tooLong << "не загружено строк технологии 2";
        QTest::newRow("name too long") << comment + "n\nXYZ\n" << false << false << 0 << 0 << tooLong
                                       << "строки технологии не прочитаны";
        QTest::newRow("value too long") << head + "1\n" + QByteArray(ContourLimits::kMaxLineChars + 1, '1') + " 2 3 0\n" << false
                                        << true << 0 << 0 << tooLong << "не загружено точек контура 1, строки технологии не прочитаны";
    }
    void beyondTheEditorsBounds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, cut);
        QFETCH(bool, valid);
        QFETCH(int, points);
        QFETCH(int, rows);
        QFETCH(QString, beyond);
        QFETCH(QString, leftOut);
        const ContourFile::Contents c = ContourFile::read(bytes, cut);
        QCOMPARE(c.valid, valid);
        QCOMPARE(c.complete, beyond.isEmpty());
        QCOMPARE(c.beyondLimits, beyond);
        QCOMPARE(c.snapshot.points.size(), points);
        QCOMPARE(c.snapshot.tech.size(), rows);
        QCOMPARE(ContourFile::leftOutText(c), leftOut);
    }

    // Points beyond the bound are passed over, not the technology after them: of its rows those on
    // the seam of the points kept stay (a row at its very end too, and a comment with the row
    // before it), the rows beyond it go, and the file's last row stays the end row.
    void technologyOfAContourBeyondThePointBound()
    {
        const ContourSnapshot seam = ContourSamples::straightSeam(12000);
        const ContourFile::Contents c = ContourFile::read(ContourFile::write(QStringLiteral("k"), seam));
        QVERIFY(c.valid && !c.complete);
        QCOMPARE(c.snapshot.points, seam.points.mid(0, ContourLimits::kMaxPoints));
        QCOMPARE(c.countedRows, 8);
        QVERIFY(c.lastRowIsEnd);
        const QList<TechRow> kept{seam.tech.mid(0, 5) + seam.tech.mid(7)};
        QCOMPARE(c.snapshot.tech.size(), kept.size());
        for (int i = 0; i < kept.size(); ++i)
            QVERIFY2(c.snapshot.tech.at(i) == kept.at(i), qPrintable(QStringLiteral("technology row %1").arg(i)));
        QCOMPARE(c.pointsLeftOut, 2000);
        QCOMPARE(c.rowsLeftOut, 2);
        QCOMPARE(c.beyondLimits, QStringLiteral("точек контура 12000, редактор вмещает не более 10000"));
    }

    // The largest program the editor holds, with every text of the most characters it takes (each
    // character three bytes long) and every number as long as it can be written, is written within
    // the bound of a file and reads back whole: a file the editor saves always opens again.
    void largestProgramOpensAgain_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::newRow("linear, arcs") << "XYZ";
        QTest::newRow("ring joint, four coordinates") << "Circle";
    }
    void largestProgramOpensAgain()
    {
        QFETCH(QString, scheme);
        const float huge = -std::numeric_limits<float>::max();
        const int least = std::numeric_limits<int>::min();
        const QString longest(ContourLimits::kMaxLineChars, QChar(0x6F22));   // three bytes in UTF-8
        ContourSnapshot s;
        s.schema.reset(createSchema(scheme, huge, huge, 0));
        const int axes = s.schema->axisNames().size();
        for (int i = 0; i < ContourLimits::kMaxPoints; ++i)
            s.points << ContourPoint{QList<float>(QVector<float>(axes, huge).toList()), {SegmentParams::Arc, huge, least, least}};
        s.ring = true;
        s.passes = float(least);
        s.weldSpeed = huge;
        s.pointCount = huge;
        const RasterParams sweep{least, huge, huge, least, least, huge, huge, huge, least};
        TechRow row = ContourSamples::point(huge, huge, huge, TechRow::SweepSet, sweep);
        row.If = row.Ix = row.Iy = huge;
        s.tech << row;
        while (s.tech.size() < ContourLimits::kMaxTechRows - 1)
            s.tech << ContourSamples::comment(longest);
        s.tech << row;

        const QByteArray bytes = ContourFile::write(longest, s);
        QVERIFY2(bytes.size() <= ContourLimits::kMaxFileBytes, qPrintable(QString::number(bytes.size())));
        const ContourFile::Contents c = ContourFile::read(bytes);
        QVERIFY2(c.complete, qPrintable(c.beyondLimits));
        QCOMPARE(c.name, longest);
        QCOMPARE(c.snapshot.points.size(), ContourLimits::kMaxPoints);
        QCOMPARE(c.snapshot.tech.size(), ContourLimits::kMaxTechRows);
        QCOMPARE(c.snapshot.tech.at(1).comment, longest);
    }

    void everyPrefixOfAFile()
    {
        // However a file is cut, the read ends, returns only whole rows, and is complete only
        // when nothing but the blank and line end after the last value is missing.
        const QByteArray whole = ContourFile::write(QStringLiteral("k"), ContourSamples::circular());
        for (int size = 0; size < whole.size(); ++size) {
            const ContourFile::Contents c = ContourFile::read(whole.left(size));
            QVERIFY(c.snapshot.points.size() <= 4 && c.snapshot.tech.size() <= 6);
            QCOMPARE(c.complete, size >= whole.size() - 2);
        }
    }
};

POKAVRO_TEST_MAIN(TestContourFile)
#include "tst_contourfile.moc"
