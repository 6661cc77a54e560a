/*
 * Checks text recognition from the choice of languages up to whole pages. The page tests paint
 * text with Qt and keep, for each value that must be found, a second image holding just that
 * value's glyphs. recognizeText reads the page, and uncoveredInk compares the returned character
 * boxes with that ink pixel by pixel, usually through expectRecognisedAndCovered. Other tests
 * cover failure messages, concurrent calls and what the runtime leaves on disk. The page tests
 * depend on the models, the runtime, the tesseract data and the named fonts being installed.
 */
#include "detection/NeuralTextModels.h"
#include "detection/TextRecognizer.h"

#include "Fixtures.h"

#include <QDirIterator>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <future>

using namespace pardella;
using pardella::testing::ScopedEnv;

namespace {

TEST(RecognitionLanguages, FirstPreferredLanguageChoosesTheList)
{
    struct Case {
        QStringList preferred;
        bool chineseFirst;
    };
    // Just the first entry counts: zh-CN before en-US gives the Chinese-first list, en-US before
    // zh-CN the default one. An empty preference list also falls back to the default.
    const Case cases[] = {
        {{"zh"}, true},          {{"zh-CN"}, true},          {{"zh-Hans-CN"}, true}, {{"zh-TW"}, true},
        {{"zh-Hant-HK"}, true},  {{"zh-CN", "en-US"}, true}, {{"en-GB"}, false},     {{"ja-JP"}, false},
        {{}, false},             {{"en-US", "zh-CN"}, false},
    };
    // The addresses are compared, not the contents, so recognitionLanguagesFor has to return a
    // reference to one of the two shared lists; a separate list with equal entries would fail.
    for (const Case& c : cases)
        EXPECT_EQ(&recognitionLanguagesFor(c.preferred),
                  c.chineseFirst ? &chineseFirstLanguages() : &defaultRecognitionLanguages())
            << c.preferred.join(',').toStdString();
    // The order is part of the contract, because tesseractLanguagesFor joins its result in list
    // order.
    EXPECT_EQ(chineseFirstLanguages(), QStringList({"zh-Hans", "zh-Hant", "en-US", "ja-JP", "ko-KR"}));
    EXPECT_EQ(defaultRecognitionLanguages(),
              QStringList({"en-US", "fr-FR", "de-DE", "es-ES", "ja-JP", "ko-KR", "zh-Hans", "zh-Hant"}));
}

TEST(RecognitionLanguages, MapsToInstalledDataInListOrder)
{
    // languages is a reference, so a Case may be built only from lists that outlive it, such as
    // the shared ones used here.
    struct Case {
        const QStringList& languages;
        QStringList installed;
        QString expected;
    };
    // The order comes from the language list and not from the installed one. In the first case eng
    // is installed first, yet zh-Hans and zh-Hant lead, giving chi_sim+chi_tra+eng; ja-JP and
    // ko-KR drop out because their data is absent. Installed entries that no language maps to,
    // such as osd, are ignored, and no match at all gives an empty string.
    const Case cases[] = {
        {chineseFirstLanguages(), {"eng", "chi_tra", "chi_sim", "osd"}, "chi_sim+chi_tra+eng"},
        {defaultRecognitionLanguages(), {"eng", "chi_tra", "chi_sim", "osd"}, "eng+chi_sim+chi_tra"},
        {defaultRecognitionLanguages(), {"deu", "eng", "jpn", "kor", "fra", "spa", "chi_sim", "chi_tra"},
         "eng+fra+deu+spa+jpn+kor+chi_sim+chi_tra"},
        {chineseFirstLanguages(), {"eng"}, "eng"},
        {chineseFirstLanguages(), {"osd", "fra"}, ""},
        {chineseFirstLanguages(), {}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tesseractLanguagesFor(c.languages, c.installed), c.expected) << c.expected.toStdString();
}

// A page drawn with Qt; every planted value keeps the mask of its own ink.
struct PlantedValue {
    QString text;
    QImage ink; // same size as the page, only this value's glyphs
};

struct Page {
    QImage image;
    std::vector<PlantedValue> values;
};

Page renderPage(QSize size, QColor background, QColor ink, double fontPx,
                const std::vector<std::pair<QString, QString>>& lines)
{
    Page page;
    page.image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    page.image.fill(background);
    QFont font;
    font.setFamilies({"Noto Sans CJK SC"});
    font.setPixelSize(int(fontPx));
    const QFontMetricsF fm(font);
    QPainter p(&page.image);
    p.setFont(font);
    p.setPen(ink);
    double y = fontPx * 2;
    for (const auto& [label, value] : lines) {
        const QPointF origin(fontPx * 2, y);
        p.drawText(origin, label + value);
        PlantedValue v{value, QImage(size, QImage::Format_ARGB32_Premultiplied)};
        v.ink.fill(Qt::transparent);
        QPainter m(&v.ink);
        m.setFont(font);
        m.setPen(Qt::black);
        // The mask draws the value alone, shifted by the label's advance. Font, origin and text
        // must match the call on the page exactly, or the ink would no longer lie over the painted
        // glyphs.
        m.drawText(origin + QPointF(fm.horizontalAdvance(label), 0), value);
        // The painter refers to v.ink as its device, so it has to finish before v is moved into
        // the list.
        m.end();
        page.values.push_back(std::move(v));
        y += fontPx * 2.2;
    }
    return page;
}

// Ink pixels of the value that no character box of its recognised occurrence covers; -1 when
// the value was not recognised at all.
int uncoveredInk(const std::vector<RecognizedLine>& lines, const PlantedValue& value)
{
    const int w = value.ink.width(), h = value.ink.height();
    // Stays at -1 until an occurrence is found, which keeps "not recognised" apart from 0, "fully
    // covered".
    int best = -1;
    for (const auto& line : lines) {
        const QString text = line.text.value_or(QString());
        // Matching works on code points rather than UTF-16 units because the character boxes are
        // indexed by code point. A character outside the basic plane would otherwise shift every
        // later index.
        const QList<uint> scalars = text.toUcs4();
        const QList<uint> wanted = value.text.toUcs4();
        for (qsizetype at = 0; at + wanted.size() <= scalars.size(); ++at) {
            if (scalars.mid(at, wanted.size()) != wanted)
                continue;
            std::vector<QRectF> boxes;
            for (qsizetype i = at; i < at + wanted.size(); ++i) {
                const QRectF& r = line.characterBoxes[size_t(i)];
                // The boxes are fractions of the page with the origin at the bottom left, while
                // pixels count down from the top. On a 500 px high page a box with y 0.7 and
                // height 0.1 has bottom() 0.8, so it starts at pixel row 100 and is 50 rows high.
                boxes.emplace_back(r.x() * w, (1 - r.bottom()) * h, r.width() * w, r.height() * h);
            }
            int missing = 0;
            for (int y = 0; y < h; ++y) {
                const auto* row = reinterpret_cast<const QRgb*>(value.ink.constScanLine(y));
                for (int x = 0; x < w; ++x) {
                    // Any non-zero alpha counts as ink, so the faint antialiased edges of a glyph
                    // must be covered too.
                    if (qAlpha(row[x]) == 0)
                        continue;
                    // A pixel is judged by its centre, so a box edge that cuts through a pixel
                    // covers it only when it reaches past the middle.
                    const QPointF c(x + 0.5, y + 0.5);
                    if (std::none_of(boxes.begin(), boxes.end(), [&](const QRectF& b) { return b.contains(c); }))
                        ++missing;
                }
            }
            // A value may be read more than once on a page. The best occurrence decides: with 40
            // and 0 uncovered pixels the result is 0.
            if (best < 0 || missing < best)
                best = missing;
        }
    }
    return best;
}

// Pairs of label and value. Tests pick entries by index and the turned-page test expects the name
// line first, so new entries belong at the end.
const std::vector<std::pair<QString, QString>> kPrivateLines = {
    {"姓名：", "张三"},
    {"手机号 ", "13800138000"},
    {"Email: ", "alice@example.com"},
    {"公民身份号码 ", "11010519491231002X"},
    {"住址：", "北京市朝阳区建国路88号"},
    {"Phone: ", "+86 139 1234 5678"},
};

// Both failures go through the one comparison with 0: -1 is reported as not recognised, a positive
// count as uncovered ink. The lines are then checked as a whole, including text that was not
// planted.
void expectRecognisedAndCovered(const Page& page, const std::vector<RecognizedLine>& lines)
{
    for (const auto& v : page.values) {
        const int missing = uncoveredInk(lines, v);
        EXPECT_EQ(missing, 0) << v.text.toStdString() << (missing < 0 ? " not recognised" : " ink uncovered");
    }
    for (const auto& line : lines) {
        const QList<uint> s = line.text.value_or(QString()).toUcs4();
        // Rejects a space between two characters from U+2E80 upwards, where the CJK blocks begin.
        // "张 三" fails, while "手机号 138" passes because the digit lies below that bound. The first
        // and last characters are skipped since they lack a neighbour on one side.
        for (qsizetype i = 1; i + 1 < s.size(); ++i)
            EXPECT_FALSE(s[i] == ' ' && s[i - 1] >= 0x2E80 && s[i + 1] >= 0x2E80)
                << line.text->toStdString();
        // One box per code point is what lets uncoveredInk use a text position as a box index. A
        // line without text must therefore have no boxes.
        EXPECT_EQ(line.characterBoxes.size(), size_t(s.size()));
    }
}

TEST(TextRecognition, ReadsPrivateValuesWithBoxesCoveringTheirInk)
{
    const Page page = renderPage({1400, 900}, Qt::white, Qt::black, 34, kPrivateLines);
    expectRecognisedAndCovered(page, recognizeText(page.image, {"zh-CN"}));
}

TEST(TextRecognition, ReadsTextOnTransparentAndDarkBackgrounds)
{
    // Black glyphs on a transparent page would be black on black without flattening on white.
    const Page transparent = renderPage({1000, 500}, Qt::transparent, Qt::black, 30,
                                        {kPrivateLines[1], kPrivateLines[3]});
    expectRecognisedAndCovered(transparent, recognizeText(transparent.image, {"zh-CN"}));
    // The name on this page is Chinese although the preferred language is English, so the
    // preference must not keep other scripts from being read.
    const Page dark = renderPage({1000, 500}, QColor(24, 24, 28), QColor(235, 235, 235), 30,
                                 {kPrivateLines[0], kPrivateLines[2]});
    expectRecognisedAndCovered(dark, recognizeText(dark.image, {"en-US"}));
}

TEST(TextRecognition, ReadsChatBubblesOfBothPolaritiesInImageCoordinates)
{
    // A light-green bubble and a dark bubble on a grey page, and a line on the page itself.
    const QSize size(1000, 760);
    Page page{QImage(size, QImage::Format_ARGB32_Premultiplied), {}};
    page.image.fill(QColor("#EDEDED"));
    QFont font;
    font.setFamilies({"Noto Sans CJK SC"});
    font.setPixelSize(36);
    const QFontMetricsF fm(font);
    struct Bubble {
        QColor fill, ink;
        QString label, value;
        double x, y;
    };
    // The third entry has the page's own grey as its fill, which makes its bubble invisible and
    // leaves plain text on the page. The bubbles sit at different offsets, so boxes given relative
    // to a bubble instead of the page would miss the ink.
    const Bubble bubbles[] = {
        {QColor("#95EC69"), QColor("#191919"), "手机号 ", "13800138000", 330, 80},
        {QColor("#2C2C2C"), QColor("#D8D8D8"), "Email: ", "alice@example.com", 60, 300},
        {QColor("#EDEDED"), QColor("#333333"), "姓名：", "张三", 60, 560},
    };
    QPainter p(&page.image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(font);
    for (const Bubble& b : bubbles) {
        // The extra 80 and 60 leave a margin of 40 px at the sides and 30 px above and below; the
        // text origin below uses the same 40 and 30.
        const double w = fm.horizontalAdvance(b.label + b.value) + 80, h = fm.height() + 60;
        p.setPen(Qt::NoPen);
        p.setBrush(b.fill);
        p.drawRoundedRect(QRectF(b.x, b.y, w, h), 14, 14);
        const QPointF origin(b.x + 40, b.y + 30 + fm.ascent());
        p.setPen(b.ink);
        p.drawText(origin, b.label + b.value);
        PlantedValue v{b.value, QImage(size, QImage::Format_ARGB32_Premultiplied)};
        v.ink.fill(Qt::transparent);
        QPainter m(&v.ink);
        m.setFont(font);
        m.setPen(Qt::black);
        m.drawText(origin + QPointF(fm.horizontalAdvance(b.label), 0), b.value);
        m.end();
        page.values.push_back(std::move(v));
    }
    p.end();
    expectRecognisedAndCovered(page, recognizeText(page.image, {"zh-CN"}));
}

// A page and the ink of its values turned by a multiple of 90 degrees.
Page turnedPage(const Page& page, int degrees)
{
    // Page and masks go through the same transform, so they stay aligned. Quarter turns also keep
    // every pixel whole: a 1400 × 900 page becomes 900 × 1400 without resampling, and uncoveredInk
    // takes its width and height from the turned mask.
    const QTransform turn = QTransform().rotate(degrees);
    Page out{page.image.transformed(turn), {}};
    for (const PlantedValue& v : page.values)
        out.values.push_back({v.text, v.ink.transformed(turn)});
    return out;
}

TEST(TextRecognition, ReadsPagesTurnedUpsideDownOrOnTheirSide)
{
    const Page page = renderPage({1400, 900}, Qt::white, Qt::black, 34, kPrivateLines);
    for (int degrees : {180, 90, 270}) {
        // Adds the angle to every failure message in this pass, since the shared checks do not
        // know it.
        SCOPED_TRACE(degrees);
        const Page turned = turnedPage(page, degrees);
        const auto lines = recognizeText(turned.image, {"zh-CN"});
        expectRecognisedAndCovered(turned, lines);
        // Read in the page's own order: the name line first.
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(lines.front().text.value_or(QString()).contains(QStringLiteral("张三")))
            << lines.front().text.value_or(QString()).toStdString();
    }
}

TEST(TextRecognition, EnglishLineKeepsItsPoundSignAndAnEmailWithoutInnerSpaces)
{
    // This page is painted here instead of by renderPage because it needs a Latin font and text
    // that continues after each value.
    const std::vector<std::pair<QString, QString>> lines = {
        {QStringLiteral("Total due: "), QStringLiteral("£1,250.00")},
        {QStringLiteral("Questions? Write to "), QStringLiteral("emma.becker@outlook.de")},
        {QStringLiteral("Shipping: "), QStringLiteral("€89.90")},
    };
    Page page{QImage(1400, 500, QImage::Format_ARGB32_Premultiplied), {}};
    page.image.fill(Qt::white);
    QFont font;
    font.setFamilies({"DejaVu Sans"});
    font.setPixelSize(30);
    const QFontMetricsF fm(font);
    QPainter p(&page.image);
    p.setFont(font);
    p.setPen(Qt::black);
    double y = 80;
    for (const auto& [label, value] : lines) {
        // The trailing words put each value in the middle of a sentence, so the spaces on both
        // sides of it have to survive recognition.
        p.drawText(QPointF(60, y), label + value + QStringLiteral(" or call us."));
        PlantedValue v{value, QImage(page.image.size(), QImage::Format_ARGB32_Premultiplied)};
        v.ink.fill(Qt::transparent);
        QPainter m(&v.ink);
        m.setFont(font);
        m.setPen(Qt::black);
        m.drawText(QPointF(60 + fm.horizontalAdvance(label), y), value);
        m.end();
        page.values.push_back(std::move(v));
        y += 120;
    }
    p.end();
    const auto read = recognizeText(page.image, {"en-US"});
    expectRecognisedAndCovered(page, read);
    QStringList texts;
    for (const auto& l : read)
        texts << l.text.value_or(QString());
    // Checks the spacing that the ink test cannot see: one space on each side of the address and
    // none inside it. Lines are joined with a newline, so the phrase must come from a single
    // recognised line.
    EXPECT_TRUE(texts.join('\n').contains(QStringLiteral("Write to emma.becker@outlook.de or"))) << texts.join('\n').toStdString();
}

TEST(TextRecognition, SmallCurrencySignsAndThousandsInChineseLinesAreRead)
{
    // Screenshot text at 1x: the recogniser has no euro or pound sign, reads the dollar of
    // HK$ as S, and sets a comma between digits as the Chinese full-width one.
    const std::vector<std::pair<QString, QString>> lines = {
        {QStringLiteral("机票差价"), QStringLiteral("€760.92")},
        {QStringLiteral("伦敦住宿押金"), QStringLiteral("£2,858.02")},
        {QStringLiteral("港币报销HK"), QStringLiteral("$673.50")},
        {QStringLiteral("合同金额RMB "), QStringLiteral("817,493.14")},
        {QString(), QStringLiteral("€847.11")}, // a line of its own, in a column of amounts
    };
    // At 9 px a sign may touch the characters on both sides; alone before its number it is
    // still read.
    for (double px : {9.0, 12.0, 13.0, 14.0}) {
      for (int width : {520, 760}) {
        // The height follows the font size. At 12 px the fifth baseline is at 24 + 4 × 26.4 =
        // 129.6 on a page 168 px high. Below 12 px just the last entry is drawn, the amount that
        // stands alone.
        const Page page = renderPage({width, int(px * 14)}, Qt::white, QColor(30, 30, 30), px,
                                     px < 12 ? std::vector{lines.back()} : lines);
        const auto read = recognizeText(page.image, {"zh-CN"});
        QStringList texts;
        for (const auto& l : read)
            texts << l.text.value_or(QString());
        // Values are compared code point by code point, so an amount read with a full-width comma,
        // or with S in place of the dollar sign, counts as not recognised. uncoveredInk is called
        // directly so that a failure can show everything that was read.
        for (const auto& v : page.values)
            EXPECT_EQ(uncoveredInk(read, v), 0) << px << " px: " << v.text.toStdString() << " in\n"
                                                << texts.join('\n').toStdString();
      }
    }
}

TEST(TextRecognition, ThinImagesAreReadInPieces)
{
    // One side of 32768 pixels or more, the other thin: read like any long screenshot.
    for (QSize size : {QSize(32768, 100), QSize(1, 65500), QSize(65500, 1)}) {
        QImage blank(size, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::white);
        // The two checks are nested so that an exception is reported with the size that caused it,
        // and the loop goes on to the next size.
        EXPECT_NO_THROW(EXPECT_TRUE(recognizeText(blank, {"zh-CN"}).empty())) << size.width() << "x" << size.height();
    }
    Page strip{QImage(32768, 100, QImage::Format_ARGB32_Premultiplied), {}};
    strip.image.fill(Qt::white);
    QFont font;
    font.setFamilies({"Noto Sans CJK SC"});
    font.setPixelSize(40);
    QPainter p(&strip.image);
    p.setFont(font);
    p.setPen(Qt::black);
    // A line far longer than the recogniser reads at once, the value in its middle.
    const QString before = QStringLiteral("请于明天上午十点前送达前台，").repeated(4) + QStringLiteral("手机 ");
    // The text before the number has 56 full-width characters of about 40 px, then the label, so
    // the number starts roughly 2,300 px into the line. Any place where the line is divided must
    // neither lose nor repeat its digits.
    p.drawText(QPointF(20000, 65), before + QStringLiteral("13800138000，") + QStringLiteral("谢谢配合。").repeated(6));
    p.end();
    PlantedValue v{QStringLiteral("13800138000"), QImage(strip.image.size(), QImage::Format_ARGB32_Premultiplied)};
    v.ink.fill(Qt::transparent);
    QPainter m(&v.ink);
    m.setFont(font);
    m.setPen(Qt::black);
    m.drawText(QPointF(20000 + QFontMetricsF(font).horizontalAdvance(before), 65), v.text);
    m.end();
    strip.values.push_back(std::move(v));
    expectRecognisedAndCovered(strip, recognizeText(strip.image, {"zh-CN"}));
}

TEST(TextRecognition, ConcurrentCallsGiveTheSameLines)
{
    const Page page = renderPage({900, 400}, Qt::white, Qt::black, 30, {kPrivateLines[1], kPrivateLines[2]});
    auto read = [&] { return recognizeText(page.image, {"zh-CN"}); };
    // The lambda holds page by reference. Futures from std::async with launch::async wait in their
    // destructor, and page is declared before runs, so the image outlives both threads even if a
    // get() throws.
    std::vector<std::future<std::vector<RecognizedLine>>> runs;
    for (int i = 0; i < 2; ++i)
        runs.push_back(std::async(std::launch::async, read));
    const auto first = runs[0].get();
    const auto second = runs[1].get();
    // Stops here on a different line count, because the loop indexes both results with the same i.
    ASSERT_EQ(first.size(), second.size());
    QString all;
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].text, second[i].text);
        EXPECT_EQ(first[i].boundingBox, second[i].boundingBox);
        EXPECT_EQ(first[i].characterBoxes, second[i].characterBoxes);
        all += first[i].text.value_or(QString());
    }
    // Two equal results could both be empty or wrong; finding the phone number shows that the page
    // was really read.
    EXPECT_TRUE(all.contains("13800138000")) << all.toStdString();
}

// Returns an empty message when f does not throw, which then fails the contains checks of the
// callers. Exceptions of other types pass through and fail the test.
QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const DetectionError& e) {
        return e.message();
    }
    return {};
}

TEST(TextRecognition, BlankImageGivesNoLinesAndMissingPartsFailNamingWhatToInstall)
{
    // Includes images one to three pixels across, where scaling or cutting could arrive at a side
    // of zero. Blank input is a normal result with no lines; the null image below is an error.
    for (QSize size : {QSize(400, 300), QSize(1, 1), QSize(3, 2000), QSize(2000, 2)}) {
        QImage blank(size, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::white);
        EXPECT_TRUE(recognizeText(blank, {"zh-CN"}).empty()) << size.width() << "x" << size.height();
    }
    EXPECT_THROW(recognizeText(QImage(), {"zh-CN"}), DetectionError);
    QImage blank(400, 300, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::white);
    // The steps below share this folder and depend on their order: it is empty for the missing
    // model, then filled with files that are not models.
    pardella::testing::TempDir empty;

    // The models: the file and the install script are named.
    const QString noModel = errorOf([&] { recognizeText(blank, {"zh-CN"}, empty.path()); });
    EXPECT_TRUE(noModel.contains("ch_PP-OCRv4_det_infer.onnx") && noModel.contains("scripts/install-deps"))
        << noModel.toStdString();
    // A model that is not one fails the same way, and nothing is read silently.
    for (const char* name : {neural::detectorFile, neural::classifierFile, neural::recognizerFile, neural::charactersFile})
        ASSERT_TRUE(pardella::testing::writeFile(empty.file(name), "not a model"));
    const QString broken = errorOf([&] { recognizeText(blank, {"zh-CN"}, empty.path()); });
    EXPECT_TRUE(broken.contains("无法加载") && broken.contains("scripts/install-deps")) << broken.toStdString();

    // The runtime: missing, or a file that is not a library.
    const QString noRuntime = errorOf([&] { neural::openRuntime(empty.file(neural::runtimeFile)); });
    EXPECT_TRUE(noRuntime.contains(neural::runtimeFile) && noRuntime.contains("scripts/install-deps"))
        << noRuntime.toStdString();
    // Uses the detector file written above, which exists but is not a library. The runtime file
    // was not written, so the check before this one meets a missing file.
    const QString notLibrary = errorOf([&] { neural::openRuntime(empty.file(neural::detectorFile)); });
    EXPECT_TRUE(notLibrary.contains("无法加载")) << notLibrary.toStdString();

    // The re-reading data: each missing file and its Debian package, nothing else.
    ScopedEnv data("TESSDATA_PREFIX", empty.path().toLocal8Bit());
    // No model folder is passed here, so the broken files above play no part and the message is
    // about the tesseract data.
    const QString noData = errorOf([&] { recognizeText(blank, {"zh-CN"}); });
    for (const char* part : {"chi_sim", "chi_tra", "eng", "tesseract-ocr-chi-sim", "tesseract-ocr-chi-tra", "tesseract-ocr-eng"})
        EXPECT_TRUE(noData.contains(part)) << part << ": " << noData.toStdString();
    // The Chinese-first list also names Japanese, yet its data is not demanded; French is not in
    // that list at all.
    EXPECT_FALSE(noData.contains("jpn") || noData.contains("fra")) << noData.toStdString();
}

// The runtime's own usage-statistics client never starts: no device identifier or event
// store appears in the user's folders, and nothing could be sent from it. The runtime is
// started in a fresh process whose home and cache folders are a temporary folder.
TEST(TextRecognition, TheRuntimeKeepsNothingInTheUsersFolders)
{
    // This style starts the test binary anew for the child instead of only forking, so a runtime
    // already loaded by earlier tests is not inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process runs this test again from the top: it takes the parent's folder.
    const char* const handedOver = "PARDELLA_TEST_RUNTIME_HOME";
    pardella::testing::TempDir made;
    const QString home = qEnvironmentVariableIsSet(handedOver) ? qEnvironmentVariable(handedOver) : made.path();
    // Set before the child starts so that it inherits the path. Without it the child would use its
    // own temporary folder, and the parent would search one that nothing had touched.
    ScopedEnv hand(handedOver, home.toLocal8Bit());
    // The variables are set before textModels() loads anything, and they change the child alone.
    // std::exit runs the exit handlers, so files written at shutdown are caught as well.
    EXPECT_EXIT(
        {
            qputenv("HOME", home.toLocal8Bit());
            qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toLocal8Bit());
            qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toLocal8Bit());
            qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
            neural::textModels();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    QStringList left;
    // Hidden entries must be listed because .cache, .local and .config all start with a dot.
    // Directories count too, so even an empty folder created by the runtime fails the test.
    QDirIterator it(home, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        left << it.next();
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
}

} // namespace
