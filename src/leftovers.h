#pragma once

#include <QString>

// Clears what a console killed while it wrote a kept file left behind: the new file it was writing
// beside a kept file, not yet put in its place (see isUnfinishedCopy() and removeDeadCopy(); in the
// folders of the settings, the users file, the contours, the taught points and the programs, where
// their links really lead, and where a symbolic link to a single file in one of them leads). A copy
// a write still holds (another console's, under another root), another user's, and a file of any
// other name stay. Meant for the start, before this run writes a kept file. The line for the
// operator log that names what was removed; empty when nothing was.
QString clearLeftovers();
