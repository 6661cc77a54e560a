// Recall of text recognition over generated fixtures: the share of planted private values whose
// characters appear in a recognised line with character boxes covering all of their ink.
//   ocr_recall [--per-kind N] [--kind KIND] [--preferred zh-CN,...] [--strict] [--dump DIR] [--cli]
//              [--misses] [--verbose]
// Values are compared with traditional characters folded to simplified ones, full-width forms
// to narrow ones and letters in lower case; --strict compares them exactly.
// --dump writes the fixtures as PNG; --cli also reads each with the tesseract command-line tool
// (default layout analysis) and counts the values found in its text, for comparison.
#include "detection/TextRecognizer.h"
#include "ocr_fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <map>
#include <memory>

using namespace pardella;

namespace {

// Traditional characters folded to simplified ones and letters to lower case, one scalar for
// one scalar, as the matching rules may see them.
bool gFold = true;
// Set by --misses and read in evaluate, which then prints the uncovered area and the boxes it
// tried for each match that leaves ink bare.
bool gShowMisses = false; // print where ink is left uncovered

// Keeps the scalar count of its input, which stripSpaces relies on to map a folded position back
// to a character of the recognised line.
QString fold(const QString& s)
{
    // Built once on the first call, since creating a transliterator is costly. When ICU cannot
    // supply it the pointer stays null and fold returns its input unchanged, so width and case are
    // then not folded either.
    static std::unique_ptr<icu::Transliterator> hantHans = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> t(
            icu::Transliterator::createInstance("Hant-Hans", UTRANS_FORWARD, status));
        return U_SUCCESS(status) ? std::move(t) : nullptr;
    }();
    if (!gFold || !hantHans)
        return s;
    QString out;
    for (uint c : s.toUcs4()) {
        // Full-width forms (the recogniser's ￥ for a printed ¥) compare as their narrow ones.
        if (c == 0xFFE5)
            c = 0xA5;
        else if (c >= 0xFF01 && c <= 0xFF5E)
            c -= 0xFEE0;
        // Taken after the width step, so the fallback below still returns the narrow form.
        const char32_t ch = c;
        icu::UnicodeString u = icu::UnicodeString(UChar32(ch));
        hantHans->transliterate(u);
        const QString f = QString(reinterpret_cast<const QChar*>(u.getBuffer()), u.length()).toLower();
        // A result that is not exactly one scalar is dropped for the unfolded character. For
        // example U+0130 lowers to an i plus a combining dot, two scalars, and would shift the
        // indexes of all that follows.
        out += f.toUcs4().size() == 1 ? f : QString::fromUcs4(&ch, 1);
    }
    return out;
}

// Folds and drops white space, so spacing the recogniser adds or loses does not matter. charIndex
// receives, for each kept scalar, its position in raw: "a b" gives "ab" with 0 and 2.
QString stripSpaces(const QString& raw, std::vector<int>* charIndex = nullptr)
{
    QString out;
    const QString s = fold(raw);
    const QList<uint> scalars = s.toUcs4();
    for (qsizetype i = 0; i < scalars.size(); ++i) {
        if (QChar::isSpace(scalars[i]))
            continue;
        const char32_t c = scalars[i];
        out += QString::fromUcs4(&c, 1);
        if (charIndex)
            charIndex->push_back(int(i));
    }
    return out;
}

// Ordered from best to worst, because evaluate uses std::min to keep the better of two outcomes.
enum class Outcome { covered, textOnly, missed };

// Tries each place in each line where the wanted text occurs and returns the best outcome.
// uncovered ends as the smallest count of bare ink pixels over those places: 0 exactly when the
// result is covered, and -1 when the text was not found.
Outcome evaluate(const ocrfix::Item& item, const std::vector<RecognizedLine>& lines, QSize size, int* uncovered)
{
    const QString wanted = stripSpaces(item.text);
    Outcome best = Outcome::missed;
    *uncovered = -1;
    for (const auto& line : lines) {
        std::vector<int> index;
        const QString text = stripSpaces(line.text.value_or(QString()), &index);
        // Indexes in `text` are scalar positions of the stripped string; lines are NFC text
        // from the fixtures' BMP characters, so scalars equal characters here.
        const QList<uint> t = text.toUcs4(), w = wanted.toUcs4();
        // The sizes are signed, so a line shorter than the wanted text simply gives no round.
        // Overlapping occurrences are tried too, as the start moves by one scalar.
        for (qsizetype at = 0; at + w.size() <= t.size(); ++at) {
            if (t.mid(at, w.size()) != w)
                continue;
            // Positions go back to the unstripped line because the boxes are indexed by it. With
            // "1380" read as "13 80" the index is 0, 1, 3, 4, so first is 0 and last is 4, and the
            // box of the space at 2 counts towards the cover as well.
            const int first = index[size_t(at)], last = index[size_t(at + w.size() - 1)];
            std::vector<QRectF> boxes;
            // A line with fewer boxes than characters is cut off here, and the ink of the
            // characters without a box then counts as uncovered.
            for (int i = first; i <= last && i < int(line.characterBoxes.size()); ++i) {
                const QRectF& r = line.characterBoxes[size_t(i)];
                // Character boxes are fractions of the image with y growing upwards, while ink is
                // in pixels with y growing downwards. A box with y 0.7 and height 0.1 on an image
                // 1000 px tall has bottom() at 0.8, so it starts at pixel row 200 and is 100 high.
                boxes.emplace_back(r.x() * size.width(), (1 - r.bottom()) * size.height(), r.width() * size.width(),
                                   r.height() * size.height());
            }
            int missing = 0;
            QRect missArea;
            for (const QPoint& p : item.ink) {
                // A pixel is tested by its centre, so a box edge that cuts through it covers it
                // once at least half is inside in that direction.
                const QPointF c(p.x() + 0.5, p.y() + 0.5);
                if (std::none_of(boxes.begin(), boxes.end(), [&](const QRectF& b) { return b.contains(c); })) {
                    ++missing;
                    missArea |= QRect(p, QSize(1, 1));
                }
            }
            if (missing && gShowMisses) {
                QRect inkArea;
                for (const QPoint& p : item.ink)
                    inkArea |= QRect(p, QSize(1, 1));
                std::printf("    miss %d px in (%d,%d %dx%d) of ink (%d,%d %dx%d)\n", missing, missArea.x(), missArea.y(),
                            missArea.width(), missArea.height(), inkArea.x(), inkArea.y(), inkArea.width(),
                            inkArea.height());
                for (const QRectF& b : boxes)
                    std::printf("      box %.1f,%.1f-%.1f,%.1f\n", b.left(), b.top(), b.right(), b.bottom());
            }
            if (*uncovered < 0 || missing < *uncovered)
                *uncovered = missing;
            // Once covered is reached a later, worse match cannot lower it, as min keeps the
            // smaller value.
            best = missing == 0 ? Outcome::covered : std::min(best, Outcome::textOnly);
        }
    }
    return best;
}

// The command-line tool's text, lines composed without spaces between wide characters.
QStringList cliLines(const QString& file, const QString& languages, double* seconds)
{
    QProcess proc;
    QElapsedTimer timer;
    // Started before the process, so the time includes launching the tool and loading its language
    // data, which the in-process figure leaves out.
    timer.start();
    proc.start("tesseract", {file, "-", "-l", languages, "tsv"});
    // Waits up to ten minutes. If the tool cannot be started there is no output, the list comes
    // back empty and the values count as not found by it.
    proc.waitForFinished(600000);
    *seconds = timer.elapsed() / 1000.0;
    std::map<QString, QString> lines;
    QStringList order;
    const QStringList rows = QString::fromUtf8(proc.readAllStandardOutput()).split('\n');
    for (const QString& row : rows) {
        const QStringList f = row.split('\t');
        // Level 5 rows are the words and the text is the twelfth column. The header row falls out
        // here too, since its first field is not "5".
        if (f.size() < 12 || f[0] != "5")
            continue;
        // Page, block, paragraph and line number together identify a line; the line number alone
        // starts again in each paragraph.
        const QString key = f[1] + ':' + f[2] + ':' + f[3] + ':' + f[4];
        const QString word = f[11].trimmed();
        if (word.isEmpty())
            continue;
        // The map sorts its keys as text, which puts block 10 before block 2, so the order of
        // first appearance is kept apart.
        if (!lines.count(key))
            order << key;
        QString& l = lines[key];
        // From U+2E80 on lie the CJK radicals, kana, ideographs and full-width forms. A space is
        // left out when both neighbours are in that range, and kept between a wide character and a
        // Latin word.
        if (!l.isEmpty() && !(l.back().unicode() >= 0x2E80 && word.front().unicode() >= 0x2E80))
            l += ' ';
        l += word;
    }
    QStringList out;
    for (const QString& k : order)
        out << lines[k];
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before the QGuiApplication is built, as the platform plugin is chosen there. A
    // value already set by the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int perKind = 3;
    QString dump, onlyKind;
    bool cli = false, verbose = false;
    const QStringList args = app.arguments();
    // An option that needs a value is ignored when it comes last, and so are unknown arguments.
    // --preferred is picked up by a separate loop below.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--per-kind" && i + 1 < args.size())
            perKind = args[++i].toInt();
        else if (args[i] == "--dump" && i + 1 < args.size())
            dump = args[++i];
        else if (args[i] == "--cli")
            cli = true;
        else if (args[i] == "--kind" && i + 1 < args.size())
            onlyKind = args[++i];
        else if (args[i] == "--misses")
            gShowMisses = true;
        else if (args[i] == "--strict")
            gFold = false;
        else if (args[i] == "--verbose")
            verbose = true;
    }
    QTemporaryDir tmp;
    // The command-line tool reads files, so without --dump the images go to the temporary
    // directory, which is deleted when main returns.
    if (cli && dump.isEmpty())
        dump = tmp.path();
    if (!dump.isEmpty())
        QDir().mkpath(dump);

    QStringList preferred{"zh-CN"};
    for (int i = 1; i + 1 < args.size(); ++i)
        if (args[i] == "--preferred")
            preferred = args[i + 1].split(',');
    // Derived from the same preferred list as the in-process runs, so both readings are asked for
    // comparable languages.
    const QString languages = tesseractLanguagesFor(recognitionLanguagesFor(preferred), installedTesseractLanguages());
    recognizeText(ocrfix::lightChat(1).image, preferred); // load the models and engines

    // Items neither covered nor textOnly were not read. Images and seconds are filled in for
    // fixture kinds alone, because one image can hold items of several kinds.
    struct Tally {
        int items = 0, covered = 0, textOnly = 0, cliFound = 0;
        double seconds = 0, cliSeconds = 0;
        int images = 0;
    };
    std::map<QString, Tally> byKind, byItemKind;
    Tally total;
    for (const ocrfix::Fixture& fx : ocrfix::allFixtures(perKind)) {
        if (!onlyKind.isEmpty() && fx.kind != onlyKind)
            continue;
        QElapsedTimer timer;
        timer.start();
        // Just this call is timed; saving the PNG and scoring stay outside.
        const auto lines = recognizeText(fx.image, preferred);
        const double secs = timer.elapsed() / 1000.0;
        QStringList cliText;
        double cliSecs = 0;
        if (!dump.isEmpty()) {
            const QString file = dump + '/' + fx.name + ".png";
            fx.image.save(file);
            if (cli)
                cliText = cliLines(file, languages, &cliSecs);
        }
        Tally& k = byKind[fx.kind];
        k.images++;
        k.seconds += secs;
        k.cliSeconds += cliSecs;
        for (const auto& item : fx.items) {
            int uncovered = 0;
            const Outcome o = evaluate(item, lines, fx.image.size(), &uncovered);
            bool cliFound = false;
            // A text match with no check of boxes, so this figure compares with recall and
            // text-only added together, not with recall alone.
            for (const QString& l : cliText)
                cliFound = cliFound || stripSpaces(l).contains(stripSpaces(item.text));
            // Each item is counted under its fixture's kind, its own kind and the overall total.
            for (Tally* t : {&k, &byItemKind[item.kind], &total}) {
                t->items++;
                t->covered += o == Outcome::covered;
                t->textOnly += o == Outcome::textOnly;
                t->cliFound += cliFound;
            }
            if (o != Outcome::covered)
                std::printf("  %-14s %-8s %-28s %s\n", qPrintable(fx.name), qPrintable(item.kind),
                            qPrintable(item.text),
                            o == Outcome::missed ? "not read"
                                                 : qPrintable(QStringLiteral("read, %1 ink px uncovered").arg(uncovered)));
        }
        if (verbose && !dump.isEmpty()) {
            QImage shown = fx.image.convertToFormat(QImage::Format_RGB32);
            QPainter p(&shown);
            for (const auto& item : fx.items)
                for (const QPoint& pt : item.ink) {
                    // Any box of any line counts here, not just those of the matching text as in
                    // evaluate. An item can therefore be drawn fully magenta and still be reported
                    // as not read; green marks ink outside all boxes.
                    bool in = false;
                    for (const auto& l : lines)
                        for (const QRectF& r : l.characterBoxes)
                            in = in || QRectF(r.x() * shown.width(), (1 - r.bottom()) * shown.height(),
                                              r.width() * shown.width(), r.height() * shown.height())
                                           .contains(QPointF(pt) + QPointF(0.5, 0.5));
                    shown.setPixel(pt, in ? qRgb(255, 0, 255) : qRgb(0, 220, 0));
                }
            for (const auto& l : lines)
                for (size_t i = 0; i < l.characterBoxes.size(); ++i) {
                    const QRectF& r = l.characterBoxes[i];
                    // Alternating colours keep the boxes of neighbouring characters apart where
                    // they touch or overlap.
                    p.setPen(QPen(i % 2 ? Qt::red : Qt::blue, 1));
                    p.drawRect(QRectF(r.x() * shown.width(), (1 - r.bottom()) * shown.height(), r.width() * shown.width(),
                                      r.height() * shown.height()));
                }
            // Painting has to end before the image is copied and saved below.
            p.end();
            int n = 0;
            for (const auto& item : fx.items) {
                QRect area;
                for (const QPoint& pt : item.ink)
                    area |= QRect(pt, QSize(1, 1));
                // The margin shows the surroundings of the item; where it reaches past the image
                // edge, copy fills with black.
                shown.copy(area.adjusted(-80, -40, 80, 40)).save(dump + '/' + fx.name + "-item" + QString::number(n++) + ".png");
            }
        }
        if (verbose) {
            std::printf("%s: %.3f s, %zu lines\n", qPrintable(fx.name), secs, lines.size());
            for (const auto& l : lines)
                std::printf("    | %s\n", qPrintable(l.text.value_or(QString())));
        }
    }
    auto pct = [](int a, int b) { return b ? 100.0 * a / b : 0.0; };
    std::printf("\n%-12s %6s %6s %9s %9s %10s %10s\n", "kind", "items", "recall", "text-only", "cli-text", "s/image",
                "cli s/img");
    // An entry is created together with its first image, so the divisor is at least 1.
    for (const auto& [kind, t] : byKind)
        std::printf("%-12s %6d %5.1f%% %8.1f%% %8.1f%% %10.3f %10.3f\n", qPrintable(kind), t.items,
                    pct(t.covered, t.items), pct(t.textOnly, t.items), pct(t.cliFound, t.items), t.seconds / t.images,
                    t.cliSeconds / t.images);
    for (const auto& [kind, t] : byItemKind)
        std::printf("%-12s %6d %5.1f%% %8.1f%% %8.1f%%\n", qPrintable(kind), t.items, pct(t.covered, t.items),
                    pct(t.textOnly, t.items), pct(t.cliFound, t.items));
    std::printf("%-12s %6d %5.1f%% %8.1f%% %8.1f%%\n", "overall", total.items, pct(total.covered, total.items),
                pct(total.textOnly, total.items), pct(total.cliFound, total.items));
    return 0;
}
