/*
 * Runs loopback_server.py under python3, serving dir_/root and logging each request to
 * dir_/requests.log. The constructor reads the port from the script's first line of standard
 * output. port_ stays 0 if the script does not start or prints no number, and isRunning() reports
 * that. put() writes straight into the served folder, and requests() reads the log back.
 */
#include "support/LoopbackServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lumora::test {

LoopbackServer::LoopbackServer(const QString& sourceDir)
{
    QDir().mkpath(dir_.filePath(QStringLiteral("root")));
    process_.setProgram(QStringLiteral("python3"));
    process_.setArguments({sourceDir + QStringLiteral("/tests/support/loopback_server.py"),
                           QStringLiteral("--root"), dir_.filePath(QStringLiteral("root")),
                           QStringLiteral("--log"), dir_.filePath(QStringLiteral("requests.log"))});
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
    if (!process_.waitForStarted(10000))
        return;
    QByteArray line;
    // Gathers output until a newline arrives or 10 seconds pass without data. toInt() yields 0 for
    // anything that is not a number.
    while (!line.contains('\n') && process_.waitForReadyRead(10000))
        line += process_.readAllStandardOutput();
    port_ = line.trimmed().toInt();
}

LoopbackServer::~LoopbackServer()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QString LoopbackServer::baseUrl(const QString& mode) const
{
    QString url = QStringLiteral("http://127.0.0.1:%1").arg(port_);
    if (!mode.isEmpty())
        url += u'/' + mode;
    return url;
}

bool LoopbackServer::put(const QString& relPath, const QByteArray& bytes) const
{
    const QString path = dir_.filePath(QStringLiteral("root/") + relPath);
    // Creates the parent folders, so relPath may name subfolders that do not exist yet.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QStringList LoopbackServer::requests() const
{
    QFile f(dir_.filePath(QStringLiteral("requests.log")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // One request per line with empty lines dropped. A log that does not exist yet gives an empty
    // list.
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace lumora::test
