/*
 * Builds a naming dialog from a single line edit over OK and Cancel buttons, wired to the standard
 * accept and reject; name() returns the edit's raw text whenever it is called.
 */
#include "dialogs/widgets/CCodeCorlorNameDlg.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumora {

CCodeCorlorNameDlg::CCodeCorlorNameDlg(QWidget* parent) : QDialog(parent), edit_(new QLineEdit)
{
    setWindowTitle(QStringLiteral("配色方案命名"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The labels are set after creation so the buttons read 确定 and 取消 whatever Qt translation is
    // loaded.
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edit_);
    layout->addWidget(buttons);
    edit_->setFocus();
}

QString CCodeCorlorNameDlg::name() const
{
    return edit_->text();
}

} // namespace lumora
