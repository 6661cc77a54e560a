// Text recognition on the device: turns an upright image into recognised lines with
// per-character boxes. A neural text detector and recogniser read the image; Tesseract
// re-reads the few lines the recogniser cannot read well (characters outside its list,
// traditional Chinese).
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

// Tesseract data files the re-reading needs: "eng", "chi_sim", "chi_tra".
const QStringList& secondReadingData();

// The user's preferred languages (QLocale::system().uiLanguages()).
QStringList systemPreferredLanguages();

// Starts loading the recognition models on a background thread so that the first pass need
// not wait for them; returns at once. `modelFolder` empty means the installed models.
void prepareTextRecognition(const QString& modelFolder = {});

// Waits until text recognition can run: the models loaded and the re-reading data present.
// Throws DetectionError like recognizeText() when it cannot.
void requireTextRecognition(const QString& modelFolder = {});

// Recognises the text of an upright image (pages turned by 90, 180 or 270 degrees are read
// too). Lines are in reading order (rows of lines that overlap vertically, top to bottom,
// each left to right); their boxes are in recognition space (origin bottom left, y up,
// fractions of the image), one per character, following a tilted line. Line texts are in
// NFC. Blocking and callable from any thread; several calls may run at once and share the
// models. Throws DetectionError (with a Chinese description naming what is missing and how
// to install it) when a model, the runtime or the re-reading data cannot be loaded, or when
// the image cannot be read. An image without text gives an empty list.
std::vector<RecognizedLine> recognizeText(const QImage& image,
                                          const QStringList& preferredLanguages = systemPreferredLanguages(),
                                          const QString& modelFolder = {});

} // namespace pardella
