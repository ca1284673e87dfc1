#pragma once

#include <QByteArray>
#include <QString>

#include "wholefile.h"

// The NC program files that the console writes into "/programs/" for the CNC controller to run.
namespace NpgProgram {

// Writes `text` as the program the controller runs by name at the installation path `systemPath`
// ("/programs/_fixed.npg"), reached through FixedPaths. The folder is shared with the controller,
// which opens the programs it runs by their names and may hold one open: the file is rewritten in
// place. Once it is written whole it is given mode 0777, so that the controller may run it. False
// when the file could not be opened or not be written whole (the caller then starts nothing with
// it); its mode is then left as it was.
bool write(const QString& systemPath, const QByteArray& text);

// Writes `text` as a program the operator keeps under a name of their own, at the installation
// path `systemPath`: beside the old one and renamed over it where the folder takes a new file, so
// that the old program stays until the new one is whole; in place where it does not. The program
// keeps its mode (a new one gets the process's default). False when it could not be written whole.
bool save(const QString& systemPath, const QByteArray& text);

// The operator's "[A]" line for a program that could not be written and so was not started.
QString notWrittenLine(const QString& systemPath);

// The one-move program of the axis dialogs, every line ended by a line feed:
//   N01 $<channel>
//   N02 ARF()                                   (only for the address "V")
//   N03 G90|G91 G01 <address>=<value> F<feed>
//   N05 M30
QByteArray singleAxisMove(int channel, const QString& address, bool absolute,
                          const QString& value, const QString& feed);

}  // namespace NpgProgram
