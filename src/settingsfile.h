#pragma once

#include <QByteArray>
#include <QMap>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

// The console's INI settings file ("/home/oper/bin/settings.ini", through FixedPaths), in Qt's INI
// format as QSettings writes it. Every screen and dialog opens it once in its constructor to read
// and once in its destructor to write.
namespace SettingsFile {

// What the file holds, by key ("Group/Key").
using Values = QMap<QString, QVariant>;

struct Kept;

// The settings as one screen sees them, from its opening on: what the file held then, with the
// screen's own changes. What it changed is written when it goes (or when the last Gathered goes),
// merged with what the file holds by then (a key another screen changed meanwhile keeps that
// change). A value set equal to the one stored, read in the type it is set in, is no change: a
// screen that changed nothing writes nothing.
class Settings
{
public:
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    QVariant value(const QString& key, const QVariant& byDefault = QVariant()) const;
    void setValue(const QString& key, const QVariant& value);
    bool contains(const QString& key) const;
    QStringList allKeys() const;
    // The key and every key below it.
    void remove(const QString& key);
    void clear();

private:
    friend std::unique_ptr<Settings> open();
    explicit Settings(std::shared_ptr<Kept> kept);

    std::shared_ptr<Kept> m_kept;
    Values m_opened;  // what the screen was handed
    Values m_values;  // with its changes
};

// Opens the settings file. A damaged file (one holding a serialised value of a kind the console
// never stores, which QSettings would trust and deserialise) is first moved aside to
// "settings.ini.bad" (".bad.2", ".bad.3" ... where that is taken), and the console goes on with
// defaults; the operator is told. An opening only reads, and writes nothing anywhere. A change
// reaches the file only when a value really changes, and only whole: a new file is written beside
// it, checked down to the disk and renamed over it, so that a disk that takes no more data keeps
// the file as it was; the new file keeps the old one's mode, and its owner and group where the
// console may give them. A file the console may not write is not replaced. Such a write is told
// once ("[W]"), until a write succeeds again; what it could not write is written with the next
// change of a screen open meanwhile. A settings file reached through symbolic links is the one the
// kernel reaches; it is written there, and the links stay. A file that cannot be reached or read
// (a folder the console may not search, no read permission, a folder or a named pipe in its place,
// a line QSettings cannot parse), or a damaged one that cannot be moved aside, is never written:
// the run goes on with the values it last read of the file (defaults, where it read none) and
// keeps its changes to itself, and the operator is told once. Every later opening reads it again;
// once it reads, the run goes on with what it holds, and the changes kept to the run are given up.
// GUI thread only.
std::unique_ptr<Settings> open();

// While one lives, what the screens that go change waits, and is written in one write when the last
// one goes (the exit, where several screens go at once). GUI thread only.
class Gathered
{
public:
    Gathered();
    ~Gathered();
    Gathered(const Gathered&) = delete;
    Gathered& operator=(const Gathered&) = delete;

private:
    std::shared_ptr<Kept> m_kept;
};

// Where the lines for the operator about the settings file go (the main window's log, once it is
// open): a damaged file set aside, a write that failed. Lines from while there was none are handed
// on at once. An empty function: they wait again.
void setReporter(std::function<void(const QString&)> report);

// The whole number stored under `key`, rounded; one that is not a finite number, or does not fit
// an int, reads as `byDefault`.
int wholeNumber(const Settings& settings, const QString& key, int byDefault);

// The number stored under `key`; one that is not a finite number, or lies outside [min, max], reads
// as `byDefault`.
double number(const Settings& settings, const QString& key, double byDefault, double min, double max);

// True when QSettings may read these file bytes: every "@Variant(" value in them, after undoing
// the INI escapes, holds one of the scalar types the console stores (numbers and bools).
bool isSafe(const QByteArray& fileBytes);

}  // namespace SettingsFile
