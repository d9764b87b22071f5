#pragma once

#include "settings/ReaderSettings.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QStringList>
#include <functional>
#include <list>
#include <optional>

class QPainter;

namespace lumora {

// Page colours a picture is recoloured for. The pictures are made for white
// paper: on a dark page they are drawn as ink of the text colour on the page
// colour, so that no light fragment stands out.
struct PictureTint {
    int bg = 0;   // 0x00BBGGRR
    int text = 0; // 0x00BBGGRR
    bool operator==(const PictureTint&) const = default;
};
// The tint for a page of these colours: none on a light page.
std::optional<PictureTint> tintForPage(int bg, int text);
// White becomes the page colour and black the text colour; hues keep part of
// their colour and transparency is kept.
QImage tintPicture(const QImage& image, const PictureTint& tint);

// Decoded decoration pictures, so that a paint costs drawing, not decoding.
// An entry is checked against the file's modification time and size once per
// paint generation, so a picture changed on disk shows at the next paint.
class PictureCache {
public:
    // Starts a new paint: entries are re-validated against the disk on first
    // use afterwards.
    void beginPaint() { ++generation_; }
    // Pictures asked for from now on are recoloured for these page colours
    // (none: as they are). Each tint keeps its own decoded copies.
    void setTint(const std::optional<PictureTint>& tint);

    // The picture at `path` with every pixel whose R, G and B all lie in
    // [keyLow, 255] made transparent (keyLow < 0: no colour key). A null
    // image when the file is missing or not a picture.
    const QImage& picture(const QString& path, int keyLow);

    // Draws the picture stretched from its whole area into `target`, smoothed.
    // Nothing when it cannot be loaded or the target is empty.
    void draw(QPainter& painter, const QRectF& target, const QString& path, int keyLow);

    void clear();
    qsizetype decodeCount() const { return decodes_; }

private:
    struct Entry {
        QDateTime modified;
        qint64 size = -1;
        quint64 checkedIn = 0;
        quint64 lastUsed = 0;
        bool decoded = false;
        QImage image;
        // Scaled copies by target size, most recent first; small, since a
        // paint uses few distinct sizes per picture.
        std::list<std::pair<QSize, QImage>> scaled;
    };
    const QImage& scaledPicture(Entry& entry, QSize size);
    Entry& entry(const QString& path, int keyLow);
    void trim();

    QHash<QString, Entry> entries_;
    std::optional<PictureTint> tint_;
    QString tintKey_;
    quint64 generation_ = 1;
    qsizetype decodes_ = 0;
};

// A picture file of the catalogs: a name holding ".jpg", ".bmp" or ".tif".
bool isPictureName(const QString& name);

// The three decoration catalogs: for backgrounds, vertical bars and line
// pictures, the ordered list of picture file names of each kind's folder (the
// folders themselves are fields of ReaderSettings).
class PictureCatalogs {
public:
    const QStringList& entries(PictureKind kind) const;
    qsizetype size(PictureKind kind) const { return entries(kind).size(); }
    // True when the bar folder has an "L" subfolder: entry N is then L/N on
    // the left and R/N (or L/N again) on the right.
    bool barsPaired() const { return barsPaired_; }

    // Lists the kind's folder (for paired bars its L subfolder): every
    // picture file (isPictureName) is an entry, in ascending name order. For
    // backgrounds backgroundCount becomes the number of entries. A missing folder gives
    // an empty catalog.
    void buildStandard(PictureKind kind, ReaderSettings& settings);
    // As buildStandard, for a folder the user picked: it becomes the kind's
    // folder first.
    void buildBrowsed(PictureKind kind, const QString& folder, ReaderSettings& settings);
    // Empties a catalog (used when a folder cannot be listed).
    void clear(PictureKind kind);

    // Full path of the background entry at `index`, or empty.
    QString backgroundPath(const ReaderSettings& settings, int index) const;
    // Moves backgroundIndex one forward / back with wrap-around and gives the
    // new background picture's path; nullopt when backgroundCount is 0.
    std::optional<QString> nextBackground(ReaderSettings& settings) const;
    std::optional<QString> previousBackground(ReaderSettings& settings) const;

    // One bar pair at the sides of the rectangle (left, top)-(right, bottom).
    void drawBarPictures(QPainter& painter, double left, double top, double right, double bottom,
                         int index, ReaderSettings& settings);
    // A line picture under a line, or (separator) a paragraph separator.
    void drawLinePicture(QPainter& painter, double left, double top, double right, double bottom,
                         int index, bool separator, ReaderSettings& settings);

    // A pseudo-random index below the catalog size (0 when it is empty).
    int randomIndex(PictureKind kind) const;

    PictureCache& cache() { return cache_; }

    // Replaces the random source (tests); it gets the bound and returns an
    // index below it.
    void setRandomSource(std::function<int(int)> source) { random_ = std::move(source); }

private:
    QStringList& list(PictureKind kind);
    void build(PictureKind kind, const QString& folder, ReaderSettings& settings);
    // The entry a common-picture mode uses, choosing one first when -1.
    int commonIndex(PictureKind kind, int& mode) const;

    QStringList backgrounds_, bars_, lines_;
    bool barsPaired_ = false;
    PictureCache cache_;
    std::function<int(int)> random_;
};

} // namespace lumora
