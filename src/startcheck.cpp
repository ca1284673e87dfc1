/*
 * Builds the operator's refusal lines for a program start and decides whether a start is refused.
 * driveReason checks, in order, whether the controller's status is known, whether any listed
 * channel is busy, and whether the drives are on. awayFromFirstPoint compares each axis with the
 * first contour point in hundredths, and folds angles into one turn.
 */
#include "startcheck.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace StartCheck {

QString refused(const QString& reason)
{
    return QStringLiteral("[A]Пуск невозможен: ") + reason;
}

QString asContinuation(const QString& line)
{
    // refused() of an empty reason is the bare prefix, so the prefix is written in one place only;
    // a line without it comes back unchanged.
    const QString start = refused(QString());
    if (!line.startsWith(start))
        return line;
    return QStringLiteral("[A]Продолжение невозможно: ") + line.midRef(start.size());
}

bool busy(uint channelState)
{
    return channelState == 3 || channelState == 9;
}

QString driveReason(const DriveReadiness& drive, const QList<int>& channels)
{
    if (!drive.known)
        return QStringLiteral("нет связи с ЧПУ");
    // Channels are checked in the order given, and before drive power, so a busy channel is named
    // even while the drives are off.
    for (int channel : channels) {
        const uint state = drive.channel(channel);
        if (busy(state))
            return (state == 3 ? QStringLiteral("канал %1 выполняет программу")
                               : QStringLiteral("канал %1 загружает программу"))
                .arg(channel);
    }
    if (!drive.drivesOn)
        return QStringLiteral("приводы не включены");
    return {};
}

QList<int> axisMoveChannels(int channel)
{
    // Channel 1 gives {1, 2}; any other channel gives itself and then 1, e.g. 3 gives {3, 1}.
    return {channel, channel == 1 ? 2 : 1};
}

bool angular(const QString& axis)
{
    static const QStringList angles{QStringLiteral("A"),  QStringLiteral("B"),  QStringLiteral("C"),
                                    QStringLiteral("D"),  QStringLiteral("U1"), QStringLiteral("U2"),
                                    QStringLiteral("V"),  QStringLiteral("PHI")};
    return angles.contains(axis);
}

QString awayFromFirstPoint(const QList<AxisPlace>& axes)
{
    // Hundredths: the two decimals of the table and of the labels; jitter up to 0.05 is standing.
    constexpr double kTolerance = 5;
    // One whole turn of 360 degrees, in hundredths.
    constexpr double kTurn = 36000;
    QStringList away;
    QStringList unknown;
    for (const AxisPlace& axis : axes) {
        if (!axis.known || !std::isfinite(axis.at)) {
            unknown << axis.name;
            continue;
        }
        // Both values are rounded to hundredths before they are subtracted, so they compare as the
        // table shows them: at 62.004 and target 62.00 both become 6200, a distance of 0.
        double distance = std::fabs(std::round(double(axis.at) * 100) - std::round(double(axis.target) * 100));
        if (angular(axis.name)) {
            // Example: at 359.98 and target 0.00 give 35998; the shorter way round is min(35998,
            // 2) = 2, within tolerance, so the axis stands.
            distance = std::fmod(distance, kTurn);
            distance = std::min(distance, kTurn - distance);
        }
        // A point that is no number is never reached.
        if (!(distance <= kTolerance))
            away << axis.name + QLatin1Char(' ') + QString::number(double(axis.target), 'f', 2);
    }
    const QString separator = QStringLiteral(", ");
    // Unknown axes take precedence: while any position is unknown, the list of axes that are away
    // is dropped.
    if (!unknown.isEmpty())
        return QStringLiteral("не известно положение ") + unknown.join(separator);
    if (!away.isEmpty())
        return QStringLiteral("перейдите в точку 1 контура: ") + away.join(separator);
    return {};
}

}  // namespace StartCheck
