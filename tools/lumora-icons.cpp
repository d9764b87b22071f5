// Renders the program's SVG icon as PNG files for the hicolor icon theme:
//   lumora-icons ICON.svg OUTDIR SIZE...
// writes OUTDIR/<SIZE>x<SIZE>/apps/<name>.png for every size.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <cstdio>

// Turns each size argument into one PNG and stops at the first problem, so files for earlier sizes
// stay written. A size must parse as an integer from 1 to 1024, else the exit status is 2. A fresh
// QImageReader for each size asks the SVG for that scaled size; a null image, or a failed mkpath
// or save, gives exit status 1. For app.v2.svg and size 48 the file is
// OUTDIR/48x48/apps/app.v2.png, because completeBaseName drops only the last suffix.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: lumora-icons ICON.svg OUTDIR SIZE...\n");
        return 2;
    }
    const QString svg = args[1];
    const QString name = QFileInfo(svg).completeBaseName();
    for (const QString& arg : args.mid(3)) {
        bool ok = false;
        const int size = arg.toInt(&ok);
        if (!ok || size < 1 || size > 1024) {
            std::fprintf(stderr, "lumora-icons: not a size: %s\n", qPrintable(arg));
            return 2;
        }
        QImageReader reader(svg, "svg");
        reader.setScaledSize(QSize(size, size));
        const QImage image = reader.read();
        if (image.isNull()) {
            std::fprintf(stderr, "lumora-icons: cannot render %s: %s\n", qPrintable(svg),
                         qPrintable(reader.errorString()));
            return 1;
        }
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(args[2]).arg(size);
        const QString out = dir + u'/' + name + QStringLiteral(".png");
        if (!QDir().mkpath(dir) || !image.save(out, "PNG")) {
            std::fprintf(stderr, "lumora-icons: cannot write %s\n", qPrintable(out));
            return 1;
        }
    }
    return 0;
}
