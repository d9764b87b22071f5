#include "frame/widgets/ToolbarIcons.h"

#include "appearance/PageLooks.h"
#include "frame/CommandTable.h"
#include "page/PagePainter.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace lumora {

namespace {

constexpr int Side = 48;
const QColor Ink(0x33, 0x3d, 0x4f);
// Ink drawn straight on the toolbar, not on paper: light on a dark toolbar.
const QColor LightInk(0xc8, 0xcc, 0xd4);
const QColor Paper(0xfb, 0xf7, 0xee);
const QColor Accent(0xc0, 0x5a, 0x2a);
const QColor Calm(0x3a, 0x7c, 0xa5);

QPen inkPen(qreal width = 2.5)
{
    return QPen(Ink, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void plusBadge(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Accent);
    p.drawEllipse(QPointF(36, 36), 9, 9);
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(36, 31), QPointF(36, 41));
    p.drawLine(QPointF(31, 36), QPointF(41, 36));
}

void arrow(QPainter& p, QPointF from, QPointF to, const QColor& colour)
{
    p.setPen(QPen(colour, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(from, to);
    const QPointF d = (to - from) / std::max(1.0, QLineF(from, to).length());
    const QPointF n(-d.y(), d.x());
    QPolygonF head;
    head << to + d * 3 << to - d * 7 + n * 7 << to - d * 7 - n * 7;
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawPolygon(head);
}

void page(QPainter& p, QRectF r)
{
    p.setPen(inkPen(2));
    p.setBrush(Paper);
    p.drawRoundedRect(r, 3, 3);
}

void glyph(QPainter& p, const QString& text, QRectF r, int pixelSize, const QColor& colour)
{
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPixelSize(pixelSize);
    f.setBold(true);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(r, Qt::AlignCenter, text);
}

void landscape(QPainter& p)
{
    page(p, QRectF(5, 9, 38, 28));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x7f, 0xb0, 0x69));
    QPolygonF hills;
    hills << QPointF(7, 35) << QPointF(18, 20) << QPointF(26, 29) << QPointF(31, 24)
          << QPointF(41, 35);
    p.drawPolygon(hills);
    p.setBrush(QColor(0xf0, 0xb4, 0x3c));
    p.drawEllipse(QPointF(33, 16), 3.5, 3.5);
}

// A page in a look's colours: the sun, a leaf or the moon on it.
void lookSwatch(QPainter& p, PageLook look)
{
    const ColourScheme& scheme = builtInLook(look);
    p.setPen(QPen(QColor(0x80, 0x86, 0x90), 2));
    p.setBrush(colourFromRef(scheme.Bg));
    p.drawRoundedRect(QRectF(5, 5, 38, 38), 6, 6);
    p.setPen(Qt::NoPen);
    switch (look) {
    case PageLook::Day:
        p.setBrush(QColor(0xf0, 0xa8, 0x30));
        p.drawEllipse(QPointF(24, 24), 7.5, 7.5);
        p.setPen(QPen(QColor(0xf0, 0xa8, 0x30), 2.5, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 8; ++i) {
            const QLineF ray = QLineF::fromPolar(15, i * 45).translated(24, 24);
            p.drawLine(QLineF(ray.pointAt(0.7), ray.p2()));
        }
        break;
    case PageLook::EyeCare: {
        p.setBrush(QColor(0x3c, 0x9d, 0x5d));
        QPainterPath leaf;
        leaf.moveTo(12, 36);
        leaf.cubicTo(12, 18, 24, 11, 37, 11);
        leaf.cubicTo(37, 26, 29, 36, 12, 36);
        p.drawPath(leaf);
        p.setPen(QPen(colourFromRef(scheme.Bg), 1.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(14, 34), QPointF(31, 17));
        break;
    }
    case PageLook::Night: {
        QPainterPath moon;
        moon.addEllipse(QPointF(24, 24), 12, 12);
        QPainterPath bite;
        bite.addEllipse(QPointF(30, 19), 10, 10);
        p.setBrush(QColor(0xf2, 0xd8, 0x7a));
        p.drawPath(moon.subtracted(bite));
        break;
    }
    }
}

void drawIcon(QPainter& p, Command command, const QColor& bareInk)
{
    using enum Command;
    switch (command) {
    case NewFolder: {
        p.setPen(inkPen(2));
        p.setBrush(QColor(0xf2, 0xc2, 0x5c));
        QPainterPath folder;
        folder.moveTo(4, 12);
        folder.lineTo(17, 12);
        folder.lineTo(21, 16);
        folder.lineTo(42, 16);
        folder.lineTo(42, 38);
        folder.lineTo(4, 38);
        folder.closeSubpath();
        p.drawPath(folder);
        plusBadge(p);
        break;
    }
    case NewArticle:
        page(p, QRectF(9, 4, 26, 36));
        p.setPen(inkPen(2));
        for (int y = 12; y <= 28; y += 6)
            p.drawLine(QPointF(14, y), QPointF(30, y));
        plusBadge(p);
        break;
    case Save:
        p.setPen(inkPen(2));
        p.setBrush(Calm);
        p.drawRoundedRect(QRectF(6, 6, 36, 36), 4, 4);
        p.setBrush(Paper);
        p.drawRect(QRectF(13, 6, 22, 13));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(12, 26, 24, 16));
        break;
    case Bold:
        glyph(p, QStringLiteral("隶"), QRectF(0, 0, Side, Side), 36, bareInk);
        break;
    case FontDialog:
        glyph(p, QStringLiteral("A"), QRectF(2, 0, 26, 40), 32, Calm);
        glyph(p, QStringLiteral("字"), QRectF(18, 14, 30, 34), 24, bareInk);
        break;
    case Colours: {
        p.setPen(inkPen(2));
        p.setBrush(Paper);
        p.drawEllipse(QRectF(4, 6, 40, 36));
        const QColor dots[] = {QColor(0xd9, 0x48, 0x3b), QColor(0xf0, 0xb4, 0x3c),
                               QColor(0x3c, 0x9d, 0x5d), QColor(0x3a, 0x7c, 0xa5)};
        const QPointF at[] = {{15, 17}, {25, 13}, {34, 19}, {33, 30}};
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 4; ++i) {
            p.setBrush(dots[i]);
            p.drawEllipse(at[i], 4.5, 4.5);
        }
        p.setBrush(Ink);
        p.drawEllipse(QPointF(16, 31), 4, 4);
        break;
    }
    case RandomBars:
        page(p, QRectF(14, 6, 20, 36));
        p.setPen(Qt::NoPen);
        p.setBrush(Accent);
        p.drawRoundedRect(QRectF(5, 6, 6, 36), 2, 2);
        p.setBrush(Calm);
        p.drawRoundedRect(QRectF(37, 6, 6, 36), 2, 2);
        break;
    case RandomLines:
        page(p, QRectF(6, 6, 36, 36));
        p.setPen(QPen(Accent, 2.5));
        p.drawLine(QPointF(10, 16), QPointF(38, 16));
        p.setPen(QPen(Calm, 2.5, Qt::DashLine));
        p.drawLine(QPointF(10, 25), QPointF(38, 25));
        p.setPen(QPen(Accent, 2.5, Qt::DotLine));
        p.drawLine(QPointF(10, 34), QPointF(38, 34));
        break;
    case NextBackground:
        landscape(p);
        arrow(p, QPointF(26, 43), QPointF(40, 43), Accent);
        break;
    case PrevBackground:
        landscape(p);
        arrow(p, QPointF(22, 43), QPointF(8, 43), Accent);
        break;
    case FullScreen:
        p.setPen(inkPen(1.5));
        p.setBrush(Paper);
        p.drawRect(QRectF(14, 14, 20, 20));
        arrow(p, QPointF(13, 13), QPointF(6, 6), Calm);
        arrow(p, QPointF(35, 13), QPointF(42, 6), Calm);
        arrow(p, QPointF(13, 35), QPointF(6, 42), Calm);
        arrow(p, QPointF(35, 35), QPointF(42, 42), Calm);
        break;
    case ReadingMode:
        page(p, QRectF(6, 6, 36, 36));
        glyph(p, QStringLiteral("阅"), QRectF(6, 6, 36, 36), 24, Ink);
        break;
    case AutoScroll:
        page(p, QRectF(8, 4, 32, 40));
        p.setPen(inkPen(1.5));
        for (int y = 12; y <= 24; y += 6)
            p.drawLine(QPointF(13, y), QPointF(35, y));
        arrow(p, QPointF(24, 26), QPointF(24, 42), Calm);
        break;
    case PrevChapter:
        page(p, QRectF(16, 6, 26, 36));
        arrow(p, QPointF(26, 24), QPointF(6, 24), Accent);
        break;
    case NextChapter:
        page(p, QRectF(6, 6, 26, 36));
        arrow(p, QPointF(22, 24), QPointF(42, 24), Accent);
        break;
    case Preset: {
        p.setPen(Qt::NoPen);
        p.setBrush(bareInk);
        const QPointF c(24, 24);
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(c);
            p.rotate(i * 45);
            p.drawRoundedRect(QRectF(-4, -20, 8, 10), 2, 2);
            p.restore();
        }
        p.drawEllipse(c, 13, 13);
        p.setBrush(Paper);
        p.drawEllipse(c, 5.5, 5.5);
        break;
    }
    case BookPacks:
        p.setPen(inkPen(2));
        p.setBrush(Paper);
        p.drawRoundedRect(QRectF(5, 28, 38, 14), 3, 3);
        arrow(p, QPointF(24, 4), QPointF(24, 30), Calm);
        break;
    case DayLook:
        lookSwatch(p, PageLook::Day);
        break;
    case EyeCareLook:
        lookSwatch(p, PageLook::EyeCare);
        break;
    case NightLook:
        lookSwatch(p, PageLook::Night);
        break;
    case Exit:
        p.setPen(QPen(Accent, 4, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(8, 9, 32, 32), 120 * 16, 300 * 16);
        p.drawLine(QPointF(24, 5), QPointF(24, 24));
        break;
    default:
        break;
    }
}

} // namespace

QIcon toolbarIcon(Command command, bool onDark)
{
    QPixmap pixmap(Side, Side);
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        drawIcon(p, command, onDark ? LightInk : Ink);
    }
    return QIcon(pixmap);
}

QIcon moreButtonIcon()
{
    // The style's own chevrons are dark ink: these are for a dark toolbar.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(LightInk, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (const double x : {4.0, 9.0}) {
            const QPointF chevron[3] = {{x, 4}, {x + 4, 8}, {x, 12}};
            p.drawPolyline(chevron, 3);
        }
    }
    return QIcon(pixmap);
}

QIcon windowIcon()
{
    QIcon icon;
    for (int side : {16, 32, 48}) {
        QPixmap pixmap(Side, Side);
        pixmap.fill(Qt::transparent);
        {
            QPainter p(&pixmap);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(inkPen(2));
            p.setBrush(Paper);
            QPainterPath left;
            left.moveTo(24, 12);
            left.cubicTo(16, 6, 8, 7, 3, 9);
            left.lineTo(3, 40);
            left.cubicTo(8, 38, 16, 38, 24, 43);
            left.closeSubpath();
            p.drawPath(left);
            QPainterPath right;
            right.moveTo(24, 12);
            right.cubicTo(32, 6, 40, 7, 45, 9);
            right.lineTo(45, 40);
            right.cubicTo(40, 38, 32, 38, 24, 43);
            right.closeSubpath();
            p.drawPath(right);
            p.setPen(QPen(Accent, 2));
            for (int y = 17; y <= 32; y += 5) {
                p.drawLine(QPointF(8, y), QPointF(19, y + 1));
                p.drawLine(QPointF(29, y + 1), QPointF(40, y));
            }
        }
        icon.addPixmap(pixmap.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    return icon;
}

} // namespace lumora
