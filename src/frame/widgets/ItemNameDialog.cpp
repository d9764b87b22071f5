/*
 * A modeless prompt for a name, which hands the typed text to LibraryEditor under the mode chosen
 * by start. accept hides the dialog and shows it again with the same text when the editor asks for
 * another try. reject clears the field and hides it.
 */
#include "frame/widgets/ItemNameDialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumora {

ItemNameDialog::ItemNameDialog(LibraryEditor& editor, QWidget* parent)
    : QDialog(parent), editor_(editor)
{
    setWindowTitle(QStringLiteral("设置名称"));
    setModal(false);
    name_ = new QLineEdit(this);
    ok_ = new QPushButton(QStringLiteral("确定"), this);
    cancel_ = new QPushButton(QStringLiteral("取消"), this);
    ok_->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(name_);
    layout->addLayout(buttons);
    // 320 pixels wide, at the height the layout asks for.
    resize(320, sizeHint().height());
    connect(ok_, &QPushButton::clicked, this, &ItemNameDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &ItemNameDialog::reject);
}

void ItemNameDialog::start(LibraryEditor::Mode mode)
{
    mode_ = mode;
    // The editor supplies the starting text for this mode.
    name_->setText(editor_.startingName(mode));
    name_->selectAll();
    show();
    raise();
    activateWindow();
    name_->setFocus();
}

void ItemNameDialog::accept()
{
    const QString name = name_->text();
    hide();
    // On AskAgain the typed name is put back and the dialog reappears so it can be corrected. Any
    // other outcome leaves it hidden.
    if (editor_.applyName(mode_, name) == LibraryEditor::Outcome::AskAgain) {
        name_->setText(name);
        show();
        name_->setFocus();
    }
}

void ItemNameDialog::reject()
{
    name_->clear();
    hide();
}

} // namespace lumora
