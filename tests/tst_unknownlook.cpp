// What each window that shows a controller's values draws while that controller's status is not
// known (from start until its first status, and from a loss until fresh status): the screen's
// pixels behind each value, read from a picture of its window, not the palette it was given.

#include <QTableWidget>
#include <QtTest>

#include <functional>
#include <iterator>
#include <memory>

#include "axisinfo.h"
#include "drivesim.h"
#include "elementdlg.h"
#include "gui.h"
#include "kvs.h"
#include "pictures.h"
#include "testenv.h"
#include "vacuumsim.h"
#include "widgets.h"

namespace {

const QColor kPink(255, 192, 192);

// One place on a window where a reported value shows: a widget, or an area of it (a table cell).
struct Place {
    QString name;
    const QWidget* widget;
    QRect area;  // null: the whole widget
};

// The value cells of an element dialog's rows.
QList<Place> rowValues(const ElementSwitchDlg* dialog)
{
    QList<Place> places;
    const QTableWidget* table = dialog->twElements;
    for (int row = 0; row < table->rowCount(); ++row)
        places.append({QStringLiteral("%1 row %2").arg(dialog->objectName()).arg(row), table->viewport(),
                       table->visualItemRect(table->item(row, 1))});
    return places;
}

enum Link { Drive, VacuumSystem, VacuumDoor };

// The console with the controllers' simulators, which start streaming only when asked.
struct Console {
    Console()
    {
        ports = TestEnv::prepareConsole();
        gui = std::make_unique<Gui>();
        // The installation's screen, whole (the test platform's screen is smaller).
        gui->setWindowState(Qt::WindowNoState);
        gui->resize(1920, 1200);
        gui->show();
        axis = std::make_unique<AxisInfo>(QStringLiteral("LX"), gui->drives(), gui->pbInfoLX);
        axis->window()->show();
        // What the axis hands in when it opens the dialog: its values as it shows them.
        axis->onStateChanged(0xA0102);
        axis->onCoordChanged(10.0f);
        axis->onMaxLimChanged(1250.0f);
        axis->onMinLimChanged(-35.5f);
        for (KVS::ElementDialog d : {KVS::DlgND1, KVS::DlgTMN})
            gui->kvs->elementDialog(d)->show();
    }

    bool start()
    {
        drive.status().pultOn = 1;  // the pendant's regime box shows
        return drive.start(ports[0], ports[1]) && vacuum.start(ports[2], ports[3], ports[4], ports[5]);
    }

    bool known(Link link)
    {
        switch (link) {
        case Drive: return gui->driveLook().known();
        case VacuumSystem: return gui->kvs->kvs()->statusKnown();
        default: return gui->kvs->kvk()->statusKnown();
        }
    }

    void stream(Link link, bool on)
    {
        if (link == Drive)
            on ? drive.resumeStream() : drive.pauseStream();
        else {
            const auto c = link == VacuumSystem ? VacuumSimulator::Kvs : VacuumSimulator::Kvk;
            on ? vacuum.resumeStream(c) : vacuum.pauseStream(c);
        }
    }

    RecordingBoxes boxes;
    RecordingRunner runner;
    QList<quint16> ports;
    std::unique_ptr<Gui> gui;
    std::unique_ptr<AxisInfo> axis;
    DriveSimulator drive;
    VacuumSimulator vacuum;
};

// The places of a window that show one link's values.
struct Window {
    const char* name;
    Link link;
    std::function<QList<Place>(Console&)> places;
};

const Window kWindows[] = {
    {"main window, drive", Drive,
     [](Console& c) {
         Gui& g = *c.gui;
         return QList<Place>{{"coordLX", g.coordLX, {}},           {"coordLY", g.coordLY, {}},
                             {"coordV", g.coordV, {}},             {"channel1State", g.channel1State, {}},
                             {"channel3Mode", g.channel3Mode, {}}, {"pultRegime", g.pultRegime, {}}};
     }},
    {"main window, vacuum/door controller", VacuumDoor,
     [](Console& c) {
         Gui& g = *c.gui;
         return QList<Place>{{"lblVacuumState", g.lblVacuumState, {}}, {"lblVacuumTime", g.lblVacuumTime, {}},
                             {"lblVacuumActive", g.lblVacuumActive, {}}, {"VacuumChamber", g.VacuumChamber, {}},
                             {"VacuumGun", g.VacuumGun, {}}};
     }},
    {"axis dialog LX", Drive,
     [](Console& c) {
         AxisInfo& a = *c.axis;
         return QList<Place>{{"lblState", a.lblState, {}}, {"lblStateDesc", a.lblStateDesc, {}},
                             {"lblCoord", a.lblCoord, {}}, {"lblSEPmax", a.lblSEPmax, {}},
                             {"lblSEPmin", a.lblSEPmin, {}}};
     }},
    {"vacuum screen, vacuum-system controller", VacuumSystem,
     [](Console& c) {
         KVS& k = *c.gui->kvs;
         return QList<Place>{{"PT1", k.PT1, {}}, {"lblPT1u", k.lblPT1u, {}}, {"ND1temp", k.ND1temp, {}},
                             {"ND1CorpTemp", k.ND1CorpTemp, {}}};
     }},
    {"vacuum screen, vacuum/door controller", VacuumDoor,
     [](Console& c) {
         KVS& k = *c.gui->kvs;
         return QList<Place>{{"PT5", k.PT5, {}}, {"lblPT6u", k.lblPT6u, {}}, {"FreqTMN", k.FreqTMN, {}},
                             {"Door", k.Door, {}}};
     }},
    {"element dialog ND1", VacuumSystem,
     [](Console& c) {
         const VacuumElementDlg* d = c.gui->kvs->elementDialog(KVS::DlgND1);
         return QList<Place>{{"ND1 bar", d->lblState, {}}} + rowValues(d);
     }},
    {"element dialog TMN", VacuumDoor,
     [](Console& c) {
         const VacuumElementDlg* d = c.gui->kvs->elementDialog(KVS::DlgTMN);
         return QList<Place>{{"TMN bar", d->lblState, {}}} + rowValues(d);
     }},
};

// What each place draws now, by name; a hidden place draws nothing (an invalid colour).
QMap<QString, QColor> drawn(const QList<Place>& places)
{
    QMap<const QWidget*, QImage> shots;
    QMap<QString, QColor> colours;
    for (const Place& p : places) {
        if (!p.widget->isVisible()) {
            colours.insert(p.name, QColor());
            continue;
        }
        QWidget* window = p.widget->window();
        if (!shots.contains(window))
            shots.insert(window, window->grab().toImage());
        colours.insert(p.name, Pictures::drawnBackground(shots.value(window), p.widget, p.area));
    }
    return colours;
}

// Names the places that are shown and not drawn pink (unknown), or drawn pink or hidden (known),
// with what they draw; empty when all look right.
QString wrongLook(const QMap<QString, QColor>& colours, bool unknown)
{
    QStringList wrong;
    for (auto it = colours.cbegin(); it != colours.cend(); ++it) {
        const QColor& colour = it.value();
        if (unknown ? colour.isValid() && colour != kPink : !colour.isValid() || colour == kPink)
            wrong << it.key() + QLatin1Char(' ') + (colour.isValid() ? colour.name() : QStringLiteral("hidden"));
    }
    return wrong.join(QStringLiteral(", "));
}

}  // namespace

class TestUnknownLook : public QObject
{
    Q_OBJECT

private slots:
    // Each window draws its link's values pink (or hides them) before the first status and from a
    // loss until fresh status, with status in the colours it had before the loss.
    void drawnUntilReportedAndAfterLoss_data()
    {
        QTest::addColumn<int>("window");
        for (int i = 0; i < int(std::size(kWindows)); ++i)
            QTest::newRow(kWindows[i].name) << i;
    }
    void drawnUntilReportedAndAfterLoss()
    {
        QFETCH(int, window);
        const Window& w = kWindows[window];
        Console console;
        const QList<Place> places = w.places(console);
        QVERIFY(!places.isEmpty());

        QString wrong = wrongLook(drawn(places), true);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));

        QVERIFY(console.start());
        // All three: the door shows what two controllers report.
        QVERIFY(QTest::qWaitFor(
            [&] { return console.known(Drive) && console.known(VacuumSystem) && console.known(VacuumDoor); }, 5000));
        QMap<QString, QColor> live;
        const bool shown = QTest::qWaitFor(
            [&] { return (wrong = wrongLook(live = drawn(places), false)).isEmpty(); }, 3000);
        QVERIFY2(shown, qPrintable(wrong));

        console.stream(w.link, false);
        QVERIFY(QTest::qWaitFor([&] { return !console.known(w.link); }, 5000));
        wrong = wrongLook(drawn(places), true);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));

        console.stream(w.link, true);
        QVERIFY(QTest::qWaitFor([&] { return console.known(w.link); }, 5000));
        // The values of the first status came again, in the colours they had.
        QVERIFY(QTest::qWaitFor([&] { return drawn(places) == live; }, 3000));
    }
};

POKAVRO_TEST_MAIN(TestUnknownLook)
#include "tst_unknownlook.moc"
