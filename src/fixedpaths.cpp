/*
 * Maps the installation's absolute paths to where the console reaches them below the folder named
 * by POKAVRO_ROOT, and back again. The variable is read anew on each call, and each named path
 * passes its literal text through local().
 */
#include "fixedpaths.h"

#include <QDir>

namespace FixedPaths {

QString root()
{
    const QByteArray value = qgetenv("POKAVRO_ROOT");
    if (value.isEmpty())
        return QString();
    QString path = QDir::cleanPath(QString::fromLocal8Bit(value));
    // A root that cleans to "/" would change nothing, so it counts as unset; "/tmp/r/" cleans to
    // "/tmp/r".
    if (path == QLatin1String("/"))
        return QString();
    return path;
}

QString local(const QString& systemPath)
{
    const QString base = root();
    if (base.isEmpty() || !systemPath.startsWith(QLatin1Char('/')))
        return systemPath;
    return base + systemPath;
}

QString system(const QString& localPath)
{
    const QString base = root();
    // Requiring the slash keeps "/tmp/rx/a" unchanged for root "/tmp/r"; "/tmp/r/programs/x" keeps
    // its slash after mid() and becomes "/programs/x".
    if (base.isEmpty() || !localPath.startsWith(base + QLatin1Char('/')))
        return localPath;
    return localPath.mid(base.size());
}

QString settingsFile() { return local(QString::fromLatin1(kSettingsFile)); }
QString usersFile() { return local(QString::fromLatin1(kUsersFile)); }
QString passportDir() { return local(QString::fromLatin1(kPassportDir)); }
QString programDir() { return local(QString::fromLatin1(kProgramDir)); }
QString pointDir() { return local(QString::fromLatin1(kPointDir)); }
QString logDir() { return local(QString::fromLatin1(kLogDir)); }
QString lockFile() { return local(QString::fromLatin1(kLockFile)); }
QString counterDevice() { return local(QString::fromLatin1(kCounterDevice)); }

}  // namespace FixedPaths
