#pragma once

#include <QByteArray>
#include <QString>

#include "contourmodel.h"

// The weld program file ".save" of the editor: the name, the scheme with its parameters, the
// contour points with their segments, the passes, the weld speed and the technology rows with
// comments and sweeps. Text in UTF-8, lines ended by "\n", numbers in the C locale.
namespace ContourFile {

// The file's text for a program named `name` (the first line).
QByteArray write(const QString& name, const ContourSnapshot& s);

struct Contents {
    bool valid = false;         // the file names a scheme (else nothing of it is used)
    // The file was read to its end, holds just the points and technology rows it counts, and
    // every one of them was kept.
    bool complete = false;
    QString name;               // line 1
    int plane = 0;              // the scheme's Aux as the file has it
    // The program: the scheme (an unknown id gives the linear one), centre ("XYZr" only), ring,
    // passes, weld speed, `pointCount` (the scheme's P), the points and the technology rows in
    // file order, with values as the tables show them (coordinates and cells rounded to their
    // decimals). Comment rows are off, data rows on.
    ContourSnapshot snapshot;
    // The numbers of points and of technology rows the file gives, and those it holds as far as
    // it was read (each whole one, kept or passed over); -1 where the reading did not reach them.
    // Technology rows after the counted ones, up to the end of the file, are rows it holds.
    int countedPoints = -1;
    int heldPoints = -1;
    int countedRows = -1;
    int heldRows = -1;
    // Whether the reading went on to the end of the text (else text that cannot be read stopped
    // it: a value that is not one, or after the technology rows anything but blanks and line
    // ends; or a bound did), and whether a bound stopped it (a line beyond its length, the size
    // of the file): the file goes on after what was read.
    bool readToEnd = false;
    bool stoppedAtBound = false;
    // Whether the last of snapshot.tech is the file's last technology row: a data row there is
    // the table's end row. Not so where the file ends before the rows it counts; so where it holds
    // them all, whatever follows them that cannot be read.
    bool lastRowIsEnd = false;
    // Which of the editor's bounds (ContourLimits) the file goes beyond, as the operator is told
    // ("" when none), several separated by "; ".
    QString beyondLimits;
    // Of the points the file holds, those not in the snapshot; of its technology rows likewise,
    // -1 when the reading stopped before them. Where a bound stopped the reading, the file is
    // taken to hold what it counts.
    int pointsLeftOut = 0;
    int rowsLeftOut = 0;
};

// Reads a file's text. Reading stops at the first value that cannot be read (a truncated or
// damaged file): what was read before it is returned and `complete` is false; so it is where
// anything but whitespace follows the technology rows. Counts in the file
// are never trusted beyond the rows that are really there, nor taken to end the rows that are:
// a file holding more technology rows than it counts is read to its last row, which is the end
// row, and is not complete. Where the file goes beyond what the
// editor holds, the first ContourLimits::kMaxPoints points are kept and the rest passed over; of
// the technology rows those that lie on the kept points' seam (a comment goes with the data row
// before it), up to ContourLimits::kMaxTechRows with the end row, and the end row (the file's
// last row) whatever its path. A line longer than its bound stops the reading there. `cut`: the
// text is the first ContourLimits::kMaxFileBytes of a longer file; its last line, which may be cut
// off in the middle of a value, is not read.
Contents read(const QByteArray& bytes, bool cut = false);

// What of a file beyond the editor's bounds was left out, as the operator is told: "не загружено
// точек контура N, строк технологии M", naming only what has a count above 0, and technology rows
// the reading never reached as "строки технологии не прочитаны"; "" when nothing was left out.
QString leftOutText(const Contents& c);

// How the points and technology rows a file holds differ from the counts it gives, as the
// operator is told: "точек контура указано N, прочитано M" (likewise "строк технологии"), and
// "точки контура не прочитаны", "строки технологии не прочитаны" where the reading stopped before
// them, and "после строк технологии есть текст, который не удалось прочитать" where it read all the
// rows counted and stopped after them, separated by "; ". "" when the file holds just what it
// counts, and where a bound stopped the reading.
QString countsText(const Contents& c);

}  // namespace ContourFile
