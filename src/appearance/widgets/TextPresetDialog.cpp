#include "appearance/widgets/TextPresetDialog.h"

#include "appearance/widgets/DialogParts.h"
#include "appearance/widgets/DialogServices.h"
#include "page/PageController.h"
#include "page/ReadingFonts.h"
#include "platform/Messages.h"
#include "settings/ReaderContext.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace lumora {

namespace {

constexpr int PageWidthStep = 50;

QGroupBox* box(const QString& title, std::initializer_list<std::pair<QString, QWidget*>> rows)
{
    auto* group = new QGroupBox(title);
    auto* grid = new QGridLayout(group);
    int row = 0;
    for (const auto& [label, field] : rows) {
        if (!label.isEmpty())
            grid->addWidget(new QLabel(label), row, 0);
        grid->addWidget(field, row, label.isEmpty() ? 0 : 1, 1, label.isEmpty() ? 2 : 1);
        ++row;
    }
    return group;
}

// The closed box shows its current entry in that entry's face too.
void showChosenFace(QComboBox* box)
{
    const QVariant face = box->currentData(Qt::FontRole);
    box->setFont(face.isValid() ? face.value<QFont>() : QFont());
}

} // namespace

FontList fillFontList(QComboBox* box, const std::vector<FontFace>& faces, const QString& current)
{
    const FontList list = buildFontList(faces, current);
    const QSignalBlocker quiet(box);
    box->clear();
    // Each entry shows in the face the page would draw it in ("默认" and a
    // name that is not installed in the face they resolve to), at the size
    // of the box's own text.
    const ReadingFonts& fonts = ReadingFonts::system();
    const int pixels = QFontInfo(box->font()).pixelSize() * 5 / 4;
    for (const QString& entry : list.entries) {
        box->addItem(entry);
        if (!entry.isEmpty())
            box->setItemData(box->count() - 1, fonts.font(entry, pixels), Qt::FontRole);
    }
    box->setCurrentIndex(list.selected);
    showChosenFace(box);
    QObject::connect(box, &QComboBox::currentIndexChanged, box, [box] { showChosenFace(box); });
    return list;
}

TextPresetDialog::TextPresetDialog(const PresetValues& values, const std::vector<FontFace>& faces,
                                   PageController& page, QWidget* parent)
    : QDialog(parent), values_(values), page_(page), textSize_(new QLineEdit),
      fonts_(new QComboBox), rowSpacing_(new QLineEdit), paraSpacing_(new QLineEdit),
      keyword_(new QLineEdit), wider_(new QPushButton(QStringLiteral("增大页面宽度"))),
      narrower_(new QPushButton(QStringLiteral("减小页面宽度")))
{
    setWindowTitle(QStringLiteral("预设置"));
    textSize_->setText(QString::number(values.textSize));
    rowSpacing_->setText(QString::number(values.rowSpacing));
    paraSpacing_->setText(QString::number(values.paraSpacing));
    keyword_->setText(values.titleKeyword);
    fonts_->setMinimumContentsLength(16);
    fillFontList(fonts_, faces, values.fontName);
    connect(fonts_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            values_.fontName = fonts_->itemText(index);
    });

    // The width buttons act at once and are not undone by "取消".
    connect(wider_, &QPushButton::clicked, this, [this] { page_.changePageWidth(PageWidthStep); });
    connect(narrower_, &QPushButton::clicked, this,
            [this] { page_.changePageWidth(-PageWidthStep); });
    wider_->setAutoDefault(false);
    narrower_->setAutoDefault(false);

    QDialogButtonBox* buttons = okCancelButtons(this);

    auto* widthRow = new QWidget;
    auto* widthLayout = new QHBoxLayout(widthRow);
    widthLayout->setContentsMargins(0, 0, 0, 0);
    widthLayout->addWidget(wider_);
    widthLayout->addWidget(narrower_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box(QStringLiteral("字体设置"), {{QStringLiteral("正文字体大小"), textSize_},
                                                       {QStringLiteral("正文字体："), fonts_}}));
    layout->addWidget(
        box(QStringLiteral("间距设置"), {{QStringLiteral("行间距："), rowSpacing_},
                                         {QStringLiteral("段间距："), paraSpacing_}}));
    layout->addWidget(
        box(QStringLiteral("分章依据"), {{QStringLiteral("标题肯定包含的文字:"), keyword_}}));
    layout->addWidget(box(QStringLiteral("页面宽度"), {{QString(), widthRow}}));
    layout->addWidget(buttons);
    textSize_->setFocus();
}

void TextPresetDialog::accept()
{
    if (!fieldsValid({{textSize_, 22, 100}, {rowSpacing_, 0, 100}, {paraSpacing_, 0, 100}}))
        return;
    values_.textSize = textSize_->text().trimmed().toInt();
    values_.rowSpacing = rowSpacing_->text().trimmed().toInt();
    values_.paraSpacing = paraSpacing_->text().trimmed().toInt();
    values_.titleKeyword = keyword_->text();
    QDialog::accept();
}

void runPresetDialog(QWidget* parent, PageController& page, ReaderContext& context,
                     QString& titleKeyword)
{
    TextPresetDialog dialog(currentPresetValues(page, titleKeyword), screenFontFaces(), page,
                            parent);
    bool sizeChanged = false;
    if (runModal(dialog) == QDialog::Accepted)
        sizeChanged = applyPresetValues(dialog.values(), page, titleKeyword, context.appDir());
    relayoutAfterPreset(page, sizeChanged);
}

} // namespace lumora
