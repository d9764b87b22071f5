#pragma once

#include "support/LoopbackServer.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>

namespace lumora::test {

// One loopback server for the whole test program, started on first use.
inline LoopbackServer& sharedServer()
{
    static LoopbackServer server(QStringLiteral(LUMORA_SOURCE_DIR));
    return server;
}

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace lumora::test
