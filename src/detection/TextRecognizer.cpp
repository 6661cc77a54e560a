#include "TextRecognizer.h"

#include "OcrEngine.h"
#include "OcrLayout.h"

#include <QDir>
#include <QLocale>

#include <new>

namespace pardella {

const QStringList& chineseFirstLanguages()
{
    static const QStringList list{"zh-Hans", "zh-Hant", "en-US", "ja-JP", "ko-KR"};
    return list;
}

const QStringList& defaultRecognitionLanguages()
{
    static const QStringList list{"en-US", "fr-FR", "de-DE", "es-ES", "ja-JP", "ko-KR", "zh-Hans", "zh-Hant"};
    return list;
}

const QStringList& recognitionLanguagesFor(const QStringList& preferredLanguages)
{
    if (!preferredLanguages.isEmpty() && preferredLanguages.front().startsWith(QLatin1String("zh")))
        return chineseFirstLanguages();
    return defaultRecognitionLanguages();
}

QString tesseractLanguagesFor(const QStringList& recognitionLanguages, const QStringList& installed)
{
    static const std::pair<const char*, const char*> map[] = {
        {"zh-Hans", "chi_sim"}, {"zh-Hant", "chi_tra"}, {"en-US", "eng"}, {"ja-JP", "jpn"},
        {"ko-KR", "kor"},       {"fr-FR", "fra"},       {"de-DE", "deu"}, {"es-ES", "spa"},
    };
    QStringList chosen;
    for (const QString& tag : recognitionLanguages) {
        for (const auto& [from, to] : map) {
            const QString code = QLatin1String(to);
            if (tag == QLatin1String(from) && installed.contains(code) && !chosen.contains(code))
                chosen << code;
        }
    }
    return chosen.join(QLatin1Char('+'));
}

QStringList installedTesseractLanguages()
{
    QStringList out;
    for (const QString& f : QDir(ocr::tessdataDir()).entryList({QStringLiteral("*.traineddata")}, QDir::Files | QDir::Readable))
        out << f.chopped(int(sizeof(".traineddata") - 1));
    return out;
}

QStringList systemPreferredLanguages()
{
    return QLocale::system().uiLanguages();
}

std::vector<RecognizedLine> recognizeText(const QImage& image, const QStringList& preferredLanguages)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        throw DetectionError(QStringLiteral("无法识别文字：图片为空或无法读取。"));
    const QStringList& wanted = recognitionLanguagesFor(preferredLanguages);
    const QString languages = tesseractLanguagesFor(wanted, installedTesseractLanguages());
    if (languages.isEmpty()) {
        static const QStringList known{"chi_sim", "chi_tra", "eng", "jpn", "kor", "fra", "deu", "spa"};
        throw DetectionError(QStringLiteral("无法启动离线文字识别：缺少文字识别数据（%1）。")
                                 .arg(tesseractLanguagesFor(wanted, known).replace(QLatin1Char('+'), QStringLiteral("、"))));
    }
    try {
        const QImage rgb = ocr::flattenedOnWhite(image);
        const QImage gray = rgb.isNull() ? QImage() : ocr::luminance(rgb);
        if (gray.isNull())
            throw std::bad_alloc();
        std::vector<ocr::Line> lines = ocr::recognizeCrops(ocr::layoutCrops(rgb, gray), languages);
        std::vector<RecognizedLine> out;
        const QSizeF size(image.width(), image.height());
        for (const ocr::Line& line : lines)
            if (auto composed = ocr::composeLine(line, size))
                out.push_back(std::move(*composed));
        return out;
    } catch (const DetectionError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw DetectionError(QStringLiteral("文字识别失败：图片过大，内存不足。"));
    } catch (const std::exception&) {
        throw DetectionError(QStringLiteral("文字识别失败。"));
    }
}

} // namespace pardella
