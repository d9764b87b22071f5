#include "app/widgets/CTomelyApp.h"

#include <QApplication>
#include <QStandardPaths>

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
    const int rc = app.exec();
    tomely.exitInstance();
    return rc;
}
