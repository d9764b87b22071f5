/*
 * Helpers that build a side-panel dock in three steps: startSidePanel names the dock and gives an
 * empty body, newSidePanelList puts a column list into it, and layOutSidePanel stacks an optional
 * widget, the list and a button row, then installs the body.
 */
#include "frame/widgets/SidePanel.h"

#include <QDockWidget>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lumora {

QWidget* startSidePanel(QDockWidget* panel, const QString& objectName)
{
    panel->setObjectName(objectName);
    // Only closable and movable; floating is not among the features.
    panel->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    return new QWidget(panel);
}

QTreeWidget* newSidePanelList(QWidget* body, const QStringList& headers)
{
    auto* list = new QTreeWidget(body);
    list->setColumnCount(int(headers.size()));
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(true);
    list->setUniformRowHeights(true);
    list->header()->setStretchLastSection(true);
    return list;
}

void layOutSidePanel(QDockWidget* panel, QWidget* body, QWidget* above, QTreeWidget* list,
                     const QList<QPushButton*>& buttons)
{
    auto* row = new QHBoxLayout;
    for (QPushButton* button : buttons)
        row->addWidget(button);
    // The stretch after the buttons keeps them at the left of the row.
    row->addStretch();
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);
    if (above)
        layout->addWidget(above);
    layout->addWidget(list);
    layout->addLayout(row);
    panel->setWidget(body);
}

} // namespace lumora
