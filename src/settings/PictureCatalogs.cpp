/*
 * Lists the decoration picture folders and draws their pictures through a decoding cache.
 * PictureCatalogs builds a name-sorted list of picture files per kind from the folders held in
 * ReaderSettings, steps or randomizes indices stored back into those settings, and computes where
 * bar, line and separator pictures go. Every picture it draws passes through PictureCache, which
 * decodes a file once, optionally makes near-white pixels transparent and recolours it for dark
 * pages, and keeps smoothed scaled copies per size. beginPaint must be called for each paint: only
 * then are files re-checked against disk and can trim evict anything.
 */
#include "settings/PictureCatalogs.h"

#include "settings/ColourSchemes.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>
#include <array>

namespace lumora {

namespace {

// Scaled copies are kept only for sizes a screen can show; anything larger
// is drawn straight from the decoded picture, which costs no memory.
constexpr int MaxScaledSide = 8192;
constexpr qint64 MaxScaledPixels = qint64(4096) * 4096;
// Scaled copies kept per entry; the least recently used copy is dropped when a seventeenth size is
// added.
constexpr size_t ScaledPerPicture = 16;
// Pictures of a kind a reader cycles through stay decoded up to this many
// bytes; the least recently used go first.
constexpr qint64 CacheBudgetBytes = qint64(256) << 20;

QString cacheKey(const QString& path, int keyLow, const QString& tint)
{
    // The colour key and the tint key are part of the cache key, so one file with key 220, key 200
    // or another tint is decoded and stored as separate entries.
    return path + QChar(u'\0') + QString::number(keyLow) + tint;
}

QString joinPath(const QString& folder, const QString& name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// Pixels whose red, green and blue all lie in [low, 255] become transparent.
QImage applyColourKey(QImage image, int low)
{
    // Opaque pictures without a key stay opaque, which makes drawing them a copy.
    if (low < 0 && !image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    // Keying needs a per-pixel alpha, so the picture is made ARGB32 even when it had none.
    image = image.convertToFormat(QImage::Format_ARGB32);
    if (low >= 0 && low <= 255) {
        const uint bound = uint(low);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = line[x];
                // Example with low 220: (230, 240, 225) becomes fully transparent; (230, 100, 240)
                // stays because green is below the bound. A low above 255 keys nothing.
                if (uint(qRed(p)) >= bound && uint(qGreen(p)) >= bound && uint(qBlue(p)) >= bound)
                    line[x] = 0;
            }
        }
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage decode(const QString& path, int keyLow)
{
    QImageReader reader(path);
    // EXIF orientation is not applied; the picture is used as stored.
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    return applyColourKey(std::move(image), keyLow);
}

int channel(int bgr, int shift)
{
    return (bgr >> shift) & 0xFF;
}

qint64 bytesOf(const QImage& image)
{
    return image.sizeInBytes();
}

} // namespace

std::optional<PictureTint> tintForPage(int bg, int text)
{
    if (!isDarkPage(bg, text))
        return std::nullopt;
    return PictureTint{bg, text};
}

QImage tintPicture(const QImage& source, const PictureTint& tint)
{
    const bool alpha = source.hasAlphaChannel();
    QImage image = source.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // By the ink a pixel holds (255 less its brightness; none for white
    // paper): its grey, from the page colour towards the text colour, and
    // the share of its own colour it keeps (half, the less the lighter it was).
    std::array<std::array<int, 256>, 3> grey;
    // kept is a 16.16 fixed-point share: ink 255 gives 32768 (one half) and ink 0 gives 0, so
    // white pixels keep none of their own colour.
    std::array<int, 256> kept;
    for (int ink = 0; ink < 256; ++ink) {
        for (int c = 0; c < 3; ++c) {
            const int from = channel(tint.bg, 8 * c);
            // Channel c of the page and text colours is read at bit 8 * c, so index 0 is red,
            // matching in[0] below.
            grey[c][ink] = from + (channel(tint.text, 8 * c) - from) * ink / 255;
        }
        kept[ink] = ink * 65536 / 510;
    }
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            const int in[3] = {qRed(p), qGreen(p), qBlue(p)};
            // The weights 77, 150 and 29 sum to 256, so the shift gives a brightness of 0..255.
            const int lum = (in[0] * 77 + in[1] * 150 + in[2] * 29) >> 8;
            const int ink = 255 - lum;
            int out[3];
            for (int c = 0; c < 3; ++c)
                out[c] = std::clamp(grey[c][ink] + (((in[c] - lum) * kept[ink]) >> 16), 0, 255);
            line[x] = qRgba(out[0], out[1], out[2], qAlpha(p));
        }
    }
    // Only pictures that had alpha are converted back to the premultiplied format the cache draws
    // fastest; the tint itself ran on straight alpha.
    return alpha ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied) : image;
}

void PictureCache::setTint(const std::optional<PictureTint>& tint)
{
    // An unchanged tint keeps the key string; entries made under an earlier tint stay in the cache
    // until trim evicts them.
    if (tint == tint_)
        return;
    tint_ = tint;
    tintKey_ = tint ? QChar(u'\0') + QStringLiteral("tint %1 %2").arg(tint->bg).arg(tint->text)
                    : QString();
}

PictureCache::Entry& PictureCache::entry(const QString& path, int keyLow)
{
    // operator[] creates an empty entry on first use, with decoded false so it is decoded below.
    Entry& e = entries_[cacheKey(path, keyLow, tintKey_)];
    e.lastUsed = generation_;
    // A second use within the same paint generation skips the disk check entirely.
    if (e.checkedIn == generation_)
        return e;
    e.checkedIn = generation_;
    const QFileInfo info(path);
    const bool exists = info.isFile();
    const QDateTime modified = exists ? info.lastModified() : QDateTime();
    const qint64 size = exists ? info.size() : -1;
    // A missing file is recorded as size -1 with a null time, so it is not tried again until the
    // file appears or changes.
    if (e.size == size && e.modified == modified && e.decoded)
        return e;
    e.size = size;
    e.modified = modified;
    e.decoded = true;
    // Scaled copies were made from the old image and would show stale content.
    e.scaled.clear();
    e.image = exists ? decode(path, keyLow) : QImage();
    if (tint_ && !e.image.isNull())
        e.image = tintPicture(e.image, *tint_);
    ++decodes_;
    // Trimming runs only after a decode, as that is the only step here that adds image memory.
    trim();
    return e;
}

void PictureCache::trim()
{
    qint64 total = 0;
    for (const Entry& e : std::as_const(entries_)) {
        total += bytesOf(e.image);
        for (const auto& s : e.scaled)
            total += bytesOf(s.second);
    }
    // Eviction picks the least recently used entry not used in the current generation; when every
    // entry was used in this paint, nothing can go and the budget may be exceeded.
    while (total > CacheBudgetBytes) {
        auto oldest = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->lastUsed != generation_ &&
                (oldest == entries_.end() || it->lastUsed < oldest->lastUsed))
                oldest = it;
        }
        if (oldest == entries_.end())
            return;
        total -= bytesOf(oldest->image);
        for (const auto& s : oldest->scaled)
            total -= bytesOf(s.second);
        entries_.erase(oldest);
    }
}

const QImage& PictureCache::picture(const QString& path, int keyLow)
{
    return entry(path, keyLow).image;
}

const QImage& PictureCache::scaledPicture(Entry& e, QSize size)
{
    for (auto it = e.scaled.begin(); it != e.scaled.end(); ++it) {
        if (it->first == size) {
            // A hit is moved to the front, keeping the list in most-recent-first order for the
            // eviction at its back.
            e.scaled.splice(e.scaled.begin(), e.scaled, it);
            return e.scaled.front().second;
        }
    }
    e.scaled.emplace_front(size,
                           e.image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    if (e.scaled.size() > ScaledPerPicture)
        e.scaled.pop_back();
    return e.scaled.front().second;
}

void PictureCache::draw(QPainter& painter, const QRectF& target, const QString& path, int keyLow)
{
    if (!(target.width() > 0 && target.height() > 0) || path.isEmpty())
        return;
    Entry& e = entry(path, keyLow);
    if (e.image.isNull())
        return;
    const QRect whole = target.toAlignedRect();
    // Example: a target of 100.4 by 50.6 gives a size of 100 by 51; a width below 0.5 still gives
    // 1.
    const QSize size(std::max(1, int(std::lround(target.width()))),
                     std::max(1, int(std::lround(target.height()))));
    // Both the rounded size and the outward-aligned rectangle must fit, so a large offset fraction
    // cannot push a borderline target past the limits.
    const bool cacheable = size.width() <= MaxScaledSide && size.height() <= MaxScaledSide &&
                           qint64(size.width()) * size.height() <= MaxScaledPixels &&
                           whole.width() <= MaxScaledSide && whole.height() <= MaxScaledSide;
    if (!cacheable) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, e.image);
        painter.restore();
        return;
    }
    // At its natural size the picture is drawn unscaled at the rounded position, with no copy
    // stored.
    if (size == e.image.size()) {
        painter.drawImage(QPoint(int(std::lround(target.x())), int(std::lround(target.y()))),
                          e.image);
        return;
    }
    const QImage& scaled = scaledPicture(e, size);
    painter.drawImage(QPoint(int(std::lround(target.x())), int(std::lround(target.y()))), scaled);
}

void PictureCache::clear()
{
    entries_.clear();
}

const QStringList& PictureCatalogs::entries(PictureKind kind) const
{
    switch (kind) {
    case PictureKind::Background:
        return backgrounds_;
    case PictureKind::Bar:
        return bars_;
    case PictureKind::Line:
        // Line falls through to the return below the switch, so every value of the enum yields a
        // list.
        break;
    }
    return lines_;
}

QStringList& PictureCatalogs::list(PictureKind kind)
{
    // Writable access reuses the const lookup; the lists are members of this object, so casting
    // away const is sound here.
    return const_cast<QStringList&>(std::as_const(*this).entries(kind));
}

void PictureCatalogs::clear(PictureKind kind)
{
    list(kind).clear();
    // The paired state belongs to the bar catalog only and is set again by build when an L
    // subfolder exists.
    if (kind == PictureKind::Bar)
        barsPaired_ = false;
}

bool isPictureName(const QString& name)
{
    // Matching is case-sensitive and anywhere in the name: "a.tiff" and "x.jpg.txt" count, "A.JPG"
    // and "a.jpeg" do not.
    return name.contains(QLatin1String(".jpg")) || name.contains(QLatin1String(".bmp")) ||
           name.contains(QLatin1String(".tif"));
}

void PictureCatalogs::build(PictureKind kind, const QString& folder, ReaderSettings& settings)
{
    clear(kind);
    QString listed = folder;
    // An L subfolder makes the bars paired; its file names, not those of the folder itself, become
    // the catalog.
    if (kind == PictureKind::Bar && !folder.isEmpty() && QFileInfo(joinPath(folder, "L")).isDir()) {
        barsPaired_ = true;
        listed = joinPath(folder, "L");
    }
    QStringList names;
    // An empty folder setting lists nothing rather than the working directory.
    if (!folder.isEmpty())
        names = QDir(listed).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    // Whichever way the folder was chosen, its catalog is its picture files:
    // a folder picked in the dialog lists the same pictures when the next
    // start reads it back from the settings, so the chosen index still
    // names the same picture.
    names.removeIf([](const QString& n) { return !isPictureName(n); });
    list(kind) = names;
    if (kind == PictureKind::Background)
        settings.backgroundCount = int(names.size());
}

void PictureCatalogs::buildStandard(PictureKind kind, ReaderSettings& settings)
{
    const QString folder = kind == PictureKind::Background ? settings.backgroundFolder
                           : kind == PictureKind::Bar      ? settings.barFolder
                                                           : settings.lineFolder;
    build(kind, folder, settings);
}

void PictureCatalogs::buildBrowsed(PictureKind kind, const QString& folder,
                                   ReaderSettings& settings)
{
    switch (kind) {
    case PictureKind::Background:
        settings.backgroundFolder = folder;
        break;
    case PictureKind::Bar:
        settings.barFolder = folder;
        break;
    case PictureKind::Line:
        settings.lineFolder = folder;
        break;
    }
    build(kind, folder, settings);
}

QString PictureCatalogs::backgroundPath(const ReaderSettings& settings, int index) const
{
    if (index < 0 || index >= backgrounds_.size())
        return {};
    return joinPath(settings.backgroundFolder, backgrounds_[index]);
}

std::optional<QString> PictureCatalogs::nextBackground(ReaderSettings& settings) const
{
    if (settings.backgroundCount <= 0)
        return std::nullopt;
    // Example with a count of 3: index 0 becomes 1, index 2 wraps to 0, and -1 or any index past
    // the end restarts at 0. The count comes from the settings, so backgroundPath may still give
    // empty when the catalog is shorter.
    settings.backgroundIndex =
        (settings.backgroundIndex < 0 || settings.backgroundIndex + 1 >= settings.backgroundCount)
            ? 0
            : settings.backgroundIndex + 1;
    return backgroundPath(settings, settings.backgroundIndex);
}

std::optional<QString> PictureCatalogs::previousBackground(ReaderSettings& settings) const
{
    if (settings.backgroundCount <= 0)
        return std::nullopt;
    // Example with a count of 3: index 1 becomes 0, index 0 wraps to 2, and 3 becomes 2 as well;
    // only an index above the count jumps straight to the last entry.
    settings.backgroundIndex =
        (settings.backgroundIndex <= 0 || settings.backgroundIndex > settings.backgroundCount)
            ? settings.backgroundCount - 1
            : settings.backgroundIndex - 1;
    return backgroundPath(settings, settings.backgroundIndex);
}

int PictureCatalogs::randomIndex(PictureKind kind) const
{
    const int n = int(size(kind));
    if (n <= 0)
        return 0;
    const int r = random_ ? random_(n) : int(QRandomGenerator::global()->bounded(n));
    // Folds any value the source returns into [0, n): with n 5, -2 gives 3 and 7 gives 2.
    return ((r % n) + n) % n;
}

int PictureCatalogs::commonIndex(PictureKind kind, int& mode) const
{
    // The chosen index is written back into the settings field, so the common picture stays the
    // same until that field is set to -1 again; on an empty catalog it stays -1 and callers'
    // bounds checks reject it.
    if (mode == -1 && size(kind) > 0)
        mode = randomIndex(kind);
    return mode;
}

void PictureCatalogs::drawBarPictures(QPainter& painter, double left, double top, double right,
                                      double bottom, int index, ReaderSettings& settings)
{
    const int entry =
        settings.useCommonBar == 1 ? commonIndex(PictureKind::Bar, settings.commonBarIndex) : index;
    if (entry < 0 || entry >= bars_.size())
        return;
    const double h = bottom - top;
    if (!(h > 0))
        return;
    const double inside = settings.barInsetPercent;
    const QString& name = bars_[entry];
    const QString leftPath = barsPaired_ ? joinPath(joinPath(settings.barFolder, "L"), name)
                                         : joinPath(settings.barFolder, name);
    // Key 220 makes pixels with red, green and blue all at 220 or above transparent; the picture
    // is fetched first to get its aspect ratio.
    const QImage& leftPicture = cache_.picture(leftPath, 220);
    if (leftPicture.isNull())
        return;
    double w = h * leftPicture.width() / leftPicture.height();
    w = std::min(w, barsPaired_ ? double(settings.pairedBarMaxWidth) : 200.0);
    // The bar reaches inside% of its width into the rectangle and the rest lies left of it: with
    // inside 3 and w 100 it starts at left - 97.
    cache_.draw(painter, QRectF(left - (100 - inside) * w / 100, top, w, h), leftPath, 220);

    if (barsPaired_) {
        const QString rightPath = joinPath(joinPath(settings.barFolder, "R"), name);
        const QImage& rightPicture = cache_.picture(rightPath, 200);
        if (!rightPicture.isNull()) {
            // The right picture's width comes from its own aspect, truncated and capped at 200,
            // independent of pairedBarMaxWidth.
            const double w2 =
                std::min(std::trunc(h * rightPicture.width() / rightPicture.height()), 200.0);
            cache_.draw(painter, QRectF(right - inside * w2 / 100, top, w2, h), rightPath, 200);
            return;
        }
    }
    // Unpaired bars, or a paired entry with no R picture, repeat the left picture on the right
    // side.
    cache_.draw(painter, QRectF(right - inside * w / 100, top, w, h), leftPath, 220);
}

void PictureCatalogs::drawLinePicture(QPainter& painter, double left, double top, double right,
                                      double bottom, int index, bool separator,
                                      ReaderSettings& settings)
{
    QRectF target;
    int entry = index;
    if (!separator) {
        // A line height below 2 draws no line picture.
        if (settings.linePictureHeight < 2)
            return;
        if (settings.useCommonLine == 1)
            entry = commonIndex(PictureKind::Line, settings.commonLineIndex);
        // The picture is centred vertically on the line's bottom edge.
        target = QRectF(left, bottom - settings.linePictureHeight / 2, right - left,
                        settings.linePictureHeight);
    } else {
        if (settings.separatorHeight <= 0)
            return;
        if (settings.useCommonSeparator == 1)
            entry = commonIndex(PictureKind::Line, settings.commonSeparatorIndex);
        const double p = settings.separatorOverhangPercent / 100.0;
        // The separator overhangs both sides by p times the left margin: with p 0.5, left 40 and
        // right 600 it spans from 20 to 620.
        target = QRectF(left - p * left, top - settings.separatorHeight / 2 - 1,
                        (right - left) + 2 * p * left, settings.separatorHeight);
    }
    if (entry < 0 || entry >= lines_.size())
        return;
    cache_.draw(painter, target, joinPath(settings.lineFolder, lines_[entry]), 200);
}

} // namespace lumora
