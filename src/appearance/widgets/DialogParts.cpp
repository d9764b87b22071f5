/*
 * Shared parts of the appearance dialogs: a "确定"/"取消" box wired to a dialog, and the check that
 * each integer field holds a whole number within its bounds before the dialog accepts.
 */
#include "appearance/widgets/DialogParts.h"

#include "appearance/PresetLogic.h"
#include "platform/Messages.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

namespace lumora {

QDialogButtonBox* okCancelButtons(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

bool fieldsValid(std::initializer_list<IntegerField> fields)
{
    // Stops at the first bad field, so the user sees a single warning; an empty list passes.
    for (const IntegerField& f : fields) {
        if (const std::optional<QString> error = integerFieldError(f.edit->text(), f.lo, f.hi)) {
            showMessage(*error, MessageButtons::Ok, MessageIcon::Warning);
            f.edit->setFocus();
            // With the text selected, the user can type straight over it.
            f.edit->selectAll();
            return false;
        }
    }
    return true;
}

} // namespace lumora
