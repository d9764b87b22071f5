/*
 * Keeps the three replaceable services in file-level variables: each getter returns the installed
 * object or, when none is installed, the standard Qt-backed one, and each setter swaps with
 * std::exchange and returns what it replaced, so a test can put it back. The standard picker runs
 * a QColorDialog made by makeColourDialog and converts between 0x00BBGGRR and QColor's RGB.
 */
#include "appearance/widgets/DialogServices.h"

#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>

namespace lumora {

namespace {

class QtColourPicker final : public ColourPicker {
public:
    std::optional<int> pick(QWidget* parent, int current) override
    {
        const std::unique_ptr<QColorDialog> dialog = makeColourDialog(parent, current);
        // Cancel yields nullopt, so the caller keeps its colour.
        if (dialog->exec() != QDialog::Accepted)
            return std::nullopt;
        const QColor chosen = dialog->selectedColor();
        if (!chosen.isValid())
            return std::nullopt;
        // rgb() carries alpha in the top byte, which the mask drops before the byte swap.
        return colourFromRgb(chosen.rgb() & 0xFFFFFF);
    }
};

class QtFolderBrowser final : public FolderBrowser {
public:
    std::optional<QString> browse(QWidget* parent) override
    {
        const QString folder = QFileDialog::getExistingDirectory(parent);
        // getExistingDirectory returns an empty string when the user cancels.
        if (folder.isEmpty())
            return std::nullopt;
        return folder;
    }
};

QtColourPicker standardPicker;
QtFolderBrowser standardBrowser;
ColourPicker* installedPicker = nullptr;
FolderBrowser* installedBrowser = nullptr;
ModalRunner installedRunner;

} // namespace

std::unique_ptr<QColorDialog> makeColourDialog(QWidget* parent, int current)
{
    auto dialog = std::make_unique<QColorDialog>(QColor::fromRgb(rgbFromColour(current)), parent);
    // Qt's own title is English without its translation; this one is ours.
    dialog->setWindowTitle(QStringLiteral("选择颜色"));
    return dialog;
}

ColourPicker& colourPicker()
{
    return installedPicker ? *installedPicker : standardPicker;
}

ColourPicker* setColourPicker(ColourPicker* picker)
{
    return std::exchange(installedPicker, picker);
}

FolderBrowser& folderBrowser()
{
    return installedBrowser ? *installedBrowser : standardBrowser;
}

FolderBrowser* setFolderBrowser(FolderBrowser* browser)
{
    return std::exchange(installedBrowser, browser);
}

int runModal(QDialog& dialog)
{
    // An empty std::function tests false, so the standard exec() is used.
    if (installedRunner)
        return installedRunner(dialog);
    return dialog.exec();
}

ModalRunner setModalRunner(ModalRunner runner)
{
    return std::exchange(installedRunner, std::move(runner));
}

} // namespace lumora
