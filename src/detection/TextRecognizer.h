// Text recognition on the device: turns an upright image into recognised lines with
// per-character boxes, using a pool of Tesseract engines kept alive in the process.
#pragma once

#include "DetectionTypes.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <vector>

namespace pardella {

// Recognition languages, as language tags, in priority order.
const QStringList& chineseFirstLanguages();       // "zh-Hans", "zh-Hant", "en-US", "ja-JP", "ko-KR"
const QStringList& defaultRecognitionLanguages(); // "en-US", "fr-FR", "de-DE", "es-ES", "ja-JP", "ko-KR", "zh-Hans", "zh-Hant"

// The list for the user's preferred languages: Chinese first when the first preferred
// language starts with "zh", otherwise (also for an empty list) the default list.
const QStringList& recognitionLanguagesFor(const QStringList& preferredLanguages);

// Tesseract language string ("chi_sim+chi_tra+eng") for recognition languages, keeping their
// order and only the data files listed in `installed` (e.g. {"eng", "chi_sim"}). Empty when
// none of them is installed.
QString tesseractLanguagesFor(const QStringList& recognitionLanguages, const QStringList& installed);

// Tesseract data files present in the data folder (TESSDATA_PREFIX, else the system folder),
// without the ".traineddata" suffix.
QStringList installedTesseractLanguages();

// The user's preferred languages (QLocale::system().uiLanguages()).
QStringList systemPreferredLanguages();

// Recognises the text of an upright image. Lines are in a fixed order (text block by text
// block, then reading order); their boxes are in recognition space (origin bottom left,
// y up, fractions of the image). Line texts are composed and in NFC. Blocking and callable
// from any thread; several calls may run at once. Throws DetectionError (with a Chinese
// description) when the engine cannot start or the image cannot be read. An image without
// text gives an empty list.
std::vector<RecognizedLine> recognizeText(const QImage& image,
                                          const QStringList& preferredLanguages = systemPreferredLanguages());

} // namespace pardella
