// The chapter-list check of a 1,500-chapter book: listing its folder (names
// and sizes) and checking the list, as the window does after an import.
#include "library/ChapterCheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace lumora;

namespace {

// A web novel: 1,500 chapters with Arabic numbers, one missing, one
// repeated, a few split into folders of parts.
QString makeBook(const QTemporaryDir& dir)
{
    const QString book = dir.path() + QStringLiteral("/书");
    QDir().mkpath(book);
    int index = 0;
    for (int n = 1; n <= 1500; ++n) {
        if (n == 700)
            continue;
        const QString name = QStringLiteral("%1_第%2章 风起云涌")
                                 .arg(++index, 4, 10, QChar(u'0'))
                                 .arg(n == 901 ? 900 : n);
        const QByteArray body(6000 + (n * 7919) % 4000, 'x');
        if (n % 100 == 0) {
            QDir().mkpath(book + u'/' + name);
            for (int part = 1; part <= 3; ++part) {
                QFile f(book + u'/' + name + u'/' + name +
                        QStringLiteral("_%1.xml").arg(part, 4, 10, QChar(u'0')));
                if (f.open(QIODevice::WriteOnly))
                    f.write(body);
            }
            continue;
        }
        QFile f(book + u'/' + name + QStringLiteral(".xml"));
        if (f.open(QIODevice::WriteOnly))
            f.write(body);
    }
    return book;
}

void BM_CheckBook1500(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString book = makeBook(dir);
    size_t findings = 0;
    for (auto _ : state) {
        const auto chapters = listBookChapters(book);
        findings = chapters ? checkChapters(*chapters).size() : 0;
        benchmark::DoNotOptimize(findings);
    }
    state.counters["findings"] = double(findings);
}
BENCHMARK(BM_CheckBook1500)->Unit(benchmark::kMillisecond);

void BM_CheckList1500(benchmark::State& state)
{
    QTemporaryDir dir;
    const auto chapters = listBookChapters(makeBook(dir));
    for (auto _ : state)
        benchmark::DoNotOptimize(checkChapters(*chapters));
}
BENCHMARK(BM_CheckList1500)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
