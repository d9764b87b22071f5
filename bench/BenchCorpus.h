#pragma once

// Novels for the import benchmarks, made from the corpus beside the project.
#include "platform/SafeFile.h"
#include "platform/TextCodec.h"

#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

namespace lumora::bench {

inline QString corpusPath(const char* name)
{
    return QStringLiteral(LUMORA_CORPUS_DIR "/") + QString::fromUtf8(name);
}

inline bool haveCorpus()
{
    return QFileInfo::exists(corpusPath("hongloumeng.utf8.txt"));
}

// A novel of at least 20 MB in UTF-8 or in GB18030 (the encoding of most
// Chinese novels found on the web): the corpus books one after another,
// over and over.
inline QByteArray makeBigNovel(bool gb18030)
{
    const char* books[] = {"hongloumeng.utf8.txt",    "xiyouji.utf8.txt",
                           "xiyouji-rain8.utf8.txt",  "suitangyanyi.utf8.txt",
                           "jingshitongyan.utf8.txt", "liaozhai-partial.utf8.txt",
                           "aqzhengzhuan.utf8.txt",   "alice.utf8.txt"};
    QByteArray out;
    while (haveCorpus() && out.size() < 20 * 1000 * 1000) {
        for (const char* b : books) {
            const QByteArray utf8 = readWholeFile(corpusPath(b)).value_or(QByteArray());
            out += gb18030 ? toGb18030(QString::fromUtf8(utf8)) : utf8;
        }
    }
    return out;
}

inline const QByteArray& bigNovel()
{
    static const QByteArray bytes = makeBigNovel(false);
    return bytes;
}

// The novel as a file.
inline QString bigNovelFile(bool gb18030)
{
    static QTemporaryDir dir;
    const QString path =
        dir.path() + (gb18030 ? QStringLiteral("/big.gb18030.txt") : QStringLiteral("/big.txt"));
    if (!QFileInfo::exists(path))
        writeFileAtomically(path, gb18030 ? makeBigNovel(true) : bigNovel());
    return path;
}

} // namespace lumora::bench
