// lumora-page cat FILE
//
// Prints the characters of a page file in order, without the end-of-line
// marks, as UTF-8. A file that is no page gets the program's own message on
// standard error and a non-zero exit status.
#include "library/PageText.h"

#include <QString>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3 || QString::fromLocal8Bit(argv[1]) != QLatin1String("cat")) {
        std::fprintf(stderr, "usage: lumora-page cat FILE\n");
        return 2;
    }
    const lumora::Result<QString> text = lumora::readPageText(QString::fromLocal8Bit(argv[2]));
    if (!text) {
        std::fprintf(stderr, "%s\n", text.why().toLocal8Bit().constData());
        return 1;
    }
    const QByteArray bytes = text->toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
