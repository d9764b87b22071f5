#pragma once

#include <QProcess>
#include <QStringList>

namespace lumora::test {

// What one of the program's command-line tools did: its exit code (-1 when
// it crashed or did not end) and what it printed.
struct ToolRun {
    int status = -1;
    QByteArray raw; // standard output as bytes
    QString out;
    QString err;

    QStringList lines() const { return out.split(u'\n', Qt::SkipEmptyParts); }
};

// Runs a tool of the build's program folder and waits for it to end.
inline ToolRun runTool(const QString& program, const QStringList& args, int timeoutMillis = 120000)
{
    QProcess p;
    p.start(QStringLiteral(LUMORA_BINARY_DIR "/app/") + program, args);
    p.waitForFinished(timeoutMillis);
    ToolRun r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.raw = p.readAllStandardOutput();
    r.out = QString::fromUtf8(r.raw);
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace lumora::test
