/*
 * Writes NC program text to the local file behind an installation path, in place for programs the
 * controller runs and beside-then-renamed for programs the operator keeps, and builds the one-move
 * program text the axis dialogs start.
 */
#include "npgprogram.h"

#include <QFile>

#include "fixedpaths.h"

namespace NpgProgram {

bool write(const QString& systemPath, const QByteArray& text)
{
    const QString local = FixedPaths::local(systemPath);
    if (!writeWholeFile(local, text, Replace::InPlace))
        return false;
    QFile::setPermissions(local, QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser |
                                     QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                     QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    return true;
}

bool save(const QString& systemPath, const QByteArray& text)
{
    return writeWholeFile(FixedPaths::local(systemPath), text, Replace::BesideWherePossible);
}

QString notWrittenLine(const QString& systemPath)
{
    return QStringLiteral("[A]Не удалось записать файл %1: программа не запущена").arg(systemPath);
}

QByteArray singleAxisMove(int channel, const QString& address, bool absolute,
                          const QString& value, const QString& feed)
{
    // For channel 1, address "LX", absolute, value "3.14" and feed "1200" the result is "N01
    // $1\nN03 G90 G01 LX=3.14 F1200\nN05 M30\n".
    QString text = QStringLiteral("N01 $%1\n").arg(channel);
    if (address == QLatin1String("V"))
        text += QStringLiteral("N02 ARF()\n");
    text += QStringLiteral("N03 ") + (absolute ? QStringLiteral("G90") : QStringLiteral("G91")) +
            QStringLiteral(" G01 ") + address + QLatin1Char('=') + value + QStringLiteral(" F") +
            feed + QLatin1Char('\n');
    text += QStringLiteral("N05 M30\n");
    // toLatin1 turns any character of the value or feed that Latin-1 lacks into '?'.
    return text.toLatin1();
}

}  // namespace NpgProgram
