// lumora-page cat FILE [--convert s2t|t2s]
// lumora-page lines FILE [--width PX] [--size PX]
//
// cat prints the characters of a page file in order, without the
// end-of-line marks, as UTF-8. With --convert, converted to traditional
// (s2t) or simplified (t2s) characters as the reader's 繁体 and 简体 views
// show the page: opened by the same controller, with OpenCC's standard
// configurations.
//
// lines prints the page's lines as the reader's window lays them out, one
// output line per laid-out line, with the characters of the text only (the
// line feed that starts a paragraph left out). The page width and text size
// are the stored settings of the application folder whose library holds the
// page (or of the folder this program lies in), unless given.
//
// A file that is no page gets the program's own message on standard error
// and a non-zero exit status.
#include "library/PageText.h"
#include "page/PageController.h"
#include "page/TextPosition.h"
#include "page/opencc/OpenCcConverter.h"
#include "settings/ReaderContext.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>
#include <optional>

using namespace lumora;

namespace {

void usage()
{
    std::fprintf(stderr, "usage: lumora-page cat FILE [--convert s2t|t2s]\n"
                         "       lumora-page lines FILE [--width PX] [--size PX]\n");
}

bool write(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size());
}

int cat(const QString& path)
{
    const Result<QString> text = readPageText(path);
    if (!text) {
        std::fprintf(stderr, "%s\n", text.why().toLocal8Bit().constData());
        return 1;
    }
    write(*text);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int catConverted(const QString& file, ConversionDirection direction);

// The application folder whose library holds `page`, or this program's.
QString appDirFor(const QString& page)
{
    QDir dir = QFileInfo(page).absoluteDir();
    do {
        if (dir.dirName() == libraryFolderName()) {
            dir.cdUp();
            return dir.absolutePath();
        }
    } while (dir.cdUp());
    return QCoreApplication::applicationDirPath();
}

struct LinesOptions {
    QString page;
    std::optional<int> width;
    std::optional<int> size;
};

std::optional<int> pixels(const char* text, int least, int most)
{
    bool ok = false;
    const int value = QString::fromLocal8Bit(text).toInt(&ok);
    if (!ok || value < least || value > most)
        return std::nullopt;
    return value;
}

std::optional<LinesOptions> parseLines(int argc, char** argv)
{
    LinesOptions options;
    for (int i = 2; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        const bool width = arg == QLatin1String("--width");
        const bool size = arg == QLatin1String("--size");
        if (width || size) {
            if (i + 1 >= argc)
                return std::nullopt;
            std::optional<int> value =
                width ? pixels(argv[++i], 100, 100000) : pixels(argv[++i], 1, 600);
            if (!value) {
                std::fprintf(
                    stderr, "%s\n",
                    QStringLiteral("%1 后面要一个像素数").arg(arg).toLocal8Bit().constData());
                return std::nullopt;
            }
            (width ? options.width : options.size) = value;
        } else if (options.page.isEmpty() && !arg.startsWith(u'-')) {
            options.page = arg;
        } else {
            return std::nullopt;
        }
    }
    if (options.page.isEmpty())
        return std::nullopt;
    return options;
}

QString lineText(const Chunk* line)
{
    QString text;
    for (const CharCell* c = line->firstCell; c; c = c->next) {
        if (isLineEnd(c) || c->unit == u'\n' || c->unit == u'\r')
            continue;
        text += QChar(c->unit);
        if (c->low)
            text += QChar(c->low);
    }
    return text;
}

// A page file opened as the window opens it, with its application
// folder's settings; problems go to standard error.
struct ToolPage {
    explicit ToolPage(const QString& file)
        : path(QFileInfo(file).absoluteFilePath()), context(appDirFor(path)), controller(context)
    {
        QObject::connect(&controller, &PageController::problem, [](const QString& why) {
            std::fprintf(stderr, "%s\n", why.toLocal8Bit().constData());
        });
        // A client area wide enough that the stored page width is not narrowed.
        PageGeometry geometry;
        geometry.clientWidth = geometry.outerWidth = 200000;
        geometry.clientHeight = 1000;
        controller.setGeometry(geometry);
        controller.initialUpdate();
    }
    // False, said on standard error, when there is no such file.
    bool exists(const QString& asGiven) const
    {
        if (QFileInfo(path).isFile())
            return true;
        std::fprintf(stderr, "%s\n",
                     QStringLiteral("未能打开：%1").arg(asGiven).toLocal8Bit().constData());
        return false;
    }
    bool open()
    {
        controller.openPage(QFileInfo(path).absolutePath(), path);
        return controller.hasPage();
    }

    QString path;
    ReaderContext context;
    PageController controller;
};

int lines(const LinesOptions& options)
{
    ToolPage tool(options.page);
    if (!tool.exists(options.page))
        return 1;
    PageModel& page = tool.controller.page();
    if (options.width)
        page.setPageWidth(*options.width);
    if (options.size)
        page.setTextSize(*options.size);
    if (!tool.open())
        return 1;
    bool ok = true;
    for (Chunk* p = page.body()->firstChild; p; p = p->following()) {
        forEachBlock(p, [&ok](Chunk* line) {
            ok = write(lineText(line) + u'\n') && ok;
            return true;
        });
    }
    return std::fflush(stdout) == 0 && ok ? 0 : 1;
}

int catConverted(const QString& file, ConversionDirection direction)
{
    ToolPage tool(file);
    if (!tool.exists(file))
        return 1;
    const OpenCcConverter converter;
    if (const Status ready = converter.ready(direction); !ready) {
        std::fprintf(stderr, "%s\n", ready.why().toLocal8Bit().constData());
        return 1;
    }
    tool.controller.setConverter(&converter);
    tool.controller.setChineseScript(direction == ConversionDirection::SimplifiedToTraditional
                                         ? ChineseScript::Traditional
                                         : ChineseScript::Simplified);
    if (!tool.open())
        return 1;
    write(pageModelText(tool.controller.page()));
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const QString command = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (command == QLatin1String("cat") && argc == 3)
        return cat(QString::fromLocal8Bit(argv[2]));
    if (command == QLatin1String("cat") && argc == 5 &&
        QString::fromLocal8Bit(argv[3]) == QLatin1String("--convert")) {
        const std::optional<ConversionDirection> direction =
            conversionNamed(QString::fromLocal8Bit(argv[4]));
        if (!direction) {
            usage();
            return 2;
        }
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        return catConverted(QString::fromLocal8Bit(argv[2]), *direction);
    }
    if (command != QLatin1String("lines")) {
        usage();
        return 2;
    }
    const std::optional<LinesOptions> options = parseLines(argc, argv);
    if (!options) {
        usage();
        return 2;
    }
    // Widths of Latin letters come from the fonts the window draws with.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return lines(*options);
}
