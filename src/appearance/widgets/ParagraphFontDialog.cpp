/*
 * Edits the height and font of a paragraph chosen on the page: runFontDialog asks
 * paragraphFontTarget for it, opens ParagraphFontDialog with its values and the screen's faces,
 * and on "确定" passes the dialog's height and font name to applyParagraphFont, then calls
 * pageLaidOut. The dialog keeps two results: fontName_ follows the list's selection, and height_
 * changes only in accept, after the text has passed the 1 to 1000 check.
 */
#include "appearance/widgets/ParagraphFontDialog.h"

#include "appearance/FontDialogLogic.h"
#include "appearance/widgets/DialogParts.h"
#include "appearance/widgets/DialogServices.h"
#include "appearance/widgets/TextPresetDialog.h"
#include "page/PageController.h"
#include "page/PageModel.h"
#include "platform/Messages.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumora {

ParagraphFontDialog::ParagraphFontDialog(int height, const QString& fontName,
                                         const std::vector<FontFace>& faces,
                                         const QString& viewFont, QWidget* parent)
    : QDialog(parent), height_(height), fontName_(fontName), heightEdit_(new QLineEdit),
      fonts_(new QComboBox)
{
    setWindowTitle(QStringLiteral("字体设置"));
    heightEdit_->setText(QString::number(height));
    fonts_->setMinimumContentsLength(16);
    fillFontList(fonts_, faces, fontName, viewFont);
    // Connected after the list is filled, so fontName_ keeps the name passed in until the user
    // picks; the -1 of an emptied list is ignored.
    connect(fonts_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            fontName_ = fonts_->itemText(index);
    });

    QDialogButtonBox* buttons = okCancelButtons(this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("高度："), heightEdit_);
    form->addRow(QStringLiteral("设置字体："), fonts_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    heightEdit_->setFocus();
}

void ParagraphFontDialog::accept()
{
    if (!fieldsValid({{heightEdit_, 1, 1000}}))
        return;
    // Trimmed first because the check allows blanks around the number.
    height_ = heightEdit_->text().trimmed().toInt();
    QDialog::accept();
}

void runFontDialog(QWidget* parent, PageController& controller)
{
    // Without a page there is nothing to change, so no message is shown either.
    if (!controller.hasPage())
        return;
    PageModel& page = controller.page();
    ParagraphFontTarget target;
    if (!paragraphFontTarget(page, target)) {
        showMessage(QStringLiteral("请选择字符数据块！"), MessageButtons::Ok, MessageIcon::Warning);
        return;
    }
    ParagraphFontDialog dialog(target.height, target.fontName, screenFontFaces(),
                               page.viewFontName(), parent);
    if (runModal(dialog) != QDialog::Accepted)
        return;
    applyParagraphFont(page, target, dialog.height(), dialog.fontName());
    controller.pageLaidOut();
}

} // namespace lumora
