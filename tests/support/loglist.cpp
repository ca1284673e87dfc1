#include "loglist.h"

#include <QListWidget>

#include "operatorlog.h"

namespace LogList {

int rowOf(const QListWidget* list, const QString& message)
{
    const QString shown = operatorRow(QString(), message).text;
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
    if (textWidth + list->iconSize().width() + 16 <= list->viewport()->width())
        return QString();
    return QStringLiteral("%1 px of text in a row of %2 px").arg(textWidth).arg(list->viewport()->width());
}

}  // namespace LogList
