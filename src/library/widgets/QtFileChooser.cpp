/*
 * Builds and runs the platform's file dialogs, one for picking several existing TXT files and one
 * for picking a folder; when the reader cancels, an empty result comes back.
 */
#include "library/widgets/QtFileChooser.h"

#include <QFileDialog>

namespace lumora {

std::unique_ptr<QFileDialog> QtFileChooser::txtFilesDialog() const
{
    auto dialog = std::make_unique<QFileDialog>(parent_);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(QStringLiteral("TXT 文件 (*.txt)"));
    dialog->setOption(QFileDialog::ReadOnly, false);
    dialog->selectFile(QStringLiteral("*.txt"));
    return dialog;
}

QStringList QtFileChooser::chooseTxtFiles()
{
    // The dialog is owned here and deleted on return, so a cancelled dialog gives an empty list.
    const std::unique_ptr<QFileDialog> dialog = txtFilesDialog();
    if (dialog->exec() != QDialog::Accepted)
        return {};
    return dialog->selectedFiles();
}

QString QtFileChooser::chooseFolder()
{
    return QFileDialog::getExistingDirectory(parent_);
}

} // namespace lumora
