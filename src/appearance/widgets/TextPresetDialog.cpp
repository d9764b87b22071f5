/*
 * Builds the preset dialog and the font-list filling that other dialogs share. fillFontList turns
 * the faces into combo entries, each holding a QFont under Qt::FontRole; FaceSampleDelegate uses
 * that font to draw a sample in the open list, and showChosenFace uses it for the closed box. The
 * dialog edits a working copy of PresetValues. The font list updates that copy as the selection
 * moves, while accept() writes the numeric fields and the keyword only after they pass validation.
 * runPresetDialog seeds the dialog from the page, applies the copy only on acceptance, and lays
 * the page out again either way.
 */
#include "appearance/widgets/TextPresetDialog.h"

#include "appearance/widgets/DialogParts.h"
#include "appearance/widgets/DialogServices.h"
#include "page/PageController.h"
#include "page/ReadingFonts.h"
#include "platform/Messages.h"
#include "settings/ReaderContext.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace lumora {

namespace {

// The amount passed to changePageWidth on each click; the narrower button passes its negative.
constexpr int PageWidthStep = 50;

// Lays out a titled group as a two-column grid, one row per pair. A pair with an empty label gets
// no label and spans both columns from column 0, so {{QString(), w}} puts w at row 0, column 0,
// span 2.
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

// A font list entry: the face's name, then a line of Chinese in the face,
// both drawn in the entry's own font.
class FaceSampleDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // A function-local static is built once, on first use. paint and sizeHint share it, so the
    // width reserved matches the text drawn.
    static const QString& sample()
    {
        static const QString text = QStringLiteral("春眠不觉晓");
        return text;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        // The base class draws the background, the selection and the name first; the sample is
        // then drawn over them, right-aligned, in the room sizeHint reserved.
        QStyledItemDelegate::paint(painter, option, index);
        const QVariant font = index.data(Qt::FontRole);
        // An entry with no font, such as the empty entry, gets no sample.
        if (!font.isValid())
            return;
        // save/restore keeps the changed font and pen from carrying over into the items painted
        // after this one.
        painter->save();
        painter->setFont(font.value<QFont>());
        // The pen follows the selection state so the sample stays readable on the highlight
        // colour.
        const bool selected = option.state & QStyle::State_Selected;
        painter->setPen(
            option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(option.rect.adjusted(0, 0, -Gap, 0), Qt::AlignRight | Qt::AlignVCenter,
                          sample());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Widens the base hint by the sample's advance in the entry's own font plus 3 * Gap (24
        // pixels); for example, a sample 90 pixels wide adds 114 pixels.
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QVariant font = index.data(Qt::FontRole);
        if (font.isValid())
            size.rwidth() +=
                QFontMetrics(font.value<QFont>()).horizontalAdvance(sample()) + 3 * Gap;
        return size;
    }

private:
    // Pixel spacing, used both as the sample's right margin and in the widened size hint.
    static constexpr int Gap = 8;
};

// The closed box shows its current entry in that entry's face too.
void showChosenFace(QComboBox* box)
{
    // An entry without FontRole data falls back to a default QFont, so moving onto such an entry
    // resets the box's font.
    const QVariant face = box->currentData(Qt::FontRole);
    box->setFont(face.isValid() ? face.value<QFont>() : QFont());
}

} // namespace

FontList fillFontList(QComboBox* box, const std::vector<FontFace>& faces, const QString& current,
                      const QString& defaultFace)
{
    // buildFontList decides the entries and the selected index; the rest of this function only
    // renders them.
    const FontList list = buildFontList(faces, current);
    // The blocker lasts to the end of the function. clear, addItem and setCurrentIndex therefore
    // emit no currentIndexChanged, and showChosenFace is called directly after the selection is
    // set.
    const QSignalBlocker quiet(box);
    box->clear();
    // Each entry shows in the face the page would draw it in ("默认" and a
    // name that is not installed in the face they resolve to), a little
    // larger than the box's own text, with a sample of Chinese.
    const ReadingFonts& fonts = ReadingFonts::system();
    // Entry fonts are a quarter larger than the box's own text; a 16-pixel box font gives 20-pixel
    // entries. QFontInfo gives the resolved pixel size even when the font was set in points.
    const int pixels = QFontInfo(box->font()).pixelSize() * 5 / 4;
    for (const QString& entry : list.entries) {
        box->addItem(entry);
        // The first entry is drawn in defaultFace rather than looked up by its own text; each
        // later entry is looked up by its name.
        const QString& face = box->count() == 1 ? defaultFace : entry; // "默认" comes first
        if (!entry.isEmpty())
            box->setItemData(box->count() - 1, fonts.font(face, pixels), Qt::FontRole);
    }
    // The delegate is parented to the box, so it is deleted together with the box.
    box->setItemDelegate(new FaceSampleDelegate(box));
    // The open list is wide enough for the longest name and its sample.
    QAbstractItemView* view = box->view();
    // sizeHintForColumn goes through the delegate, so the width includes the sample; the scrollbar
    // extent is added so a scrollbar does not cover the samples.
    view->setMinimumWidth(view->sizeHintForColumn(0) +
                          view->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    box->setCurrentIndex(list.selected);
    showChosenFace(box);
    // The box is the context object, so the connection ends when the box is destroyed.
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
    // Reserves room for 16 characters so the closed box does not shrink below a readable width for
    // face names.
    fonts_->setMinimumContentsLength(16);
    // Filled before the handler below is connected, so values_.fontName keeps the name passed in
    // until the reader picks another entry.
    fillFontList(fonts_, faces, values.fontName);
    connect(fonts_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The index is -1 when the box is emptied; that case leaves the stored name as it was.
        if (index >= 0)
            values_.fontName = fonts_->itemText(index);
    });

    // The width buttons act at once and are not undone by "取消".
    connect(wider_, &QPushButton::clicked, this, [this] { page_.changePageWidth(PageWidthStep); });
    connect(narrower_, &QPushButton::clicked, this,
            [this] { page_.changePageWidth(-PageWidthStep); });
    // Keeps a focused width button from becoming the dialog's default button, so Enter goes to 确定
    // instead of changing the page width.
    wider_->setAutoDefault(false);
    narrower_->setAutoDefault(false);

    QDialogButtonBox* buttons = okCancelButtons(this);

    // Both width buttons sit in one margin-less row, which fills its group as a single field with
    // no label.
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
    // Ranges are 22–100 for the text size and 0–100 for both spacings. On failure nothing is
    // copied, so values_ keeps its earlier numbers.
    if (!fieldsValid({{textSize_, 22, 100}, {rowSpacing_, 0, 100}, {paraSpacing_, 0, 100}}))
        return;
    // Parsed only after fieldsValid has accepted the text, so toInt's 0-on-failure result does not
    // reach values_.
    values_.textSize = textSize_->text().trimmed().toInt();
    values_.rowSpacing = rowSpacing_->text().trimmed().toInt();
    values_.paraSpacing = paraSpacing_->text().trimmed().toInt();
    // The keyword is stored exactly as typed: not trimmed, and possibly empty.
    values_.titleKeyword = keyword_->text();
    QDialog::accept();
}

void runPresetDialog(QWidget* parent, PageController& page, ReaderContext& context,
                     QString& titleKeyword)
{
    TextPresetDialog dialog(currentPresetValues(page, titleKeyword), screenFontFaces(), page,
                            parent);
    // Stays false when the dialog is cancelled.
    bool sizeChanged = false;
    if (runModal(dialog) == QDialog::Accepted)
        sizeChanged = applyPresetValues(dialog.values(), page, titleKeyword, context.appDir());
    // Runs on every path, because the width buttons may already have changed the page while the
    // dialog was open, even when it is cancelled.
    relayoutAfterPreset(page, sizeChanged);
}

} // namespace lumora
