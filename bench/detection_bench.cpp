// Wall time of the whole recognition pass (text, barcodes and faces at once, then the
// candidate step) on generated images of the sizes users share most: a phone chat
// screenshot, a form and a photographed document. The parts are timed on their own too.
// Set PARDELLA_BENCH_DUMP to a folder to also write the images there as PNG (for timing
// other tools on the same input).
//
// `detection_bench --speed[=N]` times the whole pass on the recall fixtures of the chat, form
// and photo kinds beside the tesseract command-line tool (see runSpeed).
//
// `detection_bench --recall[=N] [--kind KIND]` instead measures what the whole pass masks on N
// generated images of each kind (the fixtures of ocr_fixtures.h): the share of planted private
// values that the rules are written to find whose every ink pixel lies inside a detected
// region, the regions that cover no planted value (decoys such as dates, times and versions,
// or other text), and how many of the other planted values (read, but no rule looks for
// them) happen to be covered.
#include "detection/BarcodeDetector.h"
#include "detection/FaceDetector.h"
#include "detection/SensitiveDetector.h"
#include "detection/TextRecognizer.h"
#include "ocr_fixtures.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QTemporaryDir>
#include <QRandomGenerator>

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

using namespace pardella;

namespace {

// Draws test pictures and runs the recognition pass on them in one of three modes that main picks
// from the arguments. Without a mode option, the registered benchmarks time the pass and its parts
// on three pictures, which fixture draws at first use and then shares. runRecall compares the
// detected regions with the ink of the planted values, and runSpeed takes repeated timings beside
// an outside tool. Drawing text needs the QGuiApplication that main creates first.
QFont cjk(int px, bool bold = false)
{
    QFont f;
    f.setFamilies({QStringLiteral("Noto Sans CJK SC")});
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

// Paints the set modules alone, pixel by pixel, so the background already on the page has to be
// light. The code takes the size of the matrix, with the top left corner of at as its origin.
void drawCode(QPainter& p, ZXing::BarcodeFormat format, const std::string& text, QRect at)
{
    const auto bits = ZXing::MultiFormatWriter(format).setMargin(0).encode(text, at.width(), at.height());
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x)
            if (bits.get(x, y))
                p.fillRect(at.x() + x, at.y() + y, 1, 1, Qt::black);
}

// Lays out twelve messages 170 pixels apart: the last bubble starts at 260 + 11 * 170 = 2130 and
// ends at 2230, clear of the bar at the bottom that begins at 2352. A longer list has to be
// checked against that.
QImage chatScreenshot()
{
    QImage img(1170, 2532, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(237, 237, 237));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(0, 0, 1170, 200, QColor(247, 247, 247));
    p.setFont(cjk(48, true));
    p.setPen(Qt::black);
    p.drawText(QRect(0, 90, 1170, 90), Qt::AlignCenter, QStringLiteral("王小明"));
    const QStringList messages = {
        QStringLiteral("你好，快递到了吗？"),
        QStringLiteral("到了，我的手机号是 13912345678"),
        QStringLiteral("收件人：李华"),
        QStringLiteral("地址：上海市浦东新区世纪大道100号"),
        QStringLiteral("身份证 110105194912310021"),
        QStringLiteral("发票请发到 li.hua@example.com"),
        QStringLiteral("好的，版本 2.4.1 已更新"),
        QStringLiteral("明天 10:30 见"),
        QStringLiteral("银行卡 6222 0212 3456 7890 128"),
        QStringLiteral("订单号：DD20240518001"),
        QStringLiteral("谢谢！"),
        QStringLiteral("微信号：wxid_hua2024"),
    };
    const QFont font = cjk(42);
    const QFontMetricsF fm(font);
    double y = 260;
    for (int i = 0; i < messages.size(); ++i) {
        const bool mine = i % 2 == 1;
        const double w = fm.horizontalAdvance(messages[i]) + 60;
        const double x = mine ? 1170 - 150 - w : 150;
        p.fillRect(QRectF(mine ? 1170 - 130 : 30, y, 100, 100), mine ? QColor(90, 140, 200) : QColor(200, 150, 90));
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(x, y, w, 100), 14, 14);
        p.fillPath(bubble, mine ? QColor(149, 236, 105) : Qt::white);
        p.setFont(font);
        p.setPen(QColor(25, 25, 25));
        p.drawText(QPointF(x + 30, y + 65), messages[i]);
        y += 170;
    }
    p.fillRect(0, 2532 - 180, 1170, 180, QColor(247, 247, 247));
    return img;
}

// The six rows reach down to 140 + 5 * 130 + 110 = 900 of 1000 pixels. The table ends at x = 1220,
// so the QR code at 1270 keeps a white border.
QImage form()
{
    QImage img(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(cjk(44, true));
    p.setPen(Qt::black);
    p.drawText(QRect(0, 30, 1600, 70), Qt::AlignCenter, QStringLiteral("客户登记表"));
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("姓名"), QStringLiteral("张三")},
        {QStringLiteral("手机"), QStringLiteral("13800138000")},
        {QStringLiteral("公民身份号码"), QStringLiteral("11010519491231002X")},
        {QStringLiteral("邮箱"), QStringLiteral("zhang.san@example.com")},
        {QStringLiteral("住址"), QStringLiteral("北京市朝阳区建国路88号")},
        {QStringLiteral("登记日期"), QStringLiteral("2024-05-18")},
    };
    p.setFont(cjk(34));
    double y = 140;
    for (const auto& [label, value] : rows) {
        p.setPen(QColor(180, 180, 180));
        p.drawRect(QRectF(80, y, 1140, 110));
        p.drawLine(QPointF(420, y), QPointF(420, y + 110));
        p.setPen(Qt::black);
        p.drawText(QRectF(100, y, 300, 110), Qt::AlignVCenter | Qt::AlignLeft, label);
        p.drawText(QRectF(450, y, 760, 110), Qt::AlignVCenter | Qt::AlignLeft, value);
        y += 130;
    }
    drawCode(p, ZXing::BarcodeFormat::QRCode, "https://example.com/form?id=20240518", QRect(1270, 140, 260, 260));
    return img;
}

QImage documentPhoto()
{
    QImage img(4032, 3024, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient desk(0, 0, 4032, 3024);
    desk.setColorAt(0, QColor(120, 95, 70));
    desk.setColorAt(1, QColor(80, 60, 45));
    // QImage starts with undefined pixels, and this fill is what gives each of them a value, so it
    // has to cover the whole picture before the sheet is drawn.
    p.fillRect(img.rect(), desk);
    // Turns the sheet by 1.5 degrees about the middle of the picture: the origin moves to the
    // centre, and after the turn back by half of the 3000 by 2400 sheet. What follows is drawn in
    // sheet coordinates.
    p.translate(2016, 1512);
    p.rotate(1.5);
    p.translate(-1500, -1200);
    p.fillRect(QRectF(0, 0, 3000, 2400), QColor(246, 244, 238));
    p.setPen(QColor(30, 30, 30));
    p.setFont(cjk(80, true));
    p.drawText(QRectF(0, 80, 3000, 140), Qt::AlignCenter, QStringLiteral("租赁合同"));
    const QStringList lines = {
        QStringLiteral("出租方：北京某某物业管理有限公司"),
        QStringLiteral("承租方：王小红  联系电话 13711112222"),
        QStringLiteral("身份证号码：44030619850321004X"),
        QStringLiteral("电子邮箱：xiaohong.wang@example.com"),
        QStringLiteral("房屋地址：广州市天河区体育西路103号"),
        QStringLiteral("租期自2024年6月1日起至2025年5月31日止。"),
        QStringLiteral("月租金为人民币叁仟伍佰元整（¥3500）。"),
    };
    p.setFont(cjk(64));
    double y = 380;
    for (const QString& l : lines) {
        p.drawText(QPointF(200, y), l);
        y += 170;
    }
    // Painting has to be finished before the pixels are written directly through scanLine.
    p.end();
    // Sensor noise, so the page is not perfectly flat.
    QRandomGenerator rng(7);
    // Touches every second pixel of every second row, a quarter of the picture. One shift from -6
    // to 6 is added to all three channels, which changes mainly the brightness, and the constant
    // seed repeats the same grain on each run.
    for (int y2 = 0; y2 < img.height(); y2 += 2) {
        QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y2));
        for (int x = 0; x < img.width(); x += 2) {
            const int d = int(rng.bounded(13)) - 6;
            const QRgb c = row[x];
            row[x] = qRgb(std::clamp(qRed(c) + d, 0, 255), std::clamp(qGreen(c) + d, 0, 255),
                          std::clamp(qBlue(c) + d, 0, 255));
        }
    }
    return img;
}

// Returns a reference into the map; std::map does not move its elements on later insertions, so
// references handed out before stay valid. which has to be 0, 1 or 2, as it also indexes names.
const QImage& fixture(int which)
{
    static std::map<int, QImage> cache;
    auto it = cache.find(which);
    if (it != cache.end())
        return it->second;
    QImage img = which == 0 ? chatScreenshot() : which == 1 ? form() : documentPhoto();
    static const char* names[] = {"chat_1170x2532", "form_1600x1000", "photo_4032x3024"};
    const QString dump = qEnvironmentVariable("PARDELLA_BENCH_DUMP");
    if (!dump.isEmpty()) {
        // Reached on first use alone, so a picture is written once per process, and one that no
        // selected benchmark asks for is not written.
        QDir().mkpath(dump);
        img.save(dump + QLatin1Char('/') + QLatin1String(names[which]) + QStringLiteral(".png"));
    }
    return cache.emplace(which, std::move(img)).first->second;
}

RecognitionSettings settings()
{
    RecognitionSettings s;
    s.preferredLanguages = QStringList{QStringLiteral("zh-CN")};
    return s;
}

// The drawing and one full pass come before the timed loop. The count of regions is reported
// beside the time, so a faster result that finds less can be told apart.
void BM_DetectRegions(benchmark::State& state)
{
    const QImage& img = fixture(int(state.range(0)));
    const DetectionOptions options{defaultEnabledCategories(), {}};
    SensitiveDetector::detectRegions(img, options, settings()); // engines start outside the timing
    size_t regions = 0;
    for (auto _ : state) {
        regions = SensitiveDetector::detectRegions(img, options, settings()).size();
        benchmark::DoNotOptimize(regions);
    }
    state.counters["regions"] = double(regions);
}

void BM_Text(benchmark::State& state)
{
    const QImage& img = fixture(int(state.range(0)));
    const QStringList languages{QStringLiteral("zh-CN")};
    recognizeText(img, languages);
    for (auto _ : state)
        benchmark::DoNotOptimize(recognizeText(img, languages));
}

// The conversion to grey is done once before the loop, so the time is that of the detection alone.
void BM_Barcodes(benchmark::State& state)
{
    const QImage grey = fixture(int(state.range(0))).convertToFormat(QImage::Format_Grayscale8);
    for (auto _ : state)
        benchmark::DoNotOptimize(detectBarcodes(grey));
}

void BM_Faces(benchmark::State& state)
{
    const QImage rgb = fixture(int(state.range(0))).convertToFormat(QImage::Format_RGB888);
    const FaceDetector detector;
    detector.detect(rgb);
    for (auto _ : state)
        benchmark::DoNotOptimize(detector.detect(rgb));
}

// makeSnapshot does the recognition once, outside the timing; the loop repeats the candidate step
// on that same const snapshot, so each iteration gets equal input.
void BM_MakeCandidates(benchmark::State& state)
{
    const DetectionSnapshot snapshot = SensitiveDetector::makeSnapshot(fixture(int(state.range(0))), settings());
    const DetectionOptions options{defaultEnabledCategories(), {}};
    for (auto _ : state)
        benchmark::DoNotOptimize(SensitiveDetector::makeCandidates(options, snapshot));
    state.counters["lines"] = double(snapshot.observations.size());
}

// 0 = chat screenshot, 1 = form, 2 = document photo.
BENCHMARK(BM_DetectRegions)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
// Real time is the measure because work on other threads would not show in the CPU time of the
// calling one. The iteration count is fixed here; the benchmarks below leave it to the library.
BENCHMARK(BM_Text)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Barcodes)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Faces)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MakeCandidates)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Running sums for a kind of image, a kind of value or the whole run. items and covered concern
// values the rules are written to find; unplanted counts regions, not values. unplanted, seconds
// and images stay 0 in the tallies by kind of value.
struct Tally {
    int items = 0;
    int covered = 0;
    int unplanted = 0;
    int others = 0, othersCovered = 0; // read values that no rule is written to find
    double seconds = 0;
    int images = 0;
};

// What the whole pass masks: the default categories and amounts (the invoices plant £, €, ¥
// and other currency amounts).
int runRecall(int perKind, const QString& onlyKind)
{
    const auto fixtures = ocrfix::allFixtures(perKind);
    CategorySet categories = defaultEnabledCategories();
    categories.insert(SensitiveCategory::amount);
    const DetectionOptions options{categories, {}};
    // front() needs at least one fixture; main passes a count of 1 or more. Without this pass the
    // first image would carry the engine start in its time.
    SensitiveDetector::detectRegions(fixtures.front().image, options, settings()); // start the engines
    std::map<QString, Tally> byKind, byItem;
    Tally all;
    const bool verbose = qEnvironmentVariableIsSet("PARDELLA_RECALL_VERBOSE");
    for (const auto& fx : fixtures) {
        if (!onlyKind.isEmpty() && fx.kind != onlyKind)
            continue;
        QElapsedTimer timer;
        timer.start();
        const auto regions = SensitiveDetector::detectRegions(fx.image, options, settings());
        const double seconds = timer.elapsed() / 1000.0;
        const double W = fx.image.width(), H = fx.image.height();
        // Kept index for index with regions, so that a rectangle without a planted value can be
        // traced back to its region's preview. A normalized 0.25 on an image 1000 wide becomes
        // 250.
        std::vector<QRectF> px;
        for (const auto& r : regions)
            px.emplace_back(r.normalizedRect.x() * W, r.normalizedRect.y() * H, r.normalizedRect.width() * W,
                            r.normalizedRect.height() * H);
        std::vector<bool> touchesPlanted(px.size(), false);
        Tally& k = byKind[fx.kind];
        k.seconds += seconds;
        ++k.images;
        for (const auto& item : fx.items) {
            int missing = 0;
            for (const QPoint& p : item.ink) {
                // The centre decides for the pixel: a region starting at x = 10.6 leaves out pixel
                // 10, whose centre is at 10.5.
                const QPointF c(p.x() + 0.5, p.y() + 0.5);
                bool in = false;
                // Goes through all regions even after a hit. Stopping at the first would leave an
                // overlapping second region unmarked, and it could be counted as unplanted.
                for (size_t i = 0; i < px.size(); ++i)
                    if (px[i].contains(c)) {
                        in = true;
                        touchesPlanted[i] = true;
                    }
                missing += !in;
            }
            // One uncovered ink pixel is enough to fail the value; an item without ink would pass.
            const bool ok = missing == 0;
            for (Tally* t : {&k, &byItem[item.kind], &all}) {
                if (item.findable) {
                    ++t->items;
                    t->covered += ok;
                } else {
                    ++t->others;
                    t->othersCovered += ok;
                }
            }
            if (!ok && item.findable && verbose)
                std::printf("  missed %s %s: %d of %zu ink pixels\n", qPrintable(fx.name), qPrintable(item.text),
                            missing, item.ink.size());
        }
        // Regions touching a value that no rule looks for were marked as well, so they do not
        // count here. byItem gets no share: a region without a value has no value kind, and that
        // table prints an empty column.
        for (size_t i = 0; i < px.size(); ++i)
            if (!touchesPlanted[i]) {
                ++k.unplanted;
                ++all.unplanted;
                if (verbose)
                    std::printf("  unplanted %s: %s\n", qPrintable(fx.name), qPrintable(regions[i].source.preview));
            }
    }
    auto pct = [](int a, int b) { return 100.0 * a / std::max(1, b); };
    std::printf("%-13s %7s %9s %8s %10s %12s\n", "kind", "values", "covered", "recall", "unplanted", "other values");
    for (const auto& [name, t] : byKind)
        std::printf("%-13s %7d %9d %7.1f%% %10d %5d / %-5d %.2f s per image\n", qPrintable(name), t.items, t.covered,
                    pct(t.covered, t.items), t.unplanted, t.othersCovered, t.others, t.seconds / std::max(1, t.images));
    for (const auto& [name, t] : byItem)
        std::printf("%-13s %7d %9d %7.1f%% %10s %5d / %-5d\n", qPrintable(name), t.items, t.covered,
                    pct(t.covered, t.items), "", t.othersCovered, t.others);
    std::printf("%-13s %7d %9d %7.1f%% %10d %5d / %-5d\n", "all", all.items, all.covered, pct(all.covered, all.items),
                all.unplanted, all.othersCovered, all.others);
    return 0;
}

// The tesseract command-line tool on a PNG, with the languages the old page reader used.
double cliSeconds(const QString& file)
{
    // The time includes starting the process, loading its languages and decoding the PNG, while
    // the pass in this process gets a decoded image. The wait ends after 600000 ms, ten minutes,
    // at the latest.
    QProcess proc;
    QElapsedTimer timer;
    timer.start();
    proc.start(QStringLiteral("tesseract"), {file, QStringLiteral("-"), QStringLiteral("-l"), QStringLiteral("chi_sim+chi_tra+eng")});
    proc.waitForFinished(600000);
    return timer.elapsed() / 1000.0;
}

// A high-water mark that does not fall when memory is freed. RUSAGE_SELF leaves out child
// processes, so the command-line tool does not add to it; Linux reports it in kilobytes.
long peakRssKb()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Takes a copy, as sorting would reorder the caller's list. An even count averages the two middle
// values: 1, 2, 4, 9 gives 3.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// `detection_bench --speed[=N]`: wall time of the whole pass (text, barcodes, faces, then the
// candidate step) on N chat and form fixtures of each kind and N 12-megapixel photographs of
// each kind, the median of three passes per image, beside the tesseract command-line tool
// reading the same PNG; and the process's peak memory. Run it on a quiet machine (for 8
// cores: taskset -c 0-7).
int runSpeed(int perKind)
{
    using Make = ocrfix::Fixture (*)(quint32);
    struct Group {
        const char* name;
        // Plain function pointers: the lambdas below convert to them because they capture nothing.
        std::vector<Make> makers;
    };
    const Group groups[] = {
        {"chat+form",
         {&ocrfix::lightChat, &ocrfix::darkChat, &ocrfix::traditionalChat,
          [](quint32 s) { return ocrfix::halfSize(ocrfix::lightChat(s), "chat-half"); },
          [](quint32 s) { return ocrfix::halfSize(ocrfix::lightChat(s), "chat-quarter", 4); }, &ocrfix::form,
          [](quint32 s) { return ocrfix::halfSize(ocrfix::form(s), "form-half"); }}},
        {"12 MP photo", {&ocrfix::photo, &ocrfix::photoTable, &ocrfix::photoSmallText}},
    };
    CategorySet categories = defaultEnabledCategories();
    const DetectionOptions options{categories, {}};
    QTemporaryDir dir;
    const long before = peakRssKb();
    bool warm = false;
    std::printf("%-12s %6s %9s %9s %9s %9s\n", "images", "count", "median s", "max s", "cli med s", "cli max s");
    for (const Group& g : groups) {
        std::vector<double> times, cli;
        for (int i = 0; i < perKind; ++i) {
            for (Make make : g.makers) {
                const ocrfix::Fixture fx = make(quint32(11 + i));
                // One extra pass for the whole run, on the first image, takes the start of the
                // engines out of the timings.
                if (!warm) {
                    SensitiveDetector::detectRegions(fx.image, options, settings());
                    warm = true;
                }
                std::vector<double> runs;
                for (int r = 0; r < 3; ++r) {
                    QElapsedTimer timer;
                    timer.start();
                    SensitiveDetector::detectRegions(fx.image, options, settings());
                    runs.push_back(timer.elapsed() / 1000.0);
                }
                times.push_back(median(runs));
                const QString file = dir.filePath(fx.name + QStringLiteral(".png"));
                // Written between the two timings, so it counts in neither. The tool then runs
                // once per image, not three times.
                fx.image.save(file);
                cli.push_back(cliSeconds(file));
                if (qEnvironmentVariableIsSet("PARDELLA_RECALL_VERBOSE"))
                    std::printf("  %-18s %.3f s  cli %.3f s\n", qPrintable(fx.name), times.back(), cli.back());
            }
        }
        // max_element is dereferenced, so the lists must not be empty; a perKind of at least 1
        // sees to that.
        std::printf("%-12s %6zu %9.3f %9.3f %9.3f %9.3f\n", g.name, times.size(), median(times),
                    *std::max_element(times.begin(), times.end()), median(cli), *std::max_element(cli.begin(), cli.end()));
    }
    std::printf("peak memory: %.0f MB (%.0f MB before the first pass)\n", peakRssKb() / 1024.0, before / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before QGuiApplication, which chooses its platform when it is constructed.
    pardella::bench::useOffscreenPlatformUnlessSet();
    QGuiApplication app(argc, argv);
    QString onlyKind;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--kind") == 0)
            onlyKind = QString::fromUtf8(argv[i + 1]);
    // Compares the first seven characters: --speed=5 has = at index 7 and the number from index 8,
    // plain --speed means 3, and 0 or a text that is no number is raised to 1. This loop runs
    // first, so --speed wins when --recall is given too.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--speed", 7) == 0)
            return runSpeed(argv[i][7] == '=' ? std::max(1, std::atoi(argv[i] + 8)) : 3);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--recall", 8) == 0)
            return runRecall(argv[i][8] == '=' ? std::max(1, std::atoi(argv[i] + 9)) : 3, onlyKind);
    // Other arguments end up here, and one the benchmark library does not know makes the program
    // return 1.
    return pardella::bench::runRegisteredBenchmarks(argc, argv);
}
