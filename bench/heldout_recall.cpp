// What the whole detection pass masks on the held-out images of heldout_fixtures.h, which
// nothing in the detection code was tuned on: per kind, the planted values that the rules are
// written to find, how many of them have every ink pixel inside a detected region, and the
// regions that cover no planted value.
//
//   heldout_recall [--set 1|2] [--per-kind N] [--kind KIND] [--dump DIR] [--verbose] [--lines] [--half]
//
// --set 2 measures the images of heldout2_fixtures.h (desktop screenshots at 1x, payment
// records, e-tickets, a passport page, a thermal receipt, resent screenshots, mixed scripts);
// --half shrinks every image to half its size first (screenshots at 1x, text of 6-8 px
// in the 1.25x ones); --lines lists every line read; --verbose lists every miss with the lines read over the value and the ink left outside the
// regions; --dump writes each image, its masked render and an overlay of the regions to DIR.
#include "detection/SensitiveDetector.h"
#include "heldout2_fixtures.h"
#include "heldout_fixtures.h"
#include "imaging/Geometry.h"
#include "imaging/RedactionRenderer.h"

#include "BenchMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <map>

using namespace pardella;

namespace {

// Runs the detection pass on each fixture image and checks the planted values against its regions,
// pixel by pixel. Regions come back as fractions of the image and are scaled to pixels first,
// since the planted ink is stored as pixel positions. The results go into three tallies: one per
// image kind, one per item kind and one overall, all printed after the last image. The first image
// that passes the kind filter is also run once untimed.
struct Tally {
    // items and covered count the values marked findable and give the recall. others and
    // othersCovered hold the rest, so a value the rules are not written for cannot lower it.
    int items = 0, covered = 0, unplanted = 0, others = 0, othersCovered = 0, images = 0;
    // Summed and divided by images at the end; both are filled only in the tallies per image kind.
    double seconds = 0;
};

RecognitionSettings settings()
{
    RecognitionSettings s;
    s.preferredLanguages = QStringList{QStringLiteral("zh-CN")};
    return s;
}

// Scales without flipping, so the rectangle must already have its origin at the top left. Boxes of
// read lines have to go through recognitionToNormalized first.
QRectF toPixels(const QRectF& normalized, double W, double H)
{
    return {normalized.x() * W, normalized.y() * H, normalized.width() * W, normalized.height() * H};
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before QGuiApplication, which picks its platform plugin when it is constructed.
    pardella::bench::useOffscreenPlatformUnlessSet();
    QGuiApplication app(argc, argv);
    int perKind = 3;
    QString onlyKind, dump;
    bool verbose = false, lines = false, half = false;
    int set = 1;
    // An option that needs a value is skipped when it is the last argument. atoi turns text that
    // is no number into 0, so --per-kind x measures 1 per kind, and a --set other than 2 means set
    // 1.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--per-kind") == 0 && i + 1 < argc)
            perKind = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--set") == 0 && i + 1 < argc)
            set = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--kind") == 0 && i + 1 < argc)
            onlyKind = QString::fromUtf8(argv[++i]);
        else if (std::strcmp(argv[i], "--dump") == 0 && i + 1 < argc)
            dump = QString::fromUtf8(argv[++i]);
        else if (std::strcmp(argv[i], "--verbose") == 0)
            verbose = true;
        else if (std::strcmp(argv[i], "--lines") == 0)
            lines = true;
        else if (std::strcmp(argv[i], "--half") == 0)
            half = true;
    }
    if (!dump.isEmpty())
        QDir().mkpath(dump);
    CategorySet categories = defaultEnabledCategories();
    // Inserted by hand so that amounts are looked for whatever the default set holds.
    categories.insert(SensitiveCategory::amount);
    const DetectionOptions options{categories, {}};
    std::map<QString, Tally> byKind, byItem;
    Tally all;
    bool warm = false;
    // fx is a copy, so it can be replaced by its half-size version.
    for (auto fx : set == 2 ? heldout2::allFixtures(perKind) : heldout::allFixtures(perKind)) {
        if (half)
            fx = ocrfix::halfSize(std::move(fx), fx.kind + QStringLiteral("-half"));
        if (!onlyKind.isEmpty() && fx.kind != onlyKind)
            continue;
        // Start-up of the engines would otherwise be counted in the time of the first image.
        if (!warm) {
            SensitiveDetector::detectRegions(fx.image, options, settings()); // start the engines
            warm = true;
        }
        QElapsedTimer timer;
        timer.start();
        // The snapshot and the candidates are made in two steps because the lines in the snapshot
        // are needed again for --lines and --verbose. The timer covers both.
        const DetectionSnapshot snapshot = SensitiveDetector::makeSnapshot(fx.image, settings());
        const auto candidates = SensitiveDetector::makeCandidates(options, snapshot);
        const double seconds = timer.elapsed() / 1000.0;
        const double W = fx.image.width(), H = fx.image.height();
        if (lines)
            for (const auto& line : snapshot.observations) {
                const QRectF r = toPixels(recognitionToNormalized(line.boundingBox), W, H);
                std::printf("  LINE %s [%4.0f,%4.0f %4.0fx%3.0f] \"%s\"\n", qPrintable(fx.name), r.x(), r.y(), r.width(),
                            r.height(), qPrintable(line.text.value_or(QStringLiteral("<none>"))));
            }
        // px[i] and regions[i] belong to the same candidate; the listings below rely on the shared
        // index.
        std::vector<QRectF> px;
        std::vector<RedactionRegion> regions;
        for (const auto& c : candidates) {
            regions.push_back(c.region);
            px.push_back(toPixels(c.region.normalizedRect, W, H));
        }
        std::vector<bool> touchesPlanted(px.size(), false);
        // The reference stays valid while other entries are added, as std::map does not move its
        // elements.
        Tally& k = byKind[fx.kind];
        k.seconds += seconds;
        ++k.images;
        for (const auto& item : fx.items) {
            int missing = 0;
            QRect inkBox, missBox;
            for (const QPoint& p : item.ink) {
                // Tests the centre of the pixel: ink at (10, 20) is looked up as (10.5, 20.5), so
                // a region that ends at x = 10.4 does not cover it.
                const QPointF c(p.x() + 0.5, p.y() + 0.5);
                bool in = false;
                // Goes on after the first hit, because every region over this pixel has to be
                // marked as touching a planted value.
                for (size_t i = 0; i < px.size(); ++i)
                    if (px[i].contains(c)) {
                        in = true;
                        touchesPlanted[i] = true;
                    }
                inkBox |= QRect(p, QSize(1, 1));
                if (!in) {
                    ++missing;
                    missBox |= QRect(p, QSize(1, 1));
                }
            }
            // A value without ink has nothing missing either, but must not count as covered.
            const bool ok = missing == 0 && !item.ink.empty();
            for (Tally* t : {&k, &byItem[item.kind], &all}) {
                if (item.findable) {
                    ++t->items;
                    t->covered += ok;
                } else {
                    ++t->others;
                    t->othersCovered += ok;
                }
            }
            if (!ok && item.findable && verbose) {
                std::printf("  MISS %s %s \"%s\": %d of %zu ink pixels left, at x %d-%d y %d-%d (value x %d-%d)\n",
                            qPrintable(fx.name), qPrintable(item.kind), qPrintable(item.text), missing,
                            item.ink.size(), missBox.left(), missBox.right(), missBox.top(), missBox.bottom(),
                            inkBox.left(), inkBox.right());
                for (const auto& line : snapshot.observations) {
                    const QRectF b = line.boundingBox;
                    // Line boxes measure y from the bottom edge. With y = 0.2, a height of 0.1 and
                    // H = 1000, the top is at (1 - 0.2 - 0.1) * 1000 = 700.
                    const QRectF r(b.x() * W, (1 - b.y() - b.height()) * H, b.width() * W, b.height() * H);
                    if (r.intersects(QRectF(inkBox)))
                        std::printf("       read [%4.0f,%4.0f %4.0fx%3.0f] \"%s\"\n", r.x(), r.y(), r.width(), r.height(),
                                    qPrintable(line.text.value_or(QStringLiteral("<none>"))));
                }
                // Compares boxes, not pixels, so a region can be listed here although it covers no
                // ink of the value.
                for (size_t i = 0; i < px.size(); ++i)
                    if (px[i].intersects(QRectF(inkBox)))
                        std::printf("       region [%4.0f,%4.0f %4.0fx%3.0f] %s \"%s\"\n", px[i].x(), px[i].y(),
                                    px[i].width(), px[i].height(), rawValue(regions[i].source.category).data(),
                                    qPrintable(regions[i].source.preview));
            }
        }
        // Values that are not findable set the flag as well, so a region over one of them is not
        // counted as unplanted.
        for (size_t i = 0; i < px.size(); ++i)
            if (!touchesPlanted[i]) {
                // The tallies per item kind are left alone, as such a region belongs to no item.
                ++k.unplanted;
                ++all.unplanted;
                if (verbose)
                    std::printf("  UNPLANTED %s %s: \"%s\"\n", qPrintable(fx.name),
                                rawValue(regions[i].source.category).data(), qPrintable(regions[i].source.preview));
            }
        if (!dump.isEmpty()) {
            const QString base = dump + QLatin1Char('/') + fx.name;
            fx.image.save(base + QStringLiteral(".png"));
            renderRedactedImage(fx.image, regions, RedactionStyle::smartSolidFill, WatermarkConfig{})
                .save(base + QStringLiteral("-masked.png"));
            QImage overlay = fx.image.convertToFormat(QImage::Format_ARGB32);
            QPainter p(&overlay);
            p.setPen(QPen(QColor(255, 0, 0), 2));
            for (const QRectF& r : px)
                p.drawRect(r);
            // The painter has to finish before the image under it is saved.
            p.end();
            overlay.save(base + QStringLiteral("-boxes.png"));
        }
    }
    // The lower limit of 1 avoids a division by zero: 47 of 50 gives 94.0, 0 of 0 gives 0.0.
    auto pct = [](int a, int b) { return 100.0 * a / std::max(1, b); };
    std::printf("%-15s %7s %8s %8s %10s %13s\n", "kind", "values", "covered", "recall", "unplanted", "other values");
    for (const auto& [name, t] : byKind)
        std::printf("%-15s %7d %8d %7.1f%% %10d %6d / %-5d %.2f s per image\n", qPrintable(name), t.items, t.covered,
                    pct(t.covered, t.items), t.unplanted, t.othersCovered, t.others, t.seconds / std::max(1, t.images));
    std::printf("\n");
    // The unplanted column stays blank here because that count is not kept per item kind.
    for (const auto& [name, t] : byItem)
        std::printf("%-15s %7d %8d %7.1f%% %10s %6d / %-5d\n", qPrintable(name), t.items, t.covered,
                    pct(t.covered, t.items), "", t.othersCovered, t.others);
    std::printf("%-15s %7d %8d %7.1f%% %10d %6d / %-5d\n", "all", all.items, all.covered, pct(all.covered, all.items),
                all.unplanted, all.othersCovered, all.others);
    return 0;
}
