#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QColorDialog;
class QDialog;
class QWidget;

namespace lumora {

// The platform boxes the appearance dialogs open, behind small interfaces so
// that tests can script the answers and no modal box ever blocks them.

// Shows a colour (0x00BBGGRR) and reports a newly picked one, or nullopt when
// the user cancelled.
class ColourPicker {
public:
    virtual ~ColourPicker() = default;
    virtual std::optional<int> pick(QWidget* parent, int current) = 0;
};

// The system's folder browser; nullopt when cancelled.
class FolderBrowser {
public:
    virtual ~FolderBrowser() = default;
    virtual std::optional<QString> browse(QWidget* parent) = 0;
};

// Runs a modal dialog and returns its result (QDialog::Accepted or
// Rejected). The standard runner calls exec(); a test's runner fills the
// fields and calls accept() or reject() instead.
using ModalRunner = std::function<int(QDialog&)>;

// The installed picker, browser and runner (QColorDialog, the directory
// chooser and exec() unless a test installed others). The setters return the
// previous one; nullptr or an empty runner restores the standard one. The
// caller keeps ownership.
ColourPicker& colourPicker();
ColourPicker* setColourPicker(ColourPicker* picker);
FolderBrowser& folderBrowser();
FolderBrowser* setFolderBrowser(FolderBrowser* browser);
int runModal(QDialog& dialog);
ModalRunner setModalRunner(ModalRunner runner);

// The colour dialog the standard picker runs, not yet shown.
std::unique_ptr<QColorDialog> makeColourDialog(QWidget* parent, int current);

// 0x00BBGGRR <-> QColor-style 0xRRGGBB values.
inline int colourFromRgb(unsigned rgb)
{
    return int(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
}
inline unsigned rgbFromColour(int colour)
{
    const unsigned c = unsigned(colour);
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

} // namespace lumora
