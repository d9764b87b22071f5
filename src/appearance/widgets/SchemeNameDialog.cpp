/*
 * Builds the scheme-naming dialog as one line edit above the shared OK/Cancel buttons; name()
 * reads the edit's text directly, so it returns whatever was typed whichever button closed the
 * dialog.
 */
#include "appearance/widgets/SchemeNameDialog.h"

#include "appearance/widgets/DialogParts.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumora {

SchemeNameDialog::SchemeNameDialog(QWidget* parent) : QDialog(parent), edit_(new QLineEdit)
{
    setWindowTitle(QStringLiteral("配色方案命名"));
    QDialogButtonBox* buttons = okCancelButtons(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edit_);
    layout->addWidget(buttons);
    edit_->setFocus();
}

QString SchemeNameDialog::name() const
{
    return edit_->text();
}

} // namespace lumora
