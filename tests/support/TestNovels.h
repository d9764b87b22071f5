#pragma once

// Real novels for tests. The small public-domain ones travel with the tests
// in tests/data/; the larger corpus is used when it sits beside the checkout
// (../shared/corpus). A file found in both is read from tests/data/, so a
// test sees the same bytes either way.

#include <QFileInfo>
#include <QString>

namespace lumora::test {

// The path of a novel, or empty when neither folder holds it.
inline QString novelPath(const char* name)
{
    for (const char* dir : {LUMORA_TEST_DATA_DIR, LUMORA_CORPUS_DIR}) {
        const QString path = QString::fromUtf8(dir) + u'/' + QString::fromUtf8(name);
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

} // namespace lumora::test

// Ends a GoogleTest test as skipped when a novel it reads is in neither folder.
#define LUMORA_SKIP_WITHOUT_NOVEL(name)                                                            \
    do {                                                                                           \
        if (::lumora::test::novelPath(name).isEmpty())                                             \
            GTEST_SKIP() << (name) << " is only in the larger corpus, which is not at "            \
                         << LUMORA_CORPUS_DIR;                                                     \
    } while (false)
