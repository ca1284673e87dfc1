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
    bool complete = false;      // every value the file announces was read, and kept
    QString name;               // line 1
    int plane = 0;              // the scheme's Aux as the file has it
    // The program: the scheme (an unknown id gives the linear one), centre ("XYZr" only), ring,
    // passes, weld speed, `pointCount` (the scheme's P), the points and the technology rows in
    // file order, with values as the tables show them (coordinates and cells rounded to their
    // decimals). Comment rows are off, data rows on.
    ContourSnapshot snapshot;
    // The announced number of technology rows when it was read, else -1.
    int techRows = -1;
    // Whether the last of snapshot.tech is the file's last technology row: a data row there is
    // the table's end row.
    bool lastRowIsEnd = false;
    // Which of the editor's bounds (ContourLimits) the file goes beyond, as the operator is told
    // ("" when none), several separated by "; ".
    QString beyondLimits;
    // Of the points the file counts, those not in the snapshot; of its technology rows likewise,
    // -1 when the reading stopped before them.
    int pointsLeftOut = 0;
    int rowsLeftOut = 0;
};

// Reads a file's text. Reading stops at the first value that cannot be read (a truncated or
// damaged file): what was read before it is returned and `complete` is false. Counts in the file
// are never trusted beyond the rows that are really there. Where the file goes beyond what the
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

}  // namespace ContourFile
