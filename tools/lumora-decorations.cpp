// Draws the default decoration sets of control/IMG: background pictures,
// vertical bars (one paired L/R set, one single set) and line pictures.
//
//     lumora-decorations <control folder>
//
// Everything is drawn from a fixed seed, so a run gives the same files again.
// Bars and lines are BMP on white, which the colour key turns transparent;
// backgrounds are JPEG to stay small.

#include <QColor>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QTextStream>
#include <cmath>

namespace {

// This one fixed-seed generator feeds every random draw in the file, and each drawing takes values
// in call order; adding, removing or reordering a call in main changes every picture drawn after
// it.
QRandomGenerator rng(20240611);

// Returns a value in [0, 1) taken from the shared generator.
double unit()
{
    return rng.generateDouble();
}

// Smooth noise in [0, 1): bilinear interpolation of a coarse random grid.
class ValueNoise {
public:
    // The grid holds (cols + 1) × (rows + 1) corner values so the last cell still has right and
    // bottom corners; for 8 × 5 that is 54 values.
    ValueNoise(int cols, int rows)
        : cols_(cols), rows_(rows), grid_(size_t((cols + 1) * (rows + 1)))
    {
        for (double& v : grid_)
            v = unit();
    }
    // u and v run over [0, 1]; x0 is capped at cols - 1, so u = 1 lands on the right edge of the
    // last cell with fx = 1. Example: cols 8, u 0.3 gives x 2.4, x0 2 and fx = smooth(0.4) =
    // 0.352. The result is a weighted mean of four grid values, so it stays in [0, 1).
    double at(double u, double v) const
    {
        const double x = u * cols_, y = v * rows_;
        const int x0 = std::min(int(x), cols_ - 1), y0 = std::min(int(y), rows_ - 1);
        const double fx = smooth(x - x0), fy = smooth(y - y0);
        const auto g = [&](int gx, int gy) {
            return grid_[size_t(gy * (cols_ + 1) + gx)];
        };
        const double top = g(x0, y0) * (1 - fx) + g(x0 + 1, y0) * fx;
        const double bottom = g(x0, y0 + 1) * (1 - fx) + g(x0 + 1, y0 + 1) * fx;
        return top * (1 - fy) + bottom * fy;
    }

private:
    // Smoothstep: 0 at 0, 1 at 1, with zero slope at both ends, so cell borders show no creases.
    static double smooth(double t) { return t * t * (3 - 2 * t); }
    int cols_, rows_;
    std::vector<double> grid_;
};

int clamp255(double v)
{
    // Rounds to the nearest integer before clamping, so channel values beyond 0..255 saturate
    // instead of wrapping.
    return std::clamp(int(std::lround(v)), 0, 255);
}

// A light paper: base colour, cloudy noise, faint fibres and a soft vignette.
QImage paper(QColor base, QColor fibre, int fibres, double cloud)
{
    const int w = 1280, h = 800;
    QImage image(w, h, QImage::Format_RGB32);
    // The coarse grid gives large clouds, the fine one a slight grain.
    const ValueNoise coarse(8, 5), fine(48, 30);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double u = double(x) / w, v = double(y) / h;
            const double dx = u - 0.5, dy = v - 0.5;
            // shade adds cloud × (−0.5..0.5), then ±1.5 of grain, then darkens by the squared
            // distance from the centre: at a corner dx = dy = 0.5, so 22 × 0.5 = 11 levels darker.
            // With cloud 14 the clouds span ±7.
            const double shade = cloud * (coarse.at(u, v) - 0.5) + 3 * (fine.at(u, v) - 0.5) -
                                 22 * (dx * dx + dy * dy);
            line[x] = qRgb(clamp255(base.red() + shade), clamp255(base.green() + shade),
                           clamp255(base.blue() + shade));
        }
    }
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < fibres; ++i) {
        QColor c = fibre;
        // Alpha 10..27, width 0.6..1.6 and length 20..90 pixels keep fibres barely visible; each
        // is a quadratic curve whose control point lies up to 15 pixels off its start.
        c.setAlpha(10 + int(unit() * 18));
        p.setPen(QPen(c, 0.6 + unit()));
        const QPointF a(unit() * w, unit() * h);
        const double angle = unit() * 2 * M_PI, len = 20 + unit() * 70;
        const QPointF b = a + QPointF(std::cos(angle) * len, std::sin(angle) * len);
        QPainterPath path(a);
        path.quadTo(a + QPointF(unit() * 30 - 15, unit() * 30 - 15), b);
        p.drawPath(path);
    }
    return image;
}

// Paper with a few faint plum blossoms in one corner.
QImage blossoms()
{
    QImage image = paper(QColor(250, 241, 230), QColor(190, 140, 120), 500, 10);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 90, 70, 40), 5, Qt::SolidLine, Qt::RoundCap));
    // The branch enters from the right edge, and the blossoms cluster around it in the upper
    // right.
    QPainterPath branch(QPointF(1280, 40));
    branch.cubicTo(QPointF(1150, 80), QPointF(1100, 160), QPointF(980, 190));
    p.drawPath(branch);
    for (int i = 0; i < 14; ++i) {
        // Centres fall within x 1000..1270 and y 50..210; r runs from 8 to 17.
        const QPointF centre(1000 + unit() * 270, 50 + unit() * 160);
        const double r = 8 + unit() * 9;
        p.setPen(Qt::NoPen);
        for (int k = 0; k < 5; ++k) {
            // Five petals of radius 0.6 r sit 0.7 r from the centre at even angles, each turned by
            // up to one radian at random.
            const double a = k * 2 * M_PI / 5 + unit();
            p.setBrush(QColor(220, 120, 130, 38));
            p.drawEllipse(centre + QPointF(std::cos(a) * r * 0.7, std::sin(a) * r * 0.7), r * 0.6,
                          r * 0.6);
        }
    }
    return image;
}

// Celadon: a pale green-blue with slow waves.
QImage celadon()
{
    QImage image = paper(QColor(228, 239, 232), QColor(120, 160, 150), 150, 8);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 9; ++i) {
        QPainterPath wave;
        // Baselines lie 80 apart from 90, so the ninth wave falls near rows 730..750 of 800;
        // amplitude runs 6..14 and the sine repeats about every 880 pixels.
        const double base = 90 + i * 80 + unit() * 20, amp = 6 + unit() * 8, phase = unit() * 6;
        wave.moveTo(0, base);
        for (int x = 0; x <= 1280; x += 16)
            wave.lineTo(x, base + amp * std::sin(x / 140.0 + phase));
        p.setPen(QPen(QColor(255, 255, 255, 60), 2));
        p.drawPath(wave);
    }
    return image;
}

QImage whiteCanvas(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// A scroll rod: a shaded wooden bar with knobs and a silk strip on one side.
QImage scrollBar(QColor wood, QColor silk, bool mirrored)
{
    const int w = 32, h = 480;
    QImage image = whiteCanvas(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Flipping about the vertical centre line draws the R bar as a mirror of the L bar, with the
    // silk on the other side.
    if (mirrored) {
        p.translate(w, 0);
        p.scale(-1, 1);
    }
    QLinearGradient silkShade(0, 0, w, 0);
    silkShade.setColorAt(0, silk.lighter(115));
    silkShade.setColorAt(1, silk.darker(110));
    // Silk fills x 16..30 and the rod x 3..15, so the rod overlaps the silk's inner edge.
    p.fillRect(QRectF(16, 14, 14, h - 28), silkShade);
    p.setPen(QPen(silk.darker(140), 1));
    p.drawLine(QPointF(27, 14), QPointF(27, h - 14));
    QLinearGradient rod(2, 0, 16, 0);
    rod.setColorAt(0, wood.darker(150));
    rod.setColorAt(0.4, wood.lighter(130));
    rod.setColorAt(1, wood.darker(170));
    p.setPen(Qt::NoPen);
    p.setBrush(rod);
    p.drawRoundedRect(QRectF(3, 6, 12, h - 12), 5, 5);
    // Knobs sit at top and bottom; the lower one starts at row 467 and ends at row 479 of 480.
    for (double y : {1.0, double(h - 13)}) {
        QRadialGradient knob(QPointF(9, y + 6), 8);
        knob.setColorAt(0, wood.lighter(160));
        knob.setColorAt(1, wood.darker(180));
        p.setBrush(knob);
        p.drawEllipse(QRectF(1, y, 16, 12));
    }
    return image;
}

// A bamboo stalk with nodes at irregular distances.
QImage bamboo(QColor green)
{
    const int w = 24, h = 480;
    QImage image = whiteCanvas(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient stalk(4, 0, 20, 0);
    stalk.setColorAt(0, green.darker(140));
    stalk.setColorAt(0.35, green.lighter(125));
    stalk.setColorAt(1, green.darker(160));
    p.setPen(Qt::NoPen);
    p.setBrush(stalk);
    p.drawRoundedRect(QRectF(5, 0, 14, h), 4, 4);
    p.setPen(QPen(green.darker(200), 1.6));
    for (double y = 30 + unit() * 30; y < h - 10; y += 70 + unit() * 50) {
        p.drawLine(QPointF(4, y), QPointF(20, y));
        p.setPen(QPen(green.lighter(150), 1));
        p.drawLine(QPointF(6, y + 2), QPointF(18, y + 2));
        p.setPen(QPen(green.darker(200), 1.6));
    }
    return image;
}

// An ink stroke that swells in the middle and tapers at both ends.
QImage inkLine(QColor ink, double thickness)
{
    const int w = 640, h = 6;
    QImage image = whiteCanvas(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath stroke;
    // The outline runs left to right along the top and back along the bottom; sin(t × π) is 0 at
    // both ends, which gives the taper, and each point is scaled by a random 0.8..1.0 for a rough
    // edge. With thickness 2.2 the stroke spans rows 0.8 to 5.2 of 6.
    stroke.moveTo(0, h / 2.0);
    for (int x = 0; x <= w; x += 8) {
        const double t = double(x) / w;
        stroke.lineTo(x, h / 2.0 - thickness * std::sin(t * M_PI) * (0.8 + 0.2 * unit()));
    }
    for (int x = w; x >= 0; x -= 8) {
        const double t = double(x) / w;
        stroke.lineTo(x, h / 2.0 + thickness * std::sin(t * M_PI) * (0.8 + 0.2 * unit()));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(stroke);
    return image;
}

QImage dottedLine(QColor ink)
{
    const int w = 640, h = 6;
    QImage image = whiteCanvas(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // Dots of radius 2.2 every 10 pixels from x 4 give 64 dots.
    for (int x = 4; x < w; x += 10)
        p.drawEllipse(QPointF(x, h / 2.0), 2.2, 2.2);
    return image;
}

// A band of small diamonds between two thin rules.
QImage lace(QColor colour)
{
    const int w = 640, h = 8;
    QImage image = whiteCanvas(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 1));
    // The rules lie at y 0.5 and 7.5, so the 1-pixel pen fills whole rows at the top and bottom.
    p.drawLine(QPointF(0, 0.5), QPointF(w, 0.5));
    p.drawLine(QPointF(0, h - 0.5), QPointF(w, h - 0.5));
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // Diamonds 10 wide and 5 tall, centred every 16 pixels from x 8, give 40 of them.
    for (int x = 8; x < w; x += 16) {
        const QPointF c(x, h / 2.0);
        const QPointF diamond[] = {c + QPointF(-5, 0), c + QPointF(0, -2.5), c + QPointF(5, 0),
                                   c + QPointF(0, 2.5)};
        p.drawPolygon(diamond, 4);
    }
    return image;
}

// A gradient rule that fades out at both ends.
QImage fadingRule(QColor colour)
{
    const int w = 640, h = 6;
    QImage image = whiteCanvas(w, h);
    QPainter p(&image);
    QLinearGradient g(0, 0, w, 0);
    // Both ends are white, which the colour key turns transparent, so the rule fades out instead
    // of stopping sharply.
    g.setColorAt(0, Qt::white);
    g.setColorAt(0.5, colour);
    g.setColorAt(1, Qt::white);
    // Rows 0 and 5 stay white.
    p.fillRect(QRectF(0, 1, w, h - 2), g);
    return image;
}

bool save(const QImage& image, const QString& path, int quality = -1)
{
    // Creates the folder part of path first; the format follows the file suffix, and quality -1
    // leaves the library default.
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    if (image.save(path, nullptr, quality))
        return true;
    QTextStream(stderr) << "cannot write " << path << "\n";
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    // Wrong argument count exits with status 2.
    if (argc != 2) {
        QTextStream(stderr) << "usage: lumora-decorations <control folder>\n";
        return 2;
    }
    const QString img = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/IMG/");
    // Failures collect through &=, so every file is still attempted after one fails; the exit
    // status is 1 if any save failed.
    bool ok = true;

    const QString bg = img + QStringLiteral("背景/素雅/");
    // Backgrounds are saved as JPEG at quality 82; bars and lines are BMP with the default
    // quality.
    ok &= save(paper(QColor(246, 239, 222), QColor(150, 120, 80), 900, 14), bg + "01宣纸.jpg", 82);
    ok &= save(celadon(), bg + "02青瓷.jpg", 82);
    ok &= save(blossoms(), bg + "03梅影.jpg", 82);

    const QString scrolls = img + QStringLiteral("竖栏/卷轴/");
    const std::pair<QColor, QColor> woods[] = {
        {QColor(110, 60, 35), QColor(196, 170, 120)}, // rosewood on old silk
        {QColor(60, 110, 90), QColor(170, 196, 180)}, // jade
        {QColor(170, 50, 40), QColor(210, 180, 140)}, // cinnabar
    };
    int n = 1;
    for (const auto& [wood, silk] : woods) {
        // n counts up once per wood and is padded to two digits, so the first pair is 01.bmp in
        // both L and R.
        const QString name = QStringLiteral("%1.bmp").arg(n++, 2, 10, QLatin1Char('0'));
        ok &= save(scrollBar(wood, silk, false), scrolls + "L/" + name);
        ok &= save(scrollBar(wood, silk, true), scrolls + "R/" + name);
    }

    const QString stalks = img + QStringLiteral("竖栏/竹节/");
    ok &= save(bamboo(QColor(90, 140, 70)), stalks + "01.bmp");
    ok &= save(bamboo(QColor(120, 150, 60)), stalks + "02.bmp");
    ok &= save(bamboo(QColor(70, 120, 100)), stalks + "03.bmp");

    const QString ink = img + QStringLiteral("行线/墨线/");
    ok &= save(inkLine(QColor(60, 55, 50), 2.2), ink + "01.bmp");
    ok &= save(inkLine(QColor(90, 70, 50), 1.6), ink + "02.bmp");
    ok &= save(dottedLine(QColor(110, 100, 90)), ink + "03.bmp");
    ok &= save(fadingRule(QColor(120, 90, 60)), ink + "04.bmp");

    const QString laces = img + QStringLiteral("行线/花边/");
    ok &= save(lace(QColor(170, 60, 50)), laces + "01.bmp");
    ok &= save(lace(QColor(50, 90, 150)), laces + "02.bmp");
    ok &= save(lace(QColor(170, 130, 40)), laces + "03.bmp");
    ok &= save(fadingRule(QColor(60, 120, 110)), laces + "04.bmp");
    return ok ? 0 : 1;
}
