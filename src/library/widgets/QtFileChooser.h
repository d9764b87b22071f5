#pragma once

#include "library/ImportChoice.h"

class QWidget;

namespace lumora {

// The platform's open-file dialog (several existing TXT files) and folder
// browser.
class QtFileChooser final : public FileChooser {
public:
    explicit QtFileChooser(QWidget* parent = nullptr) : parent_(parent) {}
    QStringList chooseTxtFiles() override;
    QString chooseFolder() override;

private:
    QWidget* parent_;
};

} // namespace lumora
