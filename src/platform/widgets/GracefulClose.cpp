#include "platform/widgets/GracefulClose.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace lumora {

namespace {

// A modal widget that refuses to close must not keep the program alive
// forever; after this many turns the main window closes anyway.
constexpr int MaxDialogTurns = 20;

void closeStep(const QPointer<QWidget>& mainWindow, int turnsLeft)
{
    if (!mainWindow)
        return;
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || turnsLeft == 0) {
        mainWindow->close();
        return;
    }
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
    QTimer::singleShot(0, mainWindow,
                       [mainWindow, turnsLeft] { closeStep(mainWindow, turnsLeft - 1); });
}

} // namespace

void closeGracefully(QWidget* mainWindow)
{
    closeStep(QPointer<QWidget>(mainWindow), MaxDialogTurns);
}

} // namespace lumora
