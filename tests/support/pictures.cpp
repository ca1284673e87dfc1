/*
 * Turns what labels and widgets show into comparable values. Resource and shown pictures are both
 * brought to ARGB32, so equality compares pixels rather than formats. drawnBackground counts the
 * pixels of a window picture inside a widget's rectangle and returns the commonest colour. Its
 * one-argument form grabs the window itself; passing a picture lets several widgets share one
 * grab.
 */
#include "pictures.h"

#include <QHash>
#include <QLabel>
#include <QPixmap>

namespace Pictures {

QImage resource(const QString& name)
{
    // Through a pixmap, as a label holds it, so that semi-transparent edges round alike.
    return QPixmap(QStringLiteral(":/images/") + name).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage shown(const QLabel* label)
{
    const QPixmap pixmap = label->pixmap(Qt::ReturnByValue);
    return pixmap.isNull() ? QImage() : pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

bool shows(const QLabel* label, const QString& name)
{
    return shown(label) == resource(name);
}

QColor background(const QWidget* widget)
{
    return widget->palette().color(QPalette::Active, QPalette::Window);
}

QColor drawnBackground(const QImage& window, const QWidget* widget, const QRect& area)
{
    const QRect inWidget = area.isNull() ? widget->rect() : area;
    // Clipped to the picture, so a widget lying wholly outside it leaves an empty rectangle, no
    // counts, and an invalid colour.
    const QRect onWindow =
        QRect(widget->mapTo(widget->window(), inWidget.topLeft()), inWidget.size()) & window.rect();
    QHash<QRgb, int> counts;
    for (int y = onWindow.top(); y <= onWindow.bottom(); ++y) {
        for (int x = onWindow.left(); x <= onWindow.right(); ++x)
            ++counts[window.pixel(x, y)];
    }
    QRgb most = 0;
    int mostCount = 0;
    // A strict comparison keeps the first of equally common colours met, and QHash order is
    // unspecified, so a tie may go either way.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > mostCount) {
            most = it.key();
            mostCount = it.value();
        }
    }
    return mostCount > 0 ? QColor::fromRgba(most) : QColor();
}

QColor drawnBackground(const QWidget* widget, const QRect& area)
{
    return drawnBackground(widget->window()->grab().toImage(), widget, area);
}

}  // namespace Pictures
