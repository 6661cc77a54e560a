// Re-reading single text lines with Tesseract: the few lines the neural recogniser cannot
// read well (characters outside its list such as £ and €, rare characters, traditional
// Chinese). Engines are kept alive in the process and lent to one line at a time.
#pragma once

#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <vector>

namespace pardella::tess {

// The folder of the engine's data files: TESSDATA_PREFIX when set, else the system folder.
QString dataDir();

// Number of engines the pool keeps at most.
int maxEngines();

// Starts one engine for each language string (unless one is waiting), so that the first
// re-read need not; throws DetectionError when one cannot start.
void prepare(const QStringList& languageSets);

// The data files among `codes` ("eng", "chi_tra", ...) that the data folder lacks.
QStringList missingLanguages(const QStringList& codes);

// The Debian package holding a data file: "chi_tra" -> "tesseract-ocr-chi-tra".
QString debianPackage(const QString& code);

// The error for missing data files: names each file and the package to install.
QString missingDataMessage(const QStringList& missing);

struct Symbol {
    QString text;
    QRectF box;             // pixels of the line image
    float confidence = 0;   // 0 to 100
};

// Reads one text line per 8-bit gray image (dark text on a light background, about 40 pixels
// high) with a language string ("eng", "chi_sim+chi_tra+eng"); the lines are shared out over
// the engine pool. Throws DetectionError when an engine cannot start.
std::vector<std::vector<Symbol>> readLines(const std::vector<QImage>& lines, const QString& languages);

} // namespace pardella::tess
