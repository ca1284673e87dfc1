#pragma once

#include <QString>

// Clears what a console killed while it wrote a kept file left behind: the new file it was writing
// beside a kept file, not yet put in its place (see isUnfinishedCopy(); in the folders of the
// settings, the users file, the contours, the taught points and the programs, where their links
// really lead, and where a symbolic link to a single file in one of them leads); the copies the
// console before this one wrote beside the settings file ("settings.ini.work",
// "settings.ini.work.lock", "settings.ini.check<n>"). Meant for the start, before this run
// writes a kept file and while the single-instance lock keeps any other console away. A file of any
// other name stays. The line for the operator log that names what was removed; empty when nothing
// was.
QString clearLeftovers();
