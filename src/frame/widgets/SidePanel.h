#pragma once

#include <QList>
#include <QStringList>

class QDockWidget;
class QPushButton;
class QTreeWidget;
class QWidget;

namespace lumora {

// The parts the window's side panels (章节检查, 书签) share: a list of rows
// grouped under their book, and the body laid out the same way.

// A closable, movable dock named `objectName`, with an empty body widget.
QWidget* startSidePanel(QDockWidget* panel, const QString& objectName);
// The list, with `headers` as its columns.
QTreeWidget* newSidePanelList(QWidget* body, const QStringList& headers);
// What stands above the list (may be null), the list, then the buttons in
// a row; the body becomes the dock's widget.
void layOutSidePanel(QDockWidget* panel, QWidget* body, QWidget* above, QTreeWidget* list,
                     const QList<QPushButton*>& buttons);

} // namespace lumora
