#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

class QLabel;
class QWidget;

// What a label or sprite shows, for comparing with the console's own pictures.
namespace Pictures {

// A resource picture (":/images/" + name) as a label holds it, in one pixel format.
QImage resource(const QString& name);
// The picture the label shows; a null image when it shows none.
QImage shown(const QLabel* label);
// True when the label shows the resource picture of that name.
bool shows(const QLabel* label, const QString& name);
// The widget's background colour (active window role).
QColor background(const QWidget* widget);

// The colour that covers most of a widget (or of `area`, in the widget's coordinates) as its
// window draws it: what the screen shows behind the widget's text, whoever paints it (the widget
// itself or a parent showing through). Taken from a picture of the whole window (QWidget::grab of
// the widget's window; a widget grabbed alone always paints its own background). An invalid
// colour when the widget lies outside the window's picture.
QColor drawnBackground(const QImage& window, const QWidget* widget, const QRect& area = QRect());
// The same from a picture of the widget's window taken now.
QColor drawnBackground(const QWidget* widget, const QRect& area = QRect());

}  // namespace Pictures
