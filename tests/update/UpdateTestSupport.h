#pragma once

#include "support/LoopbackServer.h"
#include "update/UpdateClient.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QStringList>

namespace lumora::test {

// The texts the client noted since last asked, as the reader would hear them.
inline QStringList noteTexts(UpdateClient& client)
{
    QStringList texts;
    for (const UpdateNote& note : client.takeNotes())
        texts << note.text;
    return texts;
}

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
