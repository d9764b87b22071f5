#pragma once

#include "page/TextConversion.h"

#include <QString>
#include <memory>
#include <mutex>

namespace lumora {

// Simplified and traditional characters as OpenCC converts them, with its
// standard configurations ("s2t.json", "t2s.json"). OpenCC's own library
// reads a configuration and its dictionaries; the conversion then runs
// here, on tables made from those dictionaries once, in UTF-16 and much
// faster than OpenCC's own converter, with the same result: the text is cut
// where the configuration's segmentation dictionary finds its longest
// phrases, and each piece is converted by the longest match of the first
// dictionary of the conversion that knows it.
//
// A configuration is read when its direction is first asked for; convert
// may run on several threads at once.
class OpenCcConverter final : public TextConverter {
public:
    // `configFolder`: where the configurations lie; by default OpenCC's own.
    explicit OpenCcConverter(QString configFolder = defaultConfigFolder());
    ~OpenCcConverter() override;
    OpenCcConverter(const OpenCcConverter&) = delete;
    OpenCcConverter& operator=(const OpenCcConverter&) = delete;

    static QString defaultConfigFolder();

    Status ready(ConversionDirection direction) const override;
    ConvertedText convert(QStringView text, ConversionDirection direction) const override;

    struct Tables;

private:
    const Tables* tablesFor(ConversionDirection direction) const;

    QString folder_;
    mutable std::mutex mutex_;
    mutable std::unique_ptr<Tables> tables_[2];
    mutable bool tried_[2] = {false, false};
    mutable QString failure_[2];
};

} // namespace lumora
