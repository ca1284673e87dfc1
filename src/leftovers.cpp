#include "leftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

#include "contour.h"
#include "fixedpaths.h"
#include "settingsfile.h"
#include "wholefile.h"

namespace {

// The folders the console writes kept files in, as the kernel reaches them: each folder, the
// folder that each kept file of a fixed name really lies in, and the folder that each symbolic link
// in them leads into (a contour, a point file or a program kept elsewhere).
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
    const auto addFolderOf = [&add](const QString& file) {
        const QString really = linkedFile(file);
        add(really.left(really.lastIndexOf(QLatin1Char('/'))));
    };
    for (QString folder : qAsConst(folders)) {
        while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        add(linkedFile(folder));
    }
    for (const QString& file : {FixedPaths::settingsFile(), FixedPaths::usersFile(),
                                CONTOUR::contourFolder() + QStringLiteral("contour.save")})
        addFolderOf(file);
    for (int i = 0, folderCount = real.size(); i < folderCount; ++i) {
        const QDir dir(real[i]);
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (QFileInfo(dir.filePath(name)).isSymLink())
                addFolderOf(dir.filePath(name));
        }
    }
    return real;
}

// What the console before this one left beside the settings file `name` (it wrote the settings
// through a copy of its own beside them): names no other program gives a file.
bool isEarlierSettingsCopy(const QString& fileName, const QString& name)
{
    const QRegularExpression earlier(
        QStringLiteral("^%1\\.(work|work\\.lock|check\\d+)$").arg(QRegularExpression::escape(name)));
    return earlier.match(fileName).hasMatch();
}

}  // namespace

QString clearLeftovers()
{
    QStringList removed;
    const auto clear = [&removed](const QString& path) {
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) && QFile::remove(path))
            removed << FixedPaths::system(path);
    };
    for (const QString& folder : keptFolders()) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (isUnfinishedCopy(name))
                clear(dir.filePath(name));
        }
    }
    // The settings file as the installation names it, and where its link leads.
    const QString folder = linkedFile(QFileInfo(FixedPaths::settingsFile()).path());
    for (const QString& file : {folder.isEmpty() ? folder : folder + QStringLiteral("/settings.ini"),
                                linkedFile(FixedPaths::settingsFile())}) {
        const int slash = file.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            continue;
        const QDir dir(file.left(slash));
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (isEarlierSettingsCopy(name, file.mid(slash + 1)))
                clear(dir.filePath(name));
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
