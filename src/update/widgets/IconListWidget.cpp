/*
 * Gives a QListWidget its own delegate, which draws each row as an icon followed by word-wrapped
 * text. addString stores an icon index in the item under a user role, and iconOf resolves that
 * index against the list given to setIconList. The delegate both sizes and paints rows from the
 * widget's icon size, and setIconList repaints the viewport so rows pick up the new icons.
 */
#include "update/widgets/IconListWidget.h"

#include <QPainter>
#include <QStyledItemDelegate>

namespace lumora {

namespace {

constexpr int kIconLeft = 3;
constexpr int kIconTop = 2;
constexpr int kTextGap = 6;
// Item data role for the icon index; all reads go through iconIndexOf.
constexpr int kIconIndexRole = Qt::UserRole + 1;

class IconTextDelegate final : public QStyledItemDelegate {
public:
    explicit IconTextDelegate(IconListWidget* list) : QStyledItemDelegate(list), list_(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Text width is the row's width, or the viewport's when the option has no width yet, minus
        // the icon column, and never below 1. A 32-pixel icon makes the column 3+32+6 = 41, so a
        // 420-wide row leaves 379.
        const int textWidth =
            qMax(1, option.rect.width() > 0 ? option.rect.width() - textLeft()
                                            : list_->viewport()->width() - textLeft());
        // The very tall box lets word wrap alone decide the height.
        const QRect text = option.fontMetrics.boundingRect(
            QRect(0, 0, textWidth, 100000), Qt::TextWordWrap, index.data().toString());
        // The height is at least the icon plus 4, plus 4 more: one 15-high line beside a 32 icon
        // gives max(15, 36) + 4 = 40.
        return {textLeft() + text.width(), qMax(text.height(), list_->iconSize() + 4) + 4};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        // Saved and restored so the pen set below does not carry over to the next row.
        painter->save();
        const QRect r = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        // An unknown row or an out-of-range index gives a null icon, which leaves the icon column
        // blank.
        const QIcon icon = list_->iconOf(index.row());
        if (!icon.isNull())
            icon.paint(painter, QRect(r.left() + kIconLeft, r.top() + kIconTop, list_->iconSize(),
                                      list_->iconSize()));
        const QRect textRect(r.left() + textLeft(), r.top(), r.width() - textLeft(), r.height());
        // Only the text area is highlighted; the icon column keeps the list's background.
        if (selected)
            painter->fillRect(textRect, option.palette.highlight());
        painter->setPen(selected ? option.palette.highlightedText().color()
                                 : option.palette.text().color());
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                          index.data().toString());
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.rect = textRect;
            focus.state = option.state;
            focus.backgroundColor = option.palette.highlight().color();
            list_->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, list_);
        }
        painter->restore();
    }

private:
    int textLeft() const { return kIconLeft + list_->iconSize() + kTextGap; }
    IconListWidget* list_;
};

} // namespace

IconListWidget::IconListWidget(QWidget* parent) : QListWidget(parent)
{
    // The delegate is parented to the list. With wrapping rows of differing heights, uniform sizes
    // stay off, and Adjust re-lays rows out when the width changes.
    setItemDelegate(new IconTextDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(false);
}

void IconListWidget::setIconList(const QList<QIcon>& icons, int iconSize)
{
    icons_ = icons;
    iconSize_ = iconSize;
    viewport()->update();
}

int IconListWidget::addString(const QString& text, int iconIndex)
{
    auto* item = new QListWidgetItem(text, this);
    item->setData(kIconIndexRole, iconIndex);
    return row(item);
}

int IconListWidget::iconIndexOf(int row) const
{
    const QListWidgetItem* it = item(row);
    // -1 for a row with no item.
    return it ? it->data(kIconIndexRole).toInt() : -1;
}

QIcon IconListWidget::iconOf(int row) const
{
    const int i = iconIndexOf(row);
    // Any index outside the icon list, -1 included, gives a null icon.
    return i >= 0 && i < icons_.size() ? icons_[i] : QIcon();
}

} // namespace lumora
