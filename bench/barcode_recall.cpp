// Codes found per kind of generated image, by the detector and, for comparison, by the
// reader's "try harder" settings the detector no longer uses (run in a child process, since
// those can abort it). A code counts as found when its payload is read.
//   barcode_recall [--per-kind N]
#include "detection/BarcodeDetector.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/DecodeHints.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>

#include <cstdio>
#include <functional>
#include <set>
#include <string>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace pardella;

namespace {

// Draws pages of barcodes with known payloads, reads each page with detectBarcodes and again with
// readTryingHarder, and prints counts and times for every kind of page. make builds a page with
// codeImage and place, usually roughens it with degrade, and records each payload in planted, the
// set both readings are scored against. The second reading runs in a forked child whose ordinary
// writes stay in its own copy of memory, so its results come back through a shared mapping, which
// main reads after waiting for the child to end.
struct Fixture {
    QImage grey;
    std::set<std::string> planted;
};

// The image takes the size of the matrix the writer returns, not the size asked for. With a margin
// of 0 the code has no quiet zone of its own; the white page around it has to supply that.
QImage codeImage(ZXing::BarcodeFormat format, const std::string& text, QSize size)
{
    const auto bits = ZXing::MultiFormatWriter(format).setMargin(0).encode(text, size.width(), size.height());
    QImage img(bits.width(), bits.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x)
            img.scanLine(y)[x] = bits.get(x, y) ? 0 : 255;
    return img;
}

// Painter transforms apply to the drawing in reverse order: the code is centred on the origin,
// scaled, turned and then moved, so it turns about its own middle and centre is where that middle
// lands.
void place(QImage& page, const QImage& code, QPointF centre, double angle, double scale = 1)
{
    QPainter p(&page);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.translate(centre);
    p.rotate(angle);
    p.scale(scale, scale);
    p.drawImage(QPointF(-code.width() / 2.0, -code.height() / 2.0), code);
}

// Photo-like degradations: uneven light, sensor noise, a slight blur.
void degrade(QImage& page, QRandomGenerator& rng, int noise)
{
    for (int y = 0; y < page.height(); ++y) {
        uchar* row = page.scanLine(y);
        for (int x = 0; x < page.width(); ++x) {
            const int light = 30 * x / page.width() + 20 * y / page.height();
            // White in the top left corner becomes 245. Near the bottom right light reaches 48,
            // and white becomes 255 * 187 / 255 + 10 = 197. Black stays at 10 across the page,
            // before a value from -noise to +noise is added.
            const int v = int(row[x]) * (235 - light) / 255 + 10 + int(rng.bounded(2 * noise + 1)) - noise;
            // Clamped before the cast because uchar would wrap, turning an overshoot of white into
            // black.
            row[x] = uchar(std::clamp(v, 0, 255));
        }
    }
    page = page.scaled(page.width() * 3 / 4, page.height() * 3 / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
               .scaled(page.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

std::string number(QRandomGenerator& rng, int digits)
{
    std::string s;
    for (int i = 0; i < digits; ++i)
        s += char('0' + rng.bounded(10));
    return s;
}

std::string ean13(QRandomGenerator& rng)
{
    std::string s = "69" + number(rng, 10);
    // Weights run 1, 3, 1, 3 from the left. For 690000000000 the sum is 6 + 27 = 33 and the check
    // digit 10 - 3 = 7. The outer % 10 turns 10 into 0 when the sum is a multiple of ten.
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (s[size_t(i)] - '0') * (i % 2 ? 3 : 1);
    return s + char('0' + (10 - sum % 10) % 10);
}

Fixture make(const std::string& kind, int seed)
{
    // Fixed by kind and seed, so one build draws the same page on each run. Of the kind just the
    // length of its name enters: product and upright, both seven letters, start from the same
    // sequence.
    QRandomGenerator rng(quint32(seed * 7919 + int(kind.size())));
    Fixture f;
    auto page = [&](int w, int h) {
        f.grey = QImage(w, h, QImage::Format_Grayscale8);
        f.grey.fill(255);
    };
    auto add = [&](ZXing::BarcodeFormat format, const std::string& text, QSize size, QPointF at, double angle,
                   double scale = 1) {
        place(f.grey, codeImage(format, text, size), at, angle, scale);
        f.planted.insert(text);
    };
    if (kind == "label") { // shipping label: waybill code at the very top, order code low, QR
        page(900, 1300);
        add(ZXing::BarcodeFormat::Code128, "YT" + number(rng, 13), {820, 90}, {450, 50}, 0);
        add(ZXing::BarcodeFormat::Code128, "SF" + number(rng, 12), {600, 70}, {450, 1240}, 0);
        add(ZXing::BarcodeFormat::QRCode, "https://t.example.com/" + number(rng, 10), {220, 220}, {160, 1000}, 0);
        degrade(f.grey, rng, 6);
    } else if (kind == "product") { // photographed EAN-13, a little tilted
        page(1600, 1200);
        add(ZXing::BarcodeFormat::EAN13, ean13(rng), {380, 160}, {500.0 + rng.bounded(600), 300.0 + rng.bounded(600)},
            rng.bounded(11) - 5.0, 1.1);
        degrade(f.grey, rng, 10);
    } else if (kind == "small-on-large") { // a short code on a big photo, away from the middle
        page(4000, 3000);
        add(ZXing::BarcodeFormat::Code128, "JD" + number(rng, 12), {420, 44},
            {300.0 + rng.bounded(3400), 100.0 + rng.bounded(2800)}, rng.bounded(5) - 2.0);
        degrade(f.grey, rng, 5);
    } else if (kind == "side-by-side") { // two codes on the same rows
        page(1500, 500);
        add(ZXing::BarcodeFormat::Code128, "A" + number(rng, 10), {600, 100}, {350, 250}, 0);
        add(ZXing::BarcodeFormat::Code128, "B" + number(rng, 10), {600, 100}, {1150, 250}, 0);
        degrade(f.grey, rng, 4);
    } else if (kind == "upright") { // read along the columns
        page(1000, 1400);
        add(ZXing::BarcodeFormat::Code128, "UP" + number(rng, 10), {700, 110}, {500, 700}, 90 + rng.bounded(7) - 3.0);
        degrade(f.grey, rng, 4);
    } else if (kind == "screenshot-qr") { // chat screenshot with a QR code
        page(1170, 2532);
        add(ZXing::BarcodeFormat::QRCode, "https://u.example.com/g/" + number(rng, 16), {420, 420},
            {585.0, 600.0 + rng.bounded(1300)}, 0);
    } else if (kind == "light-on-dark") { // dark-mode QR and an inverted EAN-13
        page(1200, 900);
        add(ZXing::BarcodeFormat::QRCode, "https://d.example.com/" + number(rng, 8), {300, 300}, {300, 450}, 0);
        add(ZXing::BarcodeFormat::EAN13, ean13(rng), {400, 150}, {850, 450}, 0);
        // Inverted before degrading, so that the uneven light and the noise fall on the dark page
        // and are not inverted themselves.
        f.grey.invertPixels();
        degrade(f.grey, rng, 3);
    }
    return f;
}

// The reading the detector used before: matrix codes with the defaults, linear codes with
// "try harder" and no downscaled copies.
std::set<std::string> readTryingHarder(const QImage& grey)
{
    // The view borrows the pixels of grey, which must outlive it. The row stride is passed because
    // QImage pads rows to four bytes: a page 1170 wide has rows of 1172.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    ZXing::DecodeHints matrix;
    matrix.setFormats(ZXing::BarcodeFormat::MatrixCodes);
    ZXing::DecodeHints linear;
    linear.setFormats(ZXing::BarcodeFormat::LinearCodes);
    linear.setTryDownscale(false);
    std::set<std::string> out;
    for (const auto& r : ZXing::ReadBarcodes(view, matrix))
        out.insert(r.text());
    for (const auto& r : ZXing::ReadBarcodes(view, linear))
        out.insert(r.text());
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int perKind = 10;
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--per-kind")
            perKind = QByteArray(argv[i + 1]).toInt();
    const char* kinds[] = {"label", "product", "small-on-large", "side-by-side", "upright", "screenshot-qr",
                           "light-on-dark"};
    // Counts the child writes: found codes and aborts of the old settings.
    auto* shared = static_cast<int*>(mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    std::printf("%-15s %8s | %-32s | %-36s\n", "kind", "planted", "detector (found, ms/image, twice)",
                "try harder (found, ms/image, aborts)");
    int totals[5] = {};
    for (const char* kind : kinds) {
        int planted = 0, found = 0, oldFound = 0, aborts = 0, duplicates = 0;
        qint64 ms = 0, oldMs = 0;
        for (int i = 0; i < perKind; ++i) {
            const Fixture f = make(kind, i);
            planted += int(f.planted.size());
            QElapsedTimer clock;
            clock.start();
            const auto codes = detectBarcodes(f.grey);
            ms += clock.elapsed();
            // Collects each planted payload once. A payload that is read but was not planted adds
            // nothing, and a repeat goes to duplicates instead of raising found above planted.
            std::set<std::string> seen;
            for (const auto& c : codes)
                if (c.payload && f.planted.count(c.payload->toStdString()) &&
                    !seen.insert(c.payload->toStdString()).second)
                    ++duplicates; // one symbol reported twice
            found += int(seen.size());
            if (qEnvironmentVariableIsSet("BARCODE_MISSES"))
                for (const auto& t : f.planted)
                    if (!seen.count(t))
                        std::printf("  missed %s in %s #%d\n", t.c_str(), kind, i);
            shared[0] = 0;
            // The child inherits a copy of unflushed output; emptying the buffer first rules out
            // the same text being printed twice.
            std::fflush(stdout);
            const pid_t pid = fork();
            if (pid == 0) {
                int n = 0;
                QElapsedTimer oldClock;
                oldClock.start();
                for (const auto& t : readTryingHarder(f.grey))
                    n += int(f.planted.count(t));
                shared[1] = int(oldClock.elapsed());
                shared[0] = n;
                // _exit skips the exit handlers and static destructors that the child inherited
                // along with the parent's Qt state.
                _exit(0);
            }
            int status = 0;
            waitpid(pid, &status, 0);
            // The counts of a killed child are left out, but its codes stay in planted and so
            // lower the found share. Times are averaged over the children that were not killed: 10
            // images with 2 aborts divide by 8.
            if (WIFSIGNALED(status))
                ++aborts;
            else
                oldFound += shared[0], oldMs += shared[1];
        }
        std::printf("%-15s %8d | %6d (%5.1f %%) %6.0f ms %5d | %6d (%5.1f %%) %6.0f ms %6d\n", kind, planted, found,
                    100.0 * found / planted, double(ms) / perKind, duplicates, oldFound, 100.0 * oldFound / planted,
                    double(oldMs) / std::max(1, perKind - aborts), aborts);
        totals[0] += planted, totals[1] += found, totals[2] += oldFound, totals[3] += aborts;
    }
    std::printf("%-15s %8d | %6d (%5.1f %%)                 | %6d (%5.1f %%) %6d\n", "all", totals[0], totals[1],
                100.0 * totals[1] / totals[0], totals[2], 100.0 * totals[2] / totals[0], totals[3]);
    return 0;
}
