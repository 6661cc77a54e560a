// What one recognition pass hands over, what a caller asks for, and the keyed candidates
// built from them. All plain values, safe to pass between threads.
#pragma once

#include "imaging/ValueTypes.h"

#include <QRectF>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>
#include <vector>

namespace pardella {

struct DetectionOptions {
    CategorySet enabledCategories;
    QStringList customKeywords;

    friend bool operator==(const DetectionOptions&, const DetectionOptions&) = default;
};

// One recognised text line. Boxes are in recognition space (origin bottom left, y up,
// fractions of the image). `text` is the best candidate's string, already composed and
// in NFC; a line may have none.
struct RecognizedLine {
    QRectF boundingBox;
    std::optional<QString> text;
    // One box per character (extended grapheme cluster) of `text`, recognition space.
    std::vector<QRectF> characterBoxes;
    // Character ranges [start, end) of the words of `text` and their boxes.
    struct Word {
        int start = 0;
        int end = 0;
        QRectF box;
    };
    std::vector<Word> words;

    // For tests of the placement fallbacks: how the range-box operation of this line
    // behaves. Real lines always use `fromBoxes`.
    enum class RangeBoxBehaviour { fromBoxes, fails, noBox, emptyBox };
    RangeBoxBehaviour rangeBoxBehaviour = RangeBoxBehaviour::fromBoxes;
};

struct DetectionSnapshot {
    std::vector<RecognizedLine> observations; // recognition order; index = line number in keys
    std::vector<RedactionRegion> nonText;     // barcodes first, then faces
};

struct DetectionCandidate {
    QString key;
    RedactionRegion region;
};

// A failure of detection with a Chinese description shown after the caller's prefix.
class DetectionError : public std::exception {
public:
    explicit DetectionError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const char* what() const noexcept override { return utf8_.constData(); }
    const QString& message() const { return message_; }

private:
    QString message_;
    QByteArray utf8_;
};

} // namespace pardella
