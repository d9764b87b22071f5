/*
 * Builds the paragraph font dialog and the command that runs it. The face list writes fontName_ as
 * the reader moves through it, while height_ changes only when accept() finds the field valid.
 * runFontDialog finds the target paragraphs, seeds the dialog from them, applies the result to the
 * page model only on acceptance, and then calls the view's layout and repaint hooks.
 */
#include "dialogs/widgets/CSizeDlg.h"

#include "dialogs/FontDialogLogic.h"
#include "dialogs/widgets/CSetPreDlg.h"
#include "dialogs/widgets/DialogServices.h"
#include "page/PageModel.h"
#include "platform/Messages.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumora {

CSizeDlg::CSizeDlg(int height, const QString& fontName, const std::vector<FontFace>& faces,
                   QWidget* parent)
    : QDialog(parent), height_(height), fontName_(fontName), heightEdit_(new QLineEdit),
      fonts_(new QComboBox)
{
    setWindowTitle(QStringLiteral("字体设置"));
    heightEdit_->setText(QString::number(height));
    fonts_->setMinimumContentsLength(16);
    // Filled before the handler is connected, so fontName_ keeps the paragraph's own name until
    // another entry is picked.
    fillFontList(fonts_, faces, fontName);
    connect(fonts_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            fontName_ = fonts_->itemText(index);
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    // Enter in the height field then closes the dialog through accept(), where the height is
    // checked.
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSizeDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("高度："), heightEdit_);
    form->addRow(QStringLiteral("设置字体："), fonts_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    heightEdit_->setFocus();
}

void CSizeDlg::accept()
{
    // A non-integer or a height outside 1–1000 shows the error text and keeps the dialog open,
    // with the field selected for retyping.
    if (const std::optional<QString> error = integerFieldError(heightEdit_->text(), 1, 1000)) {
        showMessage(*error, MessageButtons::Ok, MessageIcon::Warning);
        heightEdit_->setFocus();
        heightEdit_->selectAll();
        return;
    }
    height_ = heightEdit_->text().trimmed().toInt();
    QDialog::accept();
}

void runFontDialog(QWidget* view, const PageViewHooks& hooks)
{
    // With no page or no body there is nothing to change, and the command returns without a
    // message.
    if (!hooks.page || !hooks.page->body)
        return;
    PageModel& page = *hooks.page;
    ParagraphFontTarget target;
    if (!paragraphFontTarget(page, target)) {
        showMessage(QStringLiteral("请选择字符数据块！"), MessageButtons::Ok, MessageIcon::Warning);
        return;
    }
    CSizeDlg dialog(target.height, target.fontName, screenFontFaces(), view);
    if (runModal(dialog) != QDialog::Accepted)
        return;
    applyParagraphFont(page, target, dialog.height(), dialog.fontName());
    // Each hook is optional and called only when set. Layout runs before repaint so the repaint
    // shows the new positions.
    if (hooks.pageLaidOut)
        hooks.pageLaidOut();
    if (hooks.repaint)
        hooks.repaint();
}

} // namespace lumora
