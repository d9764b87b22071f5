#pragma once

#include "library/ImportChoice.h"

#include <memory>

class QFileDialog;
class QWidget;

namespace lumora {

// The platform's open-file dialog (several existing TXT files) and folder
// browser.
class QtFileChooser final : public FileChooser {
public:
    explicit QtFileChooser(QWidget* parent = nullptr) : parent_(parent) {}
    QStringList chooseTxtFiles() override;
    QString chooseFolder() override;

    // The dialog chooseTxtFiles() runs, not yet shown.
    std::unique_ptr<QFileDialog> txtFilesDialog() const;

private:
    QWidget* parent_;
};

} // namespace lumora
