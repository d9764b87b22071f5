#include "library/widgets/QtFileChooser.h"

#include <QFileDialog>

namespace lumora {

QStringList QtFileChooser::chooseTxtFiles()
{
    QFileDialog dialog(parent_);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(QStringLiteral("All Files(*.txt) (*.txt)"));
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.selectFile(QStringLiteral("*.txt"));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QString QtFileChooser::chooseFolder()
{
    return QFileDialog::getExistingDirectory(parent_);
}

} // namespace lumora
