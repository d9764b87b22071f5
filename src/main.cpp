#include "app/widgets/CTomelyApp.h"
#include "frame/widgets/CMainFrame.h"
#include "platform/TerminationSignals.h"
#include "platform/widgets/GracefulClose.h"

#include <QApplication>
#include <QStandardPaths>
#include <csignal>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    lumora::CTomelyApp::Options options;
    options.exePath = QCoreApplication::applicationFilePath();
    options.fallbackDir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                          QStringLiteral("/Lumora");
    lumora::CTomelyApp tomely(options);
    if (!tomely.initInstance())
        return 0;
    // A logout or `kill` closes the window the normal way, so the open page
    // and the settings are saved as on any other exit.
    lumora::TerminationSignals stop({SIGTERM, SIGHUP, SIGINT});
    QObject::connect(&stop, &lumora::TerminationSignals::received, &app,
                     [&tomely] { lumora::closeGracefully(tomely.mainFrame()); });
    const int rc = app.exec();
    tomely.exitInstance();
    return rc;
}
