#include "leftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

#include "contour.h"
#include "fixedpaths.h"
#include "settingsfile.h"
#include "wholefile.h"

namespace {

// The folders the console writes kept files in, as the kernel reaches them: each folder, and the
// folder that each kept file of a fixed name really lies in.
QStringList keptFolders()
{
    const QString programs = FixedPaths::programDir();
    QStringList folders{QFileInfo(FixedPaths::settingsFile()).path(), QFileInfo(FixedPaths::usersFile()).path(),
                        CONTOUR::contourFolder(), FixedPaths::pointDir(), programs};
    for (const char* channel : {"ch1", "ch2", "ch3"})
        folders << programs + QLatin1String(channel);
    QStringList real;
    const auto add = [&real](const QString& path) {
        if (!path.isEmpty() && !real.contains(path))
            real << path;
    };
    for (QString folder : qAsConst(folders)) {
        while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        add(linkedFile(folder));
    }
    for (const QString& file : {FixedPaths::settingsFile(), FixedPaths::usersFile(),
                                CONTOUR::contourFolder() + QStringLiteral("contour.save")}) {
        const QString really = linkedFile(file);
        add(really.left(really.lastIndexOf(QLatin1Char('/'))));
    }
    return real;
}

}  // namespace

QString clearLeftovers()
{
    QStringList removed;
    for (const QString& folder : keptFolders()) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            const QString path = dir.filePath(name);
            struct stat st;
            if (isUnfinishedCopy(name) && ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode)
                && QFile::remove(path))
                removed << FixedPaths::system(path);
        }
    }
    for (const QString& folder : SettingsFile::leftoverFolders()) {
        if (QDir(folder).removeRecursively())
            removed << FixedPaths::system(folder);
    }
    if (removed.isEmpty())
        return QString();
    return QStringLiteral("[W]Прошлый запуск прервался при записи файлов; удалено то, что от неё осталось: %1")
        .arg(removed.join(QStringLiteral(", ")));
}
