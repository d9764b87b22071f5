#pragma once

#include "frame/LibraryEditor.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace lumora {

// "设置名称": the name of a new article, a new folder or a renamed item.
// Modeless: the tree stays usable, and OK acts on the item selected then.
class ItemNameDialog : public QDialog {
    Q_OBJECT
public:
    explicit ItemNameDialog(LibraryEditor& editor, QWidget* parent = nullptr);

    // Shows the dialog for a command: the name field empty, or for a rename
    // holding the current name, selected so that typing replaces it.
    void start(LibraryEditor::Mode mode);
    LibraryEditor::Mode mode() const { return mode_; }

    QLineEdit* nameEdit() const { return name_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

    void accept() override;
    void reject() override;

private:
    LibraryEditor& editor_;
    LibraryEditor::Mode mode_ = LibraryEditor::Mode::NewArticle;
    QLineEdit* name_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace lumora
