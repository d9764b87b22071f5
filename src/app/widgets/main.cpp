#include "app/widgets/ReaderApplication.h"
#include "frame/OpenRequest.h"
#include "frame/widgets/MainWindow.h"
#include "platform/TerminationSignals.h"
#include "platform/widgets/GracefulClose.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <csignal>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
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
