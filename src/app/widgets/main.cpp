#include "app/widgets/ReaderApplication.h"
#include "frame/OpenRequest.h"
#include "frame/widgets/MainWindow.h"
#include "platform/QtTranslations.h"
#include "platform/TerminationSignals.h"
#include "platform/widgets/GracefulClose.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <csignal>
#include <cstdio>
#include <string_view>

namespace {

constexpr const char* usage = "用法：lumora [TXT文件或文件夹 ...]\n"
                              "打开 Lumora 中文小说阅读器；给出的 TXT 文件和文件夹导入书籍库，"
                              "打开第一本书。\n"
                              "Lumora 已在运行时，文件交给正在运行的窗口。\n\n"
                              "  -h, --help     显示这段说明后退出\n"
                              "  -v, --version  显示版本后退出\n";

// Help and the version are printed before any window or display is touched,
// so they work over ssh and in scripts.
int printedOption(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--")
            break;
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (arg == "--version" || arg == "-v") {
            std::printf("Lumora %s\n", LUMORA_VERSION);
            return 0;
        }
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (const int rc = printedOption(argc, argv); rc >= 0)
        return rc;
    QApplication app(argc, argv);
    lumora::installQtTranslations(app);
    lumora::ReaderApplication::Options options;
    options.exePath = QCoreApplication::applicationFilePath();
    options.fallbackDir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                          QStringLiteral("/Lumora");
    options.installDataRel = QStringLiteral(LUMORA_INSTALL_DATA_REL);
    // The running copy that may receive these has a folder of its own.
    options.openFiles =
        lumora::absolutePaths(QCoreApplication::arguments().mid(1), QDir::currentPath());
    lumora::ReaderApplication reader(options);
    if (!reader.initInstance())
        return 0;
    // A logout or `kill` closes the window the normal way, so the open page
    // and the settings are saved as on any other exit.
    lumora::TerminationSignals stop({SIGTERM, SIGHUP, SIGINT});
    QObject::connect(&stop, &lumora::TerminationSignals::received, &app,
                     [&reader] { lumora::closeGracefully(reader.mainWindow()); });
    const int rc = app.exec();
    reader.exitInstance();
    return rc;
}
