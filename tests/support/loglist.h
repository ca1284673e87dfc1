#pragma once

#include <QString>

class QListWidget;

// The operator message list at the foot of the main window: one line a row, a longer message
// shows its beginning and its end there, "…" between them.
namespace LogList {

// The newest row of `list` that shows `message` (an operator line, with its "[I]"-like mark), or
// -1.
int rowOf(const QListWidget* list, const QString& message);

// Empty when row `row` of `list` shows its text whole, else the widths that do not meet. The list
// must be laid out (its window shown).
QString cut(const QListWidget* list, int row);

// Empty when row `row` of `list` draws each of the last `count` characters of its text, else the
// ones it does not draw: a character is drawn when the row's pixels change with it. The list
// must be laid out (its window shown).
QString undrawnTail(QListWidget* list, int row, int count);

}  // namespace LogList
