#include "leftovers.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStringList>

#include "contour.h"
#include "fixedpaths.h"
#include "wholefile.h"

namespace {

// The folder `file` lies in; empty for none.
QString folderOf(const QString& file)
{
    return file.left(file.lastIndexOf(QLatin1Char('/')));
}

// The folders the console writes kept files in, as the kernel reaches them: each folder, and the
// folder that each kept file of a fixed name really lies in. (The folders that symbolic links in
// them lead into are found while they are listed: see clearLeftovers().)
QStringList keptFolders()
{
    const QString programs = FixedPaths::programDir();
    QStringList folders{QFileInfo(FixedPaths::settingsFile()).path(), QFileInfo(FixedPaths::usersFile()).path(),
                        CONTOUR::contourFolder(), FixedPaths::pointDir(), programs};
    for (const char* channel : {"ch1", "ch2", "ch3"})
        folders << programs + QLatin1String(channel);
    QStringList real;
    for (QString folder : qAsConst(folders)) {
        while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        real << linkedFile(folder);
    }
    for (const QString& file : {FixedPaths::settingsFile(), FixedPaths::usersFile(),
                                CONTOUR::contourFolder() + QStringLiteral("contour.save")})
        real << folderOf(linkedFile(file));
    real.removeAll(QString());
    real.removeDuplicates();
    return real;
}

}  // namespace

QString clearLeftovers()
{
    QStringList removed;
    // Each folder is listed once, in the order the file system gives (a folder of programs may
    // hold thousands); the type of each entry comes with it. The kept folders' symbolic links to
    // single files add the folders they lead into, which are searched too.
    QStringList folders = keptFolders();
    const int keptCount = folders.size();
    for (int i = 0; i < folders.size(); ++i) {
        QStringList found;
        QDirIterator it(folders[i], QDir::Files | QDir::Hidden | QDir::System);
        while (it.hasNext()) {
            const QString path = it.next();
            if (i < keptCount && it.fileInfo().isSymLink()) {
                const QString target = folderOf(linkedFile(path));
                if (!target.isEmpty() && !folders.contains(target))
                    folders << target;
            }
            if (isUnfinishedCopy(it.fileName()))
                found << path;
        }
        for (const QString& path : qAsConst(found)) {
            if (removeDeadCopy(path))
                removed << FixedPaths::system(path);
        }
    }
    if (removed.isEmpty())
        return QString();
    return QStringLiteral("[W]Запись файлов была прервана; удалены оставшиеся от неё неполные копии: %1")
        .arg(removed.join(QStringLiteral(", ")));
}
