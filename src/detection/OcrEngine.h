// Internal pieces of text recognition: crops handed to Tesseract, the raw words it returns
// (in image pixels), line composition, and the pool of engines kept alive in the process.
#pragma once

#include "DetectionTypes.h"

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

namespace pardella::ocr {

// One piece of the image prepared for the engine: an 8-bit gray image and how its pixels map
// back to the source image (source = origin + pixel / scale).
struct Crop {
    QImage gray; // Format_Grayscale8
    QPointF origin;
    double scale = 1.0;
    int pageSegMode = 11;
    int order = 0; // position of the crop in the result order
};

struct Symbol {
    QString text;
    QRectF box; // source image pixels
};

struct Word {
    QRectF box; // source image pixels
    int blanksBefore = 0;
    std::vector<Symbol> symbols;
};

struct Line {
    std::vector<Word> words;
};

// True when a scalar of the text is at or above U+2E80 (East Asian wide scripts).
bool isWideScalar(char32_t c);

// Builds the recognised line: words with no visible text are dropped, words joined by one
// space where the engine saw a gap, except between two wide characters. Per-character boxes
// split each word box at the midpoints between its symbols (words joined without a space
// share the gap between them); an inserted space gets the gap between its words. Word and
// character boxes span the full height of the line. Boxes are converted to recognition
// space for an image of `imageSize`. Nothing when the line has no text.
std::optional<RecognizedLine> composeLine(const Line& line, QSizeF imageSize);

// Runs crops on the engine pool for a Tesseract language string and returns their lines,
// crop by crop in `order`, reading order inside each crop. Throws DetectionError when an
// engine cannot start.
std::vector<Line> recognizeCrops(std::vector<Crop> crops, const QString& languages);

// The folder of the engine's data files: TESSDATA_PREFIX when set, else the system folder.
QString tessdataDir();

// Number of engines the pool keeps at most.
int maxEngines();

} // namespace pardella::ocr
