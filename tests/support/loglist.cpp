/*
 * Checks how the operator message list draws its rows. rowOf finds a message's row by the ending
 * of its text, cut compares a row's text width with the viewport's, and undrawnTail changes one
 * character at a time and compares the row's pixels.
 */
#include "loglist.h"

#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QStringList>

#include "operatorlog.h"

namespace LogList {

int rowOf(const QListWidget* list, const QString& message)
{
    // The row is built with an empty first argument, so only the ending of each item's text is
    // compared.
    const QString shown = operatorRow(QString(), message).text;
    // Searching from the bottom returns the newest matching row.
    for (int row = list->count() - 1; row >= 0; --row) {
        if (list->item(row)->text().endsWith(shown))
            return row;
    }
    return -1;
}

QString cut(const QListWidget* list, int row)
{
    const QListWidgetItem* item = list->item(row);
    if (!item)
        return QStringLiteral("no row %1").arg(row);
    // The icon, and the margins of the row around the icon and the text.
    const int textWidth = list->fontMetrics().horizontalAdvance(item->text());
    // Example: 300 px of text with a 16 px icon needs 332 px and fits a 340 px viewport.
    if (textWidth + list->iconSize().width() + 16 <= list->viewport()->width())
        return QString();
    return QStringLiteral("%1 px of text in a row of %2 px").arg(textWidth).arg(list->viewport()->width());
}

QString undrawnTail(QListWidget* list, int row, int count)
{
    QListWidgetItem* item = list->item(row);
    if (!item)
        return QStringLiteral("no row %1").arg(row);
    const QString text = item->text();
    const auto pixels = [list, item] { return list->viewport()->grab(list->visualItemRect(item)).toImage(); };
    const QImage drawn = pixels();
    QStringList undrawn;
    for (int i = qMax(0, text.size() - count); i < text.size(); ++i) {
        QString other = text;
        // A '0' becomes '8' and any other character becomes '0', so every swap changes what is
        // drawn.
        other[i] = text.at(i) == QLatin1Char('0') ? QLatin1Char('8') : QLatin1Char('0');
        item->setText(other);
        if (pixels() == drawn)
            undrawn << QStringLiteral("'%1' at %2").arg(text.at(i)).arg(i);
    }
    // The text is restored whatever was found.
    item->setText(text);
    return undrawn.isEmpty() ? QString()
                             : QStringLiteral("%1 of \"%2\" not drawn").arg(undrawn.join(QStringLiteral(", ")), text);
}

}  // namespace LogList
