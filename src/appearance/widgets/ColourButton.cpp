/*
 * A push button whose icon is a swatch of its colour; a click runs the installed colour picker
 * and, when a colour comes back, shows it and emits colourPicked, while setColour alone emits
 * nothing.
 */
#include "appearance/widgets/ColourButton.h"

#include "appearance/widgets/DialogServices.h"

#include <QPainter>
#include <QPixmap>

namespace lumora {

ColourButton::ColourButton(QWidget* parent) : QPushButton(parent)
{
    setIconSize(QSize(56, 16));
    setMinimumWidth(80);
    connect(this, &QPushButton::clicked, this, &ColourButton::pick);
    setColour(0);
}

void ColourButton::setColour(int colour)
{
    // Only the low 24 bits are kept.
    colour_ = colour & 0xFFFFFF;
    QPixmap swatch(iconSize());
    // The stored 0x00BBGGRR value is swapped to RGB for QColor.
    swatch.fill(QColor::fromRgb(rgbFromColour(colour_)));
    QPainter p(&swatch);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    p.end();
    setIcon(QIcon(swatch));
}

void ColourButton::pick()
{
    const std::optional<int> chosen = colourPicker().pick(this, colour_);
    if (!chosen)
        return;
    setColour(*chosen);
    Q_EMIT colourPicked(colour_);
}

} // namespace lumora
