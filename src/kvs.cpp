// The vacuum screen's core: construction and destruction, the two links and their colours, the
// pressure unit, the value cells and interlocks by name, the element dialogs and the settings.

#include "kvs.h"

#include <QPalette>
#include <QTimer>

#include <cmath>

#include "elementdlg.h"
#include "netconfig.h"
#include "settingsfile.h"
#include "statebutton.h"
#include "vacuummimic.h"
#include "widgets.h"

namespace {

constexpr int kRetryMs = 1000;
const QColor kLinkUp(255, 255, 192);
const QColor kLinkDown(255, 192, 192);
// This factor converts pascals to mmHg for the gauges: 133.3 Pa × 0.0075006 ≈ 1.0 mmHg.
constexpr float kMmHgPerPa = 0.0075006373f;

// A threshold of the settings: its default when missing, 0 when it is not a finite number.
float threshold(const SettingsFile::Settings& settings, const QString& key, float byDefault)
{
    // A missing key gives the default. Text that is not a number converts to 0, and "inf" or "nan"
    // would give a non-finite value, which is turned into 0 here too.
    const float value = settings.value(key, byDefault).toFloat();
    return std::isfinite(value) ? value : 0.0f;
}

}  // namespace

// Builds the vacuum screen: the form first, then the named value cells and interlocks, which the
// state buttons, sensors and dialogs set up after them can look up by name; then both links, and
// last the thresholds from the settings.
KVS::KVS(QWidget* parent) : QWidget(parent)
{
    // Every entry starts at -1 before setupUi() and before any link can report.
    m_states.fill(-1);
    setupUi(this);
    // Adding actHide to this widget lets its shortcut work while the screen has focus.
    addAction(actHide);

    initSprites();
    initElements();
    initLocks();
    initStateButtons();
    initSensors();
    initDialogs();
    // Nothing has been reported yet: no value either, not the form's samples.
    showUnknown(KvsLink);
    // Both links start in the unknown look, so the form's sample values are never shown as if
    // reported.
    showUnknown(KvkLink);
    for (int i = 0; i < 6; ++i)
        gauge(i)->clear();
    for (PoLabel* value : {ND1temp, ND1CorpTemp, FreqTMN})
        value->clear();

    // changedAlgNumber is used twice: changedMode() handles it here, and signalChangedMode passes
    // the same number on.
    connect(&m_kvk, &KVKTCPthread::changedAlgNumber, this, &KVS::changedMode);
    connect(&m_kvk, &KVKTCPthread::changedAlgNumber, this, &KVS::signalChangedMode);
    connect(&m_kvk, &KVKTCPthread::changedAlgTime, this, &KVS::signalChangedModeTime);
    connect(&m_kvk, &KVKTCPthread::changedAlgRun, this, &KVS::signalChangedModeState);
    connect(&m_kvs, &KVSTCPthread::message, this, &KVS::messageTCP);
    connect(&m_kvk, &KVKTCPthread::message, this, &KVS::messageTCP);

    // The disconnected handler is connected before the first attempt, so a link that drops right
    // after connecting is still handled; a failed attempt calls the same handler directly.
    connect(&m_kvs, &KVSTCPthread::disconnected, this, &KVS::disconnectedKVS);
    connectKVS();
    connect(&m_kvk, &KVKTCPthread::disconnected, this, &KVS::disconnectedKVK);
    connectKVK();

    loadSettings();
}

KVS::~KVS()
{
    // Nothing may come back to a screen that is going away: no reconnection, no report.
    QObject::disconnect(&m_kvs, nullptr, this, nullptr);
    QObject::disconnect(&m_kvk, nullptr, this, nullptr);
    if (m_kvs.connected())
        m_kvs.disconnect();
    if (m_kvk.connected())
        m_kvk.disconnect();
    // The dialogs and the mode buttons hold value cells and locks: they go first.
    for (VacuumElementDlg*& dialog : m_dialogs) {
        // Each pointer is nulled after deletion, so no entry of m_dialogs is left pointing at a
        // deleted dialog.
        delete dialog;
        dialog = nullptr;
    }
    // A QWidget child deleted here leaves its parent's child list, so the form's own cleanup does
    // not delete it a second time.
    for (StateButton* button : {sbVacPrepare, sbVacForepump, sbVacPumping, sbVacFilling, sbVacShutdown,
                                sbVacManual, sbVacAdjust})
        delete button;
    // The maps own their elements and locks; they are cleared so that no dangling pointers are
    // left in them.
    qDeleteAll(m_Elements);
    m_Elements.clear();
    qDeleteAll(m_locks);
    m_locks.clear();
}

void KVS::loadSettings()
{
    const auto settings = SettingsFile::open();
    m_tempWarning = threshold(*settings, QStringLiteral("Vacuum/TempWarning"), 30.0f);
    m_tempError = threshold(*settings, QStringLiteral("Vacuum/TempError"), 50.0f);
    // Keys are numbered from 1: entry 0 reads Vacuum/MinDischW1, entry 1 reads MinDischW2, and so
    // on; each defaults to 3.
    for (int w = 1; w <= int(m_minDisch.size()); ++w)
        m_minDisch[size_t(w - 1)] = threshold(*settings, QStringLiteral("Vacuum/MinDischW%1").arg(w), 3.0f);
}

// ---- links ----------------------------------------------------------------------------------

void KVS::setWindowColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setBrush(QPalette::All, QPalette::Window, QBrush(colour, Qt::SolidPattern));
    widget->setPalette(palette);
}

void KVS::setLinkColour(Link link, bool up)
{
    const QColor& colour = up ? kLinkUp : kLinkDown;
    if (link == KvsLink) {
        setWindowColour(this, colour);
    } else {
        setWindowColour(Chamber, colour);
        // The door area has its own look, because it also needs both door states to be known; it
        // is refreshed each time the vacuum/door link changes.
        showDoorLook();
    }
}

void KVS::showDoorLook()
{
    // The door counts as known only when the link is up and both of its states have been reported
    // (≥ 0); otherwise it takes the invalid background.
    const bool known = m_kvkUp && m_doorState >= 0 && m_doorPressState >= 0;
    setWindowColour(Door, known ? kLinkUp : invalidBackground());
}

void KVS::connectKVS()
{
    const ControllerAddress address = NetConfig::kvs();
    // On failure, the same path as a lost link runs: pink colour, unknown values, and another
    // attempt after kRetryMs.
    if (m_kvs.connect(address.host, address.tcpPort, address.udpPort)) {
        setLinkColour(KvsLink, true);
        m_kvsUp = true;
        emit onKVSConnected(true);
    } else {
        disconnectedKVS();
    }
}

void KVS::connectKVK()
{
    const ControllerAddress address = NetConfig::kvk();
    if (m_kvk.connect(address.host, address.tcpPort, address.udpPort)) {
        // The flag must be set before setLinkColour(): that call reaches showDoorLook(), which
        // reads m_kvkUp. In the other order the door would stay pink after a successful
        // connection.
        m_kvkUp = true;
        setLinkColour(KvkLink, true);
        emit onKVKConnected(true);
    } else {
        disconnectedKVK();
    }
}

void KVS::disconnectedKVS()
{
    setLinkColour(KvsLink, false);
    m_kvsUp = false;
    showUnknown(KvsLink);
    emit onKVSConnected(false);
    // Because the timer uses this as its context, a retry still pending when the screen is
    // destroyed does not fire.
    QTimer::singleShot(kRetryMs, this, &KVS::connectKVS);
}

void KVS::disconnectedKVK()
{
    // The flag is cleared before the colour is set, so the showDoorLook() call inside
    // setLinkColour() already sees the link as down.
    m_kvkUp = false;
    showUnknown(KvkLink);
    setLinkColour(KvkLink, false);
    emit onKVKConnected(false);
    QTimer::singleShot(kRetryMs, this, &KVS::connectKVK);
}

void KVS::messageTCP(const QString& text) { emit message(text, false); }

void KVS::onSystemStarted()
{
    // A datagram delivered while the main window was still being built (a message box of its
    // start runs the event loop) reached no relay of the main window: have it all again.
    if (m_kvs.statusKnown())
        m_kvs.resendStatus();
    if (m_kvk.statusKnown())
        m_kvk.resendStatus();
    // Both link states are sent again, so receivers connected while the window was being built
    // learn the current state.
    emit onKVSConnected(m_kvsUp);
    emit onKVKConnected(m_kvkUp);
}

// ---- pressure unit --------------------------------------------------------------------------

void KVS::changePressUnit()
{
    // The unit toggles between 0 (Pa) and 1 (mmHg); the signal carries true for mmHg.
    m_pressUnit = m_pressUnit == 0 ? 1 : 0;
    setPressUnit(m_pressUnit);
    emit onChangedPressUnit(m_pressUnit != 0);
}

void KVS::setPressUnit(int unit)
{
    // Any value other than 0 or 1 is ignored and leaves the gauges unchanged.
    if (unit != 0 && unit != 1)
        return;
    const float coefficient = unit == 0 ? 1.0f : kMmHgPerPa;
    const QString text = unit == 0 ? QStringLiteral("Па") : QStringLiteral("мм.рт.ст.");
    for (int i = 0; i < 6; ++i) {
        gauge(i)->setCoeff(coefficient);
        gaugeUnit(i)->setText(text);
    }
}

// ---- value cells and interlocks -------------------------------------------------------------

namespace {

// Names are fixed in the program: filing one twice, or asking for one never filed, is a
// programming error that stops the program.
template <class T>
void fileUnder(QMap<QString, T*>& map, const QString& name, T* item, const char* where, const char* assertion)
{
    // qFatal() ends the program, so a duplicate name is never inserted.
    if (map.contains(name))
        qFatal("%s(%s): %s", where, qPrintable(name), assertion);
    map.insert(name, item);
}

template <class T>
T* filedUnder(const QMap<QString, T*>& map, const QString& name, const char* where, const char* assertion)
{
    const auto i = map.constFind(name);
    if (i == map.constEnd())
        qFatal("%s(%s): %s", where, qPrintable(name), assertion);
    return i.value();
}

}  // namespace

void KVS::addElement(const QString& name, LenzeElement::Type type, int dec)
{
    // The element is created before the duplicate check, but a duplicate stops the program anyway.
    fileUnder(m_Elements, name, new LenzeElement(type, name, dec), "KVS::addElement", "i == m_Elements.end()");
}

LenzeElement* KVS::element(const QString& name)
{
    return filedUnder(m_Elements, name, "KVS::element", "i != m_Elements.end()");
}

void KVS::addLock(const QString& name, bool perm, const QString& lockText, const QString& freeText)
{
    fileUnder(m_locks, name, new Lock(perm, lockText, freeText), "KVS::addLock", "i == m_locks.end()");
}

Lock* KVS::lock(const QString& name)
{
    return filedUnder(m_locks, name, "KVS::lock", "i != m_locks.end()");
}

// ---- element dialogs ------------------------------------------------------------------------

void KVS::showDialog(ElementDialog dialog)
{
    // m_dialogs is indexed by ElementDialog, and each entry must have been created by
    // initDialogs().
    m_dialogs[dialog]->showDlg();
}

void KVS::on_actHide_triggered()
{
    // The key press is written to the log before the dialogs are hidden.
    emit message(QStringLiteral("[I]Нажата комбинация клавиш для скрытия диалогов элементов вакуумной системы"),
                 false);
    hideDialogs();
}

void KVS::hideDialogs()
{
    for (VacuumElementDlg* dialog : m_dialogs)
        dialog->hide();
}

void KVS::on_NL1_clicked() { showDialog(DlgNL1); }
void KVS::on_NL2_clicked() { showDialog(DlgNL2); }
void KVS::on_NZ1_clicked() { showDialog(DlgNZ1); }
void KVS::on_NZ2_clicked() { showDialog(DlgNZ2); }
void KVS::on_ND1_clicked() { showDialog(DlgND1); }
// The pump and its label open the same dialog.
void KVS::on_lblND1_clicked() { showDialog(DlgND1); }
void KVS::on_NW2_clicked() { showDialog(DlgNW2); }
void KVS::on_VP1_clicked() { showDialog(DlgVP1); }
void KVS::on_VP2_clicked() { showDialog(DlgVP2); }
void KVS::on_VP3_clicked() { showDialog(DlgVP3); }
void KVS::on_VP4_clicked() { showDialog(DlgVP4); }
void KVS::on_VP5_clicked() { showDialog(DlgVP5); }
void KVS::on_VP6_clicked() { showDialog(DlgVP6); }
void KVS::on_VP7_clicked() { showDialog(DlgVP7); }
void KVS::on_VP8_clicked() { showDialog(DlgVP8); }
void KVS::on_Door_clicked() { showDialog(DlgDoor); }
void KVS::on_VPT_clicked() { showDialog(DlgVPT); }
void KVS::on_VE1_clicked() { showDialog(DlgVE1); }
void KVS::on_TMN_clicked() { showDialog(DlgTMN); }
