// A third set of generated images for measuring the whole detection pass, made apart from
// ocr_fixtures.h and heldout_fixtures.h (other layouts, values and seeds) and used for no tuning:
// desktop screenshots at 1x with 12-14 px text, grey or colour-fringed (subpixel-like)
// anti-aliasing; mobile payment records; train and plane e-tickets; a passport data page with
// its machine-readable zone; a photographed thermal receipt (faded, in perspective, curled);
// a screenshot resent through messengers (shrunk to 0.7, JPEG twice at 40-55); lines of
// Chinese with embedded Latin e-mails, URLs, extensions and amounts in eight currencies.
// Deterministic for a seed.
#pragma once

#include "ocr_fixtures.h"

#include <QLinearGradient>

#include <cstdint>
#include <functional>

namespace heldout2 {

using ocrfix::Fixture;
using ocrfix::Item;
using ocrfix::Writer;

// Full hinting snaps glyph outlines to the pixel grid, which suits text drawn at its final size.
// It is off by default because text that is drawn scaled or squeezed afterwards would carry the
// distortion of a grid that no longer matches its pixels.
inline QFont font(const char* family, double px, bool bold = false, bool fullHinting = false)
{
    QFont f = ocrfix::font(family, px, bold);
    f.setHintingPreference(fullHinting ? QFont::PreferFullHinting : QFont::PreferNoHinting);
    return f;
}

// ----- values ------------------------------------------------------------------------------------
class Values {
public:
    // The unsigned arithmetic wraps, so any seed is valid. Every value below comes from this one
    // generator and moves it on, so adding, removing or reordering a draw in a fixture changes the
    // values drawn after it for the same seed.
    explicit Values(quint32 seed) : rng_(seed * 40503u + 7919u) {}
    // Both ends are included: bounded() leaves out its upper limit, hence hi + 1, and n(0, 9) can
    // return 9. lo must not be above hi.
    int n(int lo, int hi) { return int(rng_.bounded(lo, hi + 1)); }
    // The array is taken by reference so that N is deduced from it; this works for static tables
    // and for brace lists written at the call. A plain pointer would not compile, and the index
    // cannot pass the end.
    template <size_t N> QString pick(const char* const (&list)[N]) { return QString::fromUtf8(list[n(0, int(N) - 1)]); }
    QString digits(int count)
    {
        QString s;
        for (int i = 0; i < count; ++i)
            s += QChar('0' + n(0, 9));
        return s;
    }
    // Draws the body, then appends the Luhn check digit, so prefix must be shorter than length.
    // The loop counts from the right end of the body: the check digit will stand to its right, so
    // the last body digit is the first one doubled. Body 7992739871 sums to 67, and (10 - 7) % 10
    // gives 3. The outer % 10 turns a result of 10 into 0.
    QString luhn(const QString& prefix, int length)
    {
        QString s = prefix + digits(length - 1 - int(prefix.size()));
        int sum = 0;
        for (int i = 0; i < s.size(); ++i) {
            int d = s[s.size() - 1 - i].unicode() - '0';
            // The doubling happens inside the condition and, through the short circuit, just at
            // even positions from the right. Subtracting 9 equals adding the two digits of the
            // product: 8 doubles to 16, which becomes 7.
            if (i % 2 == 0 && (d *= 2) > 9)
                d -= 9;
            sum += d;
        }
        return s + QChar('0' + (10 - sum % 10) % 10);
    }
    // The separator goes before each group but the first, so none trails at the end. Sixteen
    // digits become 4-4-4-4, nineteen become 4-4-4-4-3, and an empty string stays empty.
    static QString grouped(const QString& s, const QString& sep = QStringLiteral(" "))
    {
        QString out;
        for (int i = 0; i < s.size(); i += 4)
            out += (i ? sep : QString()) + s.mid(i, 4);
        return out;
    }
    // Three branches give 16 digits and the last gives 19, so a layout that shows a card must have
    // room for the longer one, which takes four separators once grouped.
    QString card()
    {
        switch (n(0, 3)) {
        case 0: return luhn(QStringLiteral("5") + QChar('1' + n(0, 4)), 16); // Mastercard
        case 1: return luhn(QStringLiteral("4") + digits(3), 16);
        case 2: return luhn(pick({"622848", "621700", "623668", "625807"}), 16);
        default: return luhn(pick({"621226", "621483"}), 19);
        }
    }
    QString mobile() { return pick({"138", "150", "177", "186", "158", "135", "191"}) + digits(8); }
    // Splits the eleven digits 3-4-4. It makes the same draws as mobile(), so swapping one for the
    // other leaves later values of the fixture unchanged.
    QString spacedMobile()
    {
        const QString m = mobile();
        return m.left(3) + ' ' + m.mid(3, 4) + ' ' + m.mid(7);
    }
    // Builds six region digits, an eight-digit birth date and three more digits, then appends the
    // check character. The weighted sum of the 17 digits modulo 11 is an index into the string: a
    // sum of 167 leaves 2 and gives 'X', a sum of 180 leaves 4 and gives '8'. The weights and the
    // string belong together; a change to either makes the numbers invalid.
    QString residentId()
    {
        QString s = pick({"440305", "330106", "510104", "350203", "120101", "230103"});
        // Days stop at 28 so that the date exists in whatever month is drawn, February included.
        // Month and day are padded to two digits, which keeps the length at 17 before the check
        // character.
        s += QString::number(n(1962, 2003)) + QString::asprintf("%02d%02d", n(1, 12), n(1, 28)) + digits(3);
        static const int weights[] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
        int sum = 0;
        for (int i = 0; i < 17; ++i)
            sum += (s[i].unicode() - '0') * weights[i];
        return s + QChar("10X98765432"[sum % 11]);
    }
    QString han() { return pick({"林晓峰", "黄婉婷", "陈立伟", "梁嘉欣", "宋文博", "韩雪莉", "杜明轩", "彭悦"}); }
    QString latin() { return pick({"Hannah Fischer", "Lucas Moreau", "Priya Raman", "Tom Achterberg", "Emma Walsh", "Kenji Sato"}); }
    QString email()
    {
        static const char* users[] = {"h.fischer", "lmoreau", "priya.r", "tachterberg", "ewalsh", "k_sato", "xiaofeng.lin", "wt.huang"};
        static const char* hosts[] = {"posteo.de", "yahoo.co.jp", "126.com", "icloud.com", "example.org", "sina.cn", "fastmail.fm"};
        return pick(users) + QString::number(n(1, 99)) + '@' + pick(hosts);
    }
    // Gives number and street without a city; callers that need the city add it as plain text
    // outside the value or in a field of its own.
    QString usStreet()
    {
        static const char* streets[] = {"Maple Avenue", "Harbor Drive", "Elm Street", "Sunset Boulevard", "Orchard Lane", "Cedar Court"};
        return QString::number(n(12, 9800)) + ' ' + pick(streets);
    }
    // The room number joins a floor without padding and a door padded to two digits: floor 12 and
    // door 3 give 1203, floor 2 and door 7 give 207. The length of the whole address therefore
    // varies from draw to draw.
    QString cnAddress()
    {
        static const char* heads[] = {"深圳市南山区科苑路", "杭州市西湖区文三路", "成都市武侯区人民南路", "厦门市思明区湖滨南路",
                                      "天津市和平区南京路", "哈尔滨市南岗区西大直街"};
        static const char* estates[] = {"海岸城", "世纪花园", "紫荆家园", "银湖小区", "书香苑"};
        return pick(heads) + QString::number(n(5, 488)) + QStringLiteral("号") + pick(estates) + QString::number(n(1, 19)) +
               QStringLiteral("栋") + QString::number(n(2, 30)) + QString::asprintf("%02d", n(1, 8)) + QStringLiteral("室");
    }
    // The limits apply to the whole part alone, and the two decimals are drawn on top, so
    // amount(20, 900) can reach 900.99.
    QString amount(int lo, int hi) { return QString::number(n(lo, hi)) + '.' + digits(2); }
    QString thousands(int lo, int hi)
    {
        const int v = n(lo, hi);
        const QString s = QString::number(v);
        QString out;
        for (int i = 0; i < s.size(); ++i) {
            // A comma goes in where the digits still to come are a multiple of three, but not at
            // the start. For 38000 that is at i = 2 with three digits left, giving 38,000; for 999
            // it would be i = 0, which the first test rules out.
            if (i && (s.size() - i) % 3 == 0)
                out += ',';
            out += s[i];
        }
        return out + '.' + digits(2);
    }

private:
    QRandomGenerator rng_;
};

// ----- image effects that move ink -----------------------------------------------------------------
// Renders of 3x the width squeezed to colour-fringed 1x pixels as subpixel text rendering
// leaves them: each channel takes the filtered value of its own third of the pixel.
inline void subpixelSqueeze(Fixture& fx)
{
    // Expects an image whose width is three times the final one, with ink in the same wide
    // coordinates. RGB32 gives one 32-bit QRgb per pixel, which the casts of the scan lines below
    // rely on.
    const QImage wide = fx.image.convertToFormat(QImage::Format_RGB32);
    QImage out(wide.width() / 3, wide.height(), QImage::Format_ARGB32_Premultiplied);
    // The filter is centred on the channel's own third, column 3 * x + c, so green of pixel 10
    // reads columns 29 to 33. If the first two are black and the rest white, it becomes 255 * (3 +
    // 2 + 1) / 9 = 170, while red and blue, centred one column to either side, get other values:
    // that difference is the fringe.
    static const int taps[] = {1, 2, 3, 2, 1};
    for (int y = 0; y < out.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(wide.constScanLine(y));
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            int ch[3];
            for (int c = 0; c < 3; ++c) {
                int sum = 0, weight = 0;
                for (int k = -2; k <= 2; ++k) {
                    // Clamping repeats the border column at both edges, which keeps the read
                    // inside the row and the total weight at 9, so edge pixels do not darken.
                    const int sx = std::clamp(3 * x + c + k, 0, wide.width() - 1);
                    const QRgb p = src[sx];
                    sum += taps[k + 2] * (c == 0 ? qRed(p) : c == 1 ? qGreen(p) : qBlue(p));
                    weight += taps[k + 2];
                }
                ch[c] = sum / weight;
            }
            dst[x] = qRgb(ch[0], ch[1], ch[2]);
        }
    }
    fx.image = out;
    for (Item& item : fx.items) {
        std::vector<QPoint> ink;
        for (const QPoint& p : item.ink)
            ink.push_back(QPoint(p.x() / 3, p.y()));
        // Wide columns 30, 31 and 32 fall on column 10, so the divided points hold duplicates.
        // std::unique drops equal neighbours only, which is why the points are sorted first, by
        // row and then by column.
        std::sort(ink.begin(), ink.end(), [](QPoint a, QPoint b) { return std::make_pair(a.y(), a.x()) < std::make_pair(b.y(), b.x()); });
        ink.erase(std::unique(ink.begin(), ink.end()), ink.end());
        item.ink = std::move(ink);
    }
}

// Scales the image by `factor` and carries every ink pixel to the pixels it falls on.
inline void rescale(Fixture& fx, double factor)
{
    // The new size is truncated, and the points below are truncated the same way. Each ink pixel
    // yields at most one target, so this fits shrinking; with a factor above 1 the ink would be
    // left with gaps.
    const QSize size(int(fx.image.width() * factor), int(fx.image.height() * factor));
    fx.image = fx.image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                   .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (Item& item : fx.items) {
        std::vector<QPoint> ink;
        for (const QPoint& p : item.ink) {
            const QPoint q(int(p.x() * factor), int(p.y() * factor));
            // Truncating the size can push the last column or row off the image. At factor 0.5 a
            // width of 3 becomes 1, while x = 2 maps to column 1, which no longer exists, so such
            // points are dropped.
            if (q.x() < size.width() && q.y() < size.height())
                ink.push_back(q);
        }
        // Shrinking makes points meet, for example x = 10 and x = 11 both land on 7 at factor 0.7.
        // Sorting brings the equal points together for std::unique.
        std::sort(ink.begin(), ink.end(), [](QPoint a, QPoint b) { return std::make_pair(a.y(), a.x()) < std::make_pair(b.y(), b.x()); });
        ink.erase(std::unique(ink.begin(), ink.end()), ink.end());
        item.ink = std::move(ink);
    }
}

// Borrows cameraEffects with a fixed seed and zeros for the two arguments before the quality, so
// calls differ in quality alone. The size stays as it is and the ink lists are not touched.
inline void jpegRoundTrip(QImage& image, int quality) { ocrfix::cameraEffects(image, 1, 0.0, 0, quality); }

// Warps a flat image into `outSize` through `inverse` (output pixel -> flat point), with
// `under` drawn where no flat pixel lands; ink moves with it (an output pixel is ink of a
// value when one of the four flat pixels it samples is).
inline void warp(Fixture& fx, QSize outSize, const std::function<QPointF(QPointF)>& inverse, const QImage& under)
{
    const QImage flat = fx.image.convertToFormat(QImage::Format_RGB32);
    const int W = flat.width(), H = flat.height();
    // One 64-bit mask per flat pixel, with bit i set where item i has ink, lets the sampling loop
    // find the owners of a pixel without searching the lists. Values that overlap share a pixel by
    // having both bits set. The mask has room for 64 items; an item after the 64th keeps its flat
    // points.
    std::vector<uint64_t> owner(size_t(W) * H, 0);
    const size_t count = std::min<size_t>(fx.items.size(), 64);
    for (size_t i = 0; i < count; ++i)
        for (const QPoint& p : fx.items[i].ink)
            if (p.x() >= 0 && p.y() >= 0 && p.x() < W && p.y() < H)
                owner[size_t(p.y()) * W + p.x()] |= uint64_t(1) << i;
    // The output starts as a copy of `under` at the final size, so a pixel skipped in the loop
    // simply keeps the background.
    QImage out = under.scaled(outSize).convertToFormat(QImage::Format_RGB32);
    std::vector<std::vector<QPoint>> ink(count);
    for (int y = 0; y < outSize.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < outSize.width(); ++x) {
            // Pixel centres lie at half coordinates, so 0.5 is added before the mapping and taken
            // off after it. With an identity mapping the result is exactly (x, y) and the image
            // comes through unshifted; without the correction it would move by half a pixel under
            // scaling.
            const QPointF f = inverse(QPointF(x + 0.5, y + 0.5)) - QPointF(0.5, 0.5);
            // floor() and not a plain cast: -0.3 must become -1 and be rejected below, whereas a
            // cast would turn it into 0. The test also asks for column x0 + 1 and row y0 + 1,
            // since the blend reads a full 2x2 block.
            const int x0 = int(std::floor(f.x())), y0 = int(std::floor(f.y()));
            if (x0 < 0 || y0 < 0 || x0 + 1 >= W || y0 + 1 >= H)
                continue;
            const double ax = f.x() - x0, ay = f.y() - y0;
            double c[3] = {0, 0, 0};
            uint64_t owners = 0;
            // Bit 0 of k picks the column and bit 1 the row, and the four weights sum to 1. With
            // ax = 0.25 and ay = 0.5 they are 0.375, 0.125, 0.375 and 0.125.
            for (int k = 0; k < 4; ++k) {
                const int sx = x0 + (k & 1), sy = y0 + (k >> 1);
                const double wgt = ((k & 1) ? ax : 1 - ax) * ((k >> 1) ? ay : 1 - ay);
                const QRgb p = reinterpret_cast<const QRgb*>(flat.constScanLine(sy))[sx];
                c[0] += wgt * qRed(p);
                c[1] += wgt * qGreen(p);
                c[2] += wgt * qBlue(p);
                // Owners are collected whatever the weight, so a neighbour with weight 0 counts
                // too and the moved ink can be a pixel wider than what is visible.
                owners |= owner[size_t(sy) * W + sx];
            }
            row[x] = qRgb(int(c[0]), int(c[1]), int(c[2]));
            // Testing owners first ends the loop at once for the many pixels without ink. Output
            // pixels are visited once and in row order, so the new lists are sorted and free of
            // duplicates without the clean-up that rescale() needs.
            for (size_t i = 0; owners && i < count; ++i)
                if (owners & (uint64_t(1) << i))
                    ink[i].push_back(QPoint(x, y));
        }
    }
    fx.image = out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (size_t i = 0; i < count; ++i)
        fx.items[i].ink = std::move(ink[i]);
}

// ----- 1. desktop screenshots at 1x --------------------------------------------------------------
// Drawn through a 3x horizontal stretch and squeezed per channel when `fringes`; otherwise
// drawn at 1x with grey anti-aliasing and full hinting.
struct Desk {
    // Layouts use 1x coordinates in both modes: the transform stretches x by 3 when the image is
    // three times as wide and is the identity otherwise. It has to be handed to the Writer, or
    // fringed pictures would fill just the left third.
    Fixture fx;
    bool fringes;
    QTransform t;
    Desk(const QString& name, QSize size, bool fringes_)
        : fx{name, "desktop", QImage(fringes_ ? QSize(size.width() * 3, size.height()) : size, QImage::Format_ARGB32_Premultiplied), {}},
          fringes(fringes_), t(fringes_ ? QTransform::fromScale(3, 1) : QTransform())
    {
        // A new QImage has undefined pixels, so it must be filled before text is blended onto it.
        fx.image.fill(Qt::white);
    }
    // Call it once, after the painter has ended: the squeeze replaces fx.image, which a running
    // painter would still be drawing on, and a second call would squeeze the width again.
    void finish()
    {
        if (fringes)
            subpixelSqueeze(fx);
    }
};

// Takes up the top 30 units, so the layouts start their own areas at 31. The title goes straight
// to the painter and leaves no item behind. Brush, pen and font stay as set here, the brush with
// the colour of the last button, so a caller that draws shapes next must set its own.
inline void windowChrome(QPainter& p, double width, const QString& title, const QFont& f)
{
    p.fillRect(QRectF(0, 0, width, 30), QColor("#E8E8E7"));
    p.setPen(QColor("#C4C4C2"));
    p.drawLine(QPointF(0, 30), QPointF(width, 30));
    p.setBrush(QColor("#FF5F57"));
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        p.setBrush(QColor(i == 0 ? "#FF5F57" : i == 1 ? "#FEBC2E" : "#28C840"));
        p.drawEllipse(QPointF(16 + 20 * i, 15), 6, 6);
    }
    p.setFont(f);
    p.setPen(QColor("#3C3C3C"));
    p.drawText(QRectF(0, 0, width, 30), Qt::AlignCenter, title);
}

inline Fixture desktopMail(quint32 seed, bool fringes)
{
    Values v(seed);
    Desk d(QStringLiteral("desktop-mail-%1").arg(seed), {1180, 720}, fringes);
    Writer w(d.fx.image, d.fx.items, d.t);
    QPainter& p = w.painter();
    const char* family = seed % 2 ? "DejaVu Sans" : "Noto Sans CJK SC";
    // Hinting is turned off for the fringed mode, because there the glyphs are drawn at three
    // times the width and squeezed afterwards.
    const QFont ui = font(family, 13, false, !fringes), bold = font(family, 13, true, !fringes),
                small = font("DejaVu Sans", 12, false, !fringes), subject = font(family, 14, true, !fringes);
    windowChrome(p, 1180, "收件箱 — Mail", small);
    // Folder list and message list.
    p.fillRect(QRectF(0, 31, 190, 689), QColor("#F3F2F1"));
    int y = 60;
    for (const char* folder : {"收件箱", "已发送", "草稿", "归档", "垃圾邮件"}) {
        w.text({22, double(y)}, ui, QColor("#323130"), QString::fromUtf8(folder));
        y += 26;
    }
    p.setPen(QColor("#E1DFDD"));
    p.drawLine(QPointF(190, 31), QPointF(190, 720));
    p.drawLine(QPointF(470, 31), QPointF(470, 720));
    const QString sender = v.latin(), senderMail = v.email();
    // Row 1 is the selected message and repeats the sender shown in the reading pane, but here the
    // name is passed as plain text without a kind. The other rows hold fixed captions, so the list
    // plants no values.
    for (int i = 0; i < 6; ++i) {
        const double top = 40 + i * 64;
        if (i == 1)
            p.fillRect(QRectF(191, top, 279, 64), QColor("#CFE4FA"));
        w.text({204, top + 20}, bold, QColor("#201F1E"), i == 1 ? sender : QString::fromUtf8(i % 2 ? "系统通知" : "Newsletter"));
        w.text({204, top + 38}, small, QColor("#605E5C"), i == 1 ? QStringLiteral("Re: 发票与收货信息") : QStringLiteral("Weekly digest #%1").arg(30 + i));
        w.text({204, top + 55}, small, QColor("#8A8886"), QStringLiteral("%1:%2").arg(9 + i).arg(10 + 7 * i));
    }
    // Reading pane headers.
    const double x0 = 492;
    w.text({x0, 66}, subject, QColor("#201F1E"), "Re: 发票与收货信息");
    w.text({x0, 96}, ui, QColor("#323130"), "From: ", sender, "name?", "");
    // One text call takes one value, so the name and the address on this line need two calls. The
    // second starts where the first ended, found by measuring the label, the name and a space. The
    // measurement must use the font that is drawn, or the parts overlap or drift apart.
    w.text({x0 + QFontMetricsF(ui).horizontalAdvance("From: " + sender + " "), 96}, ui, QColor("#323130"), "<", senderMail, "email", ">");
    const QString to = v.latin(), toMail = v.email(), ccMail = v.email();
    w.text({x0, 118}, ui, QColor("#323130"), "To: ", to, "name?");
    w.text({x0 + QFontMetricsF(ui).horizontalAdvance("To: " + to + " "), 118}, ui, QColor("#323130"), "<", toMail, "email", ">");
    w.text({x0, 140}, ui, QColor("#605E5C"), "Cc: ", ccMail, "email");
    w.text({x0, 162}, small, QColor("#8A8886"), "2024年6月3日 星期一 10:42");
    p.setPen(QColor("#E1DFDD"));
    p.drawLine(QPointF(x0, 176), QPointF(1160, 176));
    double by = 206;
    // Captures the baseline by reference and moves it down 24 units after each call, so the order
    // of the calls is the order on screen, and body("") leaves a blank line.
    auto body = [&](const QString& a, const QString& val = {}, const QString& kind = {}, const QString& b = {}) {
        w.text({x0, by}, ui, QColor("#252423"), a, val, kind, b);
        by += 24;
    };
    body("您好，");
    body("发票已开具，请核对以下收货信息：");
    body("收件人：", v.han(), "name");
    body("联系电话：", v.spacedMobile(), "phone");
    body("收货地址：", v.cnAddress(), "address");
    body("付款金额：", QStringLiteral("¥") + v.thousands(1200, 38000), "amount", "（含税）");
    body("");
    body("Best regards,");
    body(sender);
    body("Tel: ", QStringLiteral("+44 20 7946 %1").arg(v.digits(4)), "phone");
    body("", v.usStreet(), "address", QStringLiteral(", Portland, OR 97205"));
    p.end();
    d.finish();
    return d.fx;
}

inline Fixture desktopSheet(quint32 seed, bool fringes)
{
    Values v(seed);
    Desk d(QStringLiteral("desktop-sheet-%1").arg(seed), {1240, 560}, fringes);
    Writer w(d.fx.image, d.fx.items, d.t);
    QPainter& p = w.painter();
    const QFont cell = font(seed % 2 ? "Noto Sans CJK SC" : "DejaVu Sans Condensed", 12, false, !fringes),
                head = font("Noto Sans CJK SC", 12, true, !fringes), small = font("DejaVu Sans", 12, false, !fringes);
    windowChrome(p, 1240, "员工报销.xlsx", small);
    p.fillRect(QRectF(0, 31, 1240, 34), QColor("#F8F9FA"));
    w.text({10, 53}, small, QColor("#444"), "fx  ");
    // Nine edges for eight columns: the last one is the right border, used for the grid but not
    // for text. The heads array is indexed the same way, with an empty entry for the row-number
    // column.
    const double cols[] = {0, 40, 130, 260, 420, 610, 800, 960, 1240};
    const char* heads[] = {"", "姓名", "手机", "身份证号", "银行卡号", "邮箱", "报销金额", "备注"};
    const double top = 66, rowH = 24;
    p.fillRect(QRectF(0, top, 1240, rowH), QColor("#F1F3F4"));
    for (int c = 1; c < 8; ++c)
        w.text({cols[c] + 6, top + 17}, head, QColor("#202124"), QString::fromUtf8(heads[c]));
    // Row numbers run from 2, since the header counts as 1. Fifteen rows are numbered but the last
    // three stay empty, as at the end of a real sheet.
    for (int r = 0; r < 15; ++r) {
        const double y = top + rowH * (r + 1) + 17;
        w.text({cols[0] + 8, y}, small, QColor("#5F6368"), QString::number(r + 2));
        if (r >= 12)
            continue;
        // Rows 2, 5, 8 and 11 show a bare number and are marked "amount?", the other eight carry
        // the ¥ sign and are marked "amount". The kind and the text both depend on this flag and
        // must change together.
        const bool hasCurrency = r % 3 != 2;
        w.text({cols[1] + 6, y}, cell, Qt::black, "", v.han(), "name?");
        w.text({cols[2] + 6, y}, cell, Qt::black, "", r % 4 == 1 ? v.spacedMobile() : v.mobile(), "phone");
        w.text({cols[3] + 6, y}, cell, Qt::black, "", v.residentId(), "id");
        w.text({cols[4] + 6, y}, cell, Qt::black, "", r % 2 ? Values::grouped(v.card()) : v.card(), "card");
        if (r % 2 == 0)
            w.text({cols[5] + 6, y}, cell, Qt::black, "", v.email(), "email");
        const QString money = hasCurrency ? QStringLiteral("¥") + v.thousands(80, 9999) : v.thousands(80, 9999);
        // Right-aligns the amount 6 units before the next column's edge: a text 60 units wide
        // starts at 960 - 6 - 60 = 894. Measuring works in 1x units in both modes, because the
        // painter's transform does the stretching.
        const double mw = QFontMetricsF(cell).horizontalAdvance(money);
        w.text({cols[7] - 6 - mw, y}, cell, Qt::black, "", money, hasCurrency ? "amount" : "amount?");
        w.text({cols[7] + 6, y}, cell, QColor("#5F6368"), QString::fromUtf8(r % 3 ? "差旅" : "已审核"));
    }
    p.setPen(QColor("#DADCE0"));
    // Sixteen rows, the header and fifteen below it, need seventeen lines. They are drawn after
    // the text, so a line would cover any glyph that reaches it.
    for (int r = 0; r <= 16; ++r)
        p.drawLine(QPointF(0, top + rowH * r), QPointF(1240, top + rowH * r));
    for (double x : cols)
        p.drawLine(QPointF(x, top), QPointF(x, top + rowH * 16));
    p.end();
    d.finish();
    return d.fx;
}

inline Fixture desktopCheckout(quint32 seed, bool fringes)
{
    Values v(seed);
    Desk d(QStringLiteral("desktop-checkout-%1").arg(seed), {1100, 680}, fringes);
    Writer w(d.fx.image, d.fx.items, d.t);
    QPainter& p = w.painter();
    const char* family = seed % 2 ? "DejaVu Sans" : "DejaVu Serif";
    const QFont label = font(family, 13, false, !fringes), input = font(family, 14, false, !fringes),
                title = font(family, 18, true, !fringes), small = font("DejaVu Sans", 12, false, !fringes);
    windowChrome(p, 1100, "Checkout – Example Store", small);
    p.fillRect(QRectF(0, 31, 1100, 36), QColor("#F1F3F4"));
    p.setPen(QColor("#BDC1C6"));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(90, 37, 700, 24), 12, 12);
    // The digits at the end of the URL are passed with an empty kind: a number that looks like
    // data but is not labelled as any.
    w.text({106, 54}, small, QColor("#3C4043"), "https://shop.example.com/checkout?step=payment&session=",
           v.digits(6), "");
    w.text({80, 110}, title, QColor("#202124"), "Billing details");
    double y = 150;
    // The box is filled with white, so the value has to be drawn after it. Each call moves y down
    // by 44, and the optional width changes the box but does not clip a longer value.
    auto field = [&](const char* lab, const QString& value, const char* kind, double width = 420) {
        w.text({80, y + 19}, label, QColor("#5F6368"), QString::fromUtf8(lab));
        p.setPen(QColor("#9AA0A6"));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(250, y, width, 30), 4, 4);
        w.text({260, y + 20}, input, QColor("#202124"), "", value, kind);
        y += 44;
    };
    field("Full name", v.latin(), "name");
    field("E-mail", v.email(), "email");
    field("Phone", QStringLiteral("(%1) %2-%3").arg(v.n(201, 989)).arg(v.n(200, 989)).arg(v.digits(4)), "phone");
    field("Billing address", v.usStreet(), "address");
    field("City / ZIP", QStringLiteral("Portland, OR 97%1").arg(v.digits(3)), "", 300);
    y += 14;
    w.text({80, y}, title, QColor("#202124"), "Payment");
    y += 24;
    field("Cardholder", v.latin(), "name");
    field("Card number", Values::grouped(v.card()), "card");
    // The month is padded to two digits, so March becomes 03; the year is drawn from 25 to 31 and
    // needs no padding.
    field("Expiry", QStringLiteral("%1/%2").arg(v.n(1, 12), 2, 10, QChar('0')).arg(v.n(25, 31)), "expiry?", 100);
    // Order summary on the right.
    p.setPen(QColor("#DADCE0"));
    p.setBrush(QColor("#FAFAFA"));
    p.drawRect(QRectF(730, 90, 330, 260));
    w.text({750, 120}, label, QColor("#202124"), "Order summary");
    w.text({750, 150}, label, QColor("#202124"), "Order No. ", QStringLiteral("SO-%1").arg(v.digits(8)), "order");
    w.text({750, 180}, label, QColor("#202124"), "Subtotal  ", QStringLiteral("$") + v.amount(20, 900), "amount");
    w.text({750, 210}, label, QColor("#202124"), "Shipping  ", QStringLiteral("$") + v.amount(3, 25), "amount");
    w.text({750, 250}, title, QColor("#202124"), "Total ", QStringLiteral("$") + v.amount(30, 990), "amount");
    p.end();
    d.finish();
    return d.fx;
}

inline Fixture desktop(quint32 seed)
{
    // Parity decides the fringes and the remainder by 3 the layout, so six seeds in a row cover
    // the three layouts in both modes: 501 is a fringed mail, 502 a grey sheet, 503 a fringed
    // checkout, and 504 a grey mail. The layouts choose their font by parity too, so here font and
    // fringes change together.
    const bool fringes = seed % 2 == 1;
    switch (seed % 3) {
    case 0: return desktopMail(seed, fringes);
    case 1: return desktopSheet(seed, fringes);
    default: return desktopCheckout(seed, fringes);
    }
}

// ----- 2. mobile payment records at 3x ------------------------------------------------------------
inline Fixture payRecords(quint32 seed)
{
    Values v(seed);
    const double scale = 3.0;
    // The image is three times the layout's 375 x 812 units, and this factor must equal `scale`,
    // which sets the painter's transform. The five records end at 100 + 5 * 133 = 765, so a sixth
    // would run off the picture.
    Fixture fx{QStringLiteral("pay-records-%1").arg(seed), "pay-records",
               QImage(QSize(375, 812) * 3, QImage::Format_ARGB32_Premultiplied), {}};
    fx.image.fill(QColor("#F5F5F5"));
    Writer w(fx.image, fx.items, QTransform::fromScale(scale, scale));
    QPainter& p = w.painter();
    const char* family = seed % 2 ? "Noto Sans CJK SC" : "Noto Sans CJK HK";
    const QFont title = font(family, 17, true), row = font(family, 14), meta = font(family, 12),
                money = font("DejaVu Sans", 15, true);
    p.fillRect(QRectF(0, 0, 375, 88), Qt::white);
    w.text({16, 20}, meta, Qt::black, "9:41");
    w.text({140, 66}, title, Qt::black, "账单详情");
    double y = 100;
    for (int i = 0; i < 5; ++i) {
        const bool in = i % 2 == 1;
        p.fillRect(QRectF(0, y, 375, 132), Qt::white);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(in ? "#F5A623" : "#1AAD19"));
        p.drawEllipse(QPointF(34, y + 30), 16, 16);
        // In record 0 this name appears twice, in the heading as "name?" and again after a label
        // as "name", so the same text is planted under two kinds.
        const QString who = v.han();
        w.text({62, y + 26}, row, Qt::black, in ? "转账-来自" : "转账-转给", who, "name?");
        const QString amt = (in ? QStringLiteral("+") : QStringLiteral("-"));
        const QString value = QStringLiteral("¥") + v.thousands(8, in ? 60000 : 4000);
        // Sign and amount are measured together so that the whole ends at x = 359, but the sign is
        // passed as the text before the value. The planted part therefore begins at ¥, without the
        // plus or minus.
        const double aw = QFontMetricsF(money).horizontalAdvance(amt + value);
        w.text({359 - aw, y + 28}, money, QColor(in ? "#E64340" : "#111111"), amt, value, "amount");
        // The five records take one branch each, so a picture holds each form of details once.
        // With more records, the extra ones would fall into the default branch.
        switch (i) {
        case 0:
            w.text({62, y + 50}, meta, QColor("#888"), "对方户名：", who, "name");
            w.text({62, y + 70}, meta, QColor("#888"), "付款方式：招商银行储蓄卡(", v.digits(4), "card?", ")");
            break;
        case 1:
            w.text({62, y + 50}, meta, QColor("#888"), "收款卡号：", Values::grouped(v.card()), "card");
            w.text({62, y + 70}, meta, QColor("#888"), "付款人电话：", v.mobile(), "phone");
            break;
        case 2:
            w.text({62, y + 50}, meta, QColor("#888"), "订单号：", v.digits(28), "order");
            w.text({62, y + 70}, meta, QColor("#888"), "银行卡：**** **** **** ", v.digits(4), "card?");
            break;
        case 3:
            w.text({62, y + 50}, meta, QColor("#888"), "流水号：", v.digits(8) + QStringLiteral("ZF") + v.digits(10), "order");
            w.text({62, y + 70}, meta, QColor("#888"), "户名：", v.han(), "name");
            break;
        default:
            w.text({62, y + 50}, meta, QColor("#888"), "商户单号：", QStringLiteral("M") + v.digits(18), "order?");
            w.text({62, y + 70}, meta, QColor("#888"), "到账银行卡：", v.card(), "card");
            break;
        }
        // The month is a single digit behind a literal 0, and the other fields start at 10, so the
        // fields come out two digits wide without padding.
        w.text({62, y + 92}, meta, QColor("#AAA"), QStringLiteral("2024-0%1-%2 %3:%4:%5")
                                                       .arg(v.n(1, 9)).arg(v.n(10, 28)).arg(v.n(10, 23)).arg(v.n(10, 59)).arg(v.n(10, 59)));
        p.setPen(QColor("#EEEEEE"));
        p.drawLine(QPointF(62, y + 131), QPointF(375, y + 131));
        y += 133;
    }
    p.end();
    // Runs once the painter has ended. Compression keeps pixels in place, so the ink lists remain
    // valid.
    jpegRoundTrip(fx.image, 80);
    return fx;
}

// ----- 3. train and plane e-tickets at 2x -----------------------------------------------------------
inline Fixture eticket(quint32 seed)
{
    Values v(seed);
    const bool train = seed % 2 == 1;
    Fixture fx{QStringLiteral("eticket-%1").arg(seed), "eticket", QImage(QSize(420, 700) * 2, QImage::Format_ARGB32_Premultiplied), {}};
    fx.image.fill(QColor("#EEF3F8"));
    Writer w(fx.image, fx.items, QTransform::fromScale(2, 2));
    QPainter& p = w.painter();
    const QFont big = font("Noto Sans CJK SC", 22, true), row = font("Noto Sans CJK SC", 14),
                mono = font("Noto Sans Mono", 14), meta = font("Noto Sans CJK SC", 12);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(14, 20, 392, 660), 12, 12);
    p.fillRect(QRectF(14, 20, 392, 56), QColor(train ? "#2A6FDB" : "#0F4C81"));
    w.text({30, 56}, font("Noto Sans CJK SC", 16, true), Qt::white, train ? "电子客票 · 行程信息提示" : "E-TICKET ITINERARY / 电子客票行程单");
    double y = 120;
    // The font is passed by pointer so that it can be left out; null means the normal row font.
    // The lambda adds 34 to y after each line, while the large heading is drawn outside it and
    // adds 44 itself.
    auto line = [&](const QString& a, const QString& value = {}, const QString& kind = {}, const QString& b = {},
                    const QFont* f = nullptr) {
        w.text({34, y}, f ? *f : row, QColor("#222"), a, value, kind, b);
        y += 34;
    };
    if (train) {
        w.text({34, y}, big, Qt::black, QStringLiteral("G%1  杭州东 → 北京南").arg(v.n(10, 999)));
        y += 44;
        line(QStringLiteral("2024年%1月%2日  %3:%4开").arg(v.n(1, 12)).arg(v.n(1, 28)).arg(v.n(6, 21)).arg(v.n(10, 59)));
        line(QStringLiteral("%1车%2%3号  二等座").arg(v.n(1, 16), 2, 10, QChar('0')).arg(v.n(1, 17)).arg(v.pick({"A", "B", "C", "D", "F"})));
        line("乘车人：", v.han(), "name");
        line("证件号码：", v.residentId(), "id");
        // The visible ends are cut from a complete number: six characters, eight asterisks and
        // four more characters keep the length at 18.
        const QString masked = v.residentId();
        line("同行人证件：", masked.left(6) + QStringLiteral("********") + masked.right(4), "id?");
        line("票价：", QStringLiteral("¥") + v.amount(90, 900), "amount");
        line("订单号：", QStringLiteral("E") + v.digits(9), "order");
        line("电子客票号：", v.digits(7) + QStringLiteral("0") + v.digits(3) + QStringLiteral("D") + v.digits(9), "order?");
        line("联系电话：", v.mobile(), "phone");
        line("请凭购票时所使用的有效身份证件原件检票乘车。", {}, {}, {}, &meta);
    } else {
        w.text({34, y}, big, Qt::black, QStringLiteral("PVG → FRA   LH7%1").arg(v.n(10, 99)));
        y += 44;
        const QString pax = v.latin().toUpper().replace(' ', '/');
        line("Passenger Name: ", pax, "name");
        line("Passport No. ", QStringLiteral("E") + v.digits(8), "id");
        line("Ticket Number: ", QStringLiteral("220-") + v.digits(10), "order?");
        line("Booking Ref: ", QStringLiteral("%1%2%3").arg(v.pick({"K", "Q", "X"})).arg(v.digits(2)).arg(v.pick({"ZT", "PL", "RM"})), "order?");
        line("Phone: ", QStringLiteral("+86 ") + v.spacedMobile(), "phone");
        line("E-mail: ", v.email(), "email");
        line("Fare: ", QStringLiteral("CNY ") + v.thousands(2000, 19000), "amount");
        line("Taxes: ", QStringLiteral("CNY ") + v.amount(90, 900), "amount");
        line("Frequent flyer: LH ", v.digits(15), "order?");
    }
    // A QR code near the bottom, drawn as a block pattern (not planted: a barcode is its own kind).
    p.end();
    jpegRoundTrip(fx.image, 82);
    return fx;
}

// ----- 4. passport data page with a machine-readable zone ------------------------------------------------
inline QString mrzField(QString s, int length)
{
    // Spaces become the filler '<', short text is padded with it on the right and long text is
    // cut, so the result has exactly `length` characters.
    s = s.toUpper().replace(' ', '<');
    while (s.size() < length)
        s += '<';
    return s.left(length);
}
// Weights 7, 3, 1 repeat over the characters; digits count as themselves, '<' as 0 and letters as
// A = 10 up to Z = 35. For 900315 the sum is 63 + 0 + 0 + 21 + 3 + 5 = 92, so the digit is 2.
// Letters must already be upper case, since the formula subtracts 'A'.
inline int mrzCheck(const QString& s)
{
    static const int weights[] = {7, 3, 1};
    int sum = 0;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        const int value = c.isDigit() ? c.unicode() - '0' : c == '<' ? 0 : c.unicode() - 'A' + 10;
        sum += value * weights[i % 3];
    }
    return sum % 10;
}

inline Fixture passport(quint32 seed)
{
    Values v(seed);
    const double scale = 1.5;
    Fixture fx{QStringLiteral("passport-%1").arg(seed), "passport", QImage(QSize(880, 620) * scale, QImage::Format_ARGB32_Premultiplied), {}};
    QLinearGradient g(0, 0, fx.image.width(), fx.image.height());
    g.setColorAt(0, QColor("#F3EEE2"));
    g.setColorAt(1, QColor("#E5EEE8"));
    {
        // This painter lives in its own block so that it ends before the Writer below starts on
        // the same image; Qt does not allow two active painters on one image. It works in real
        // pixels, while the Writer uses units of 1.5 pixels.
        QPainter bg(&fx.image);
        bg.fillRect(fx.image.rect(), g);
        bg.setRenderHint(QPainter::Antialiasing);
        // Seventy waves 14 pixels apart reach down 980 pixels, past the image height of 930, so
        // the pattern covers the page. A larger page would need more of them.
        for (int i = 0; i < 70; ++i) {
            bg.setPen(QPen(QColor(150, 170, 190, 55), 1));
            QPainterPath path(QPointF(0, i * 14));
            for (int x = 0; x <= fx.image.width(); x += 12)
                path.lineTo(x, i * 14 + 9 * std::sin(x / 37.0 + i * 0.7) + 5 * std::cos(x / 11.0));
            bg.drawPath(path);
        }
    }
    Writer w(fx.image, fx.items, QTransform::fromScale(scale, scale));
    QPainter& p = w.painter();
    const QFont label = font("Noto Sans CJK SC", 10), value = font("DejaVu Sans", 15, true), mrz = font("DejaVu Sans Mono", 17);
    const QColor labelInk("#4A5A6A"), ink("#1B1B1B");
    w.text({40, 38}, font("Noto Sans CJK SC", 16, true), QColor("#7A2020"), "中华人民共和国  护照  PASSPORT");
    p.fillRect(QRectF(40, 70, 180, 230), QColor("#D8D4CC"));
    p.setBrush(QColor("#A08C7A"));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(130, 160), 48, 60);
    p.drawRoundedRect(QRectF(60, 220, 140, 80), 40, 40);
    const QString passportNo = QStringLiteral("E") + v.digits(8);
    const QString surname = v.pick({"LIN", "HUANG", "CHEN", "LIANG", "SONG", "HAN"}), given = v.pick({"XIAOFENG", "WANTING", "LIWEI", "JIAXIN", "WENBO"});
    const int year = v.n(1965, 2002), month = v.n(1, 12), day = v.n(1, 28);
    static const char* months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    // Puts the value 20 units under its label. The label is a separate text call without a kind,
    // so the ink of the value holds nothing of the label.
    auto field = [&](double x, double y, const char* lab, const QString& val, const char* kind) {
        w.text({x, y}, label, labelInk, QString::fromUtf8(lab));
        w.text({x, y + 20}, value, ink, "", val, kind);
    };
    field(250, 84, "类型/Type", "P", "");
    field(340, 84, "国家码/Country Code", "CHN", "");
    field(560, 84, "护照号/Passport No.", passportNo, "id");
    field(250, 132, "姓/Surname", surname + QStringLiteral("  ") + QString(), "name?");
    field(250, 180, "名/Given names", given, "name?");
    field(250, 228, "出生日期/Date of birth", QStringLiteral("%1 %2 %3").arg(day, 2, 10, QChar('0')).arg(months[month - 1]).arg(year), "birth?");
    field(560, 228, "性别/Sex", v.n(0, 1) ? "M" : "F", "");
    field(250, 276, "签发日期/Date of issue", QStringLiteral("%1 %2 %3").arg(v.n(1, 28), 2, 10, QChar('0')).arg(months[v.n(0, 11)]).arg(v.n(2016, 2023)), "");
    field(560, 276, "有效期至/Date of expiry", QStringLiteral("%1 %2 %3").arg(v.n(1, 28), 2, 10, QChar('0')).arg(months[v.n(0, 11)]).arg(v.n(2026, 2033)), "");
    const QString line1 = mrzField(QStringLiteral("P<CHN") + surname + QStringLiteral("<<") + given, 44);
    // Uses the same year, month and day as the printed date of birth, so the page and the zone
    // agree. The year is cut to two digits: 1978 becomes 78 and 2001 becomes 01.
    const QString birth = QString::asprintf("%02d%02d%02d", year % 100, month, day);
    const QString expiry = QString::asprintf("%02d%02d%02d", v.n(26, 33), v.n(1, 12), v.n(1, 28));
    QString line2 = passportNo + QString::number(mrzCheck(passportNo)) + QStringLiteral("CHN") + birth +
                    QString::number(mrzCheck(birth)) + (v.n(0, 1) ? "M" : "F") + expiry + QString::number(mrzCheck(expiry));
    line2 = mrzField(line2 + QStringLiteral("<<<<<<<<<<<<<<"), 42);
    line2 += QStringLiteral("<") + QString::number(mrzCheck(line2));
    p.fillRect(QRectF(20, 500, 840, 100), QColor(255, 255, 255, 90));
    w.text({36, 540}, mrz, ink, "", line1, "mrz");
    w.text({36, 578}, mrz, ink, "", line2, "mrz");
    p.end();
    ocrfix::cameraEffects(fx.image, seed, 0.12, 4, 72);
    return fx;
}

// ----- 5. photographed thermal receipt -----------------------------------------------------------------
inline Fixture thermalReceipt(quint32 seed)
{
    Values v(seed);
    Fixture fx{QStringLiteral("thermal-%1").arg(seed), "thermal", QImage(560, 1250, QImage::Format_ARGB32_Premultiplied), {}};
    fx.image.fill(QColor("#F4F2EC"));
    // No transform is passed, so coordinates here are real pixels of the 560 x 1250 paper. The
    // flat corners given to quadToQuad and the 560 in the curl formula repeat this size and must
    // change with it.
    Writer w(fx.image, fx.items);
    QPainter& p = w.painter();
    const QFont f = font(seed % 2 ? "Noto Sans Mono" : "DejaVu Sans Mono", 21), head = font("Noto Sans CJK SC", 26, true),
                cjk = font("Noto Sans CJK SC", 21);
    const QColor ink(78, 78, 84);
    w.text({150, 70}, head, ink, "便利蜂 · 购物小票");
    double y = 120;
    auto line = [&](const QFont& ff, const QString& a, const QString& value = {}, const QString& kind = {}, const QString& b = {}) {
        w.text({36, y}, ff, ink, a, value, kind, b);
        y += 36;
    };
    line(cjk, "门店电话：", QStringLiteral("0755-") + QString::number(v.n(2000, 8999)) + v.digits(4), "phone");
    line(cjk, "收银员：", QStringLiteral("%1").arg(v.n(1000, 9999)), "");
    line(f, QStringLiteral("2024-05-%1 %2:%3").arg(v.n(10, 28)).arg(v.n(10, 22)).arg(v.n(10, 59)));
    line(f, "--------------------------------");
    for (const char* item : {"矿泉水 550ml", "三明治", "酸奶 x2", "湿巾"}) {
        const QString price = v.amount(2, 39);
        w.text({36, y}, cjk, ink, QString::fromUtf8(item));
        // Prices end at x = 520. The width is measured with the monospaced font used for the
        // price, not with the one used for the item name on the same line. Item prices are passed
        // without a kind; the total below has one.
        const double pw = QFontMetricsF(f).horizontalAdvance(price);
        w.text({520 - pw, y}, f, ink, price);
        y += 36;
    }
    line(f, "--------------------------------");
    line(cjk, "合计：", QStringLiteral("¥") + v.amount(20, 160), "amount");
    line(cjk, "银行卡：", QStringLiteral("622588******") + v.digits(4), "card?");
    line(cjk, "会员手机：", v.mobile(), "phone");
    line(cjk, "订单号：", v.digits(18), "order");
    line(f, "--------------------------------");
    line(cjk, "客服热线：", QStringLiteral("400-") + v.digits(3) + QStringLiteral("-") + v.digits(4), "phone?");
    line(cjk, "谢谢惠顾，欢迎再次光临");
    p.end();
    // Faded thermal print: the ink fades in broad bands and lifts towards the paper.
    QRandomGenerator rng(seed * 13 + 5);
    const double phase = rng.bounded(6.28);
    for (int yy = 0; yy < fx.image.height(); ++yy) {
        auto* row = reinterpret_cast<QRgb*>(fx.image.scanLine(yy));
        // Fade runs between 0.20 and 0.70 down the page, and the factor inside lift() scales it by
        // 0.6 to 1.0 across it. At an effective 0.5, red ink of 78 becomes 78 + (244 - 78) * 0.5 =
        // 161.
        const double fade = 0.45 + 0.25 * std::sin(yy / 140.0 + phase);
        for (int xx = 0; xx < fx.image.width(); ++xx) {
            const QRgb c = row[xx];
            auto lift = [&](int ch, int paper) { return int(ch + (paper - ch) * fade * (0.8 + 0.2 * std::sin(xx / 57.0))); };
            // The paper constants equal the fill colour #F4F2EC, so blank paper has nothing to
            // lift and stays even. If the fill changes, these must follow, or the bands would show
            // in the paper as well.
            row[xx] = qRgb(lift(qRed(c), 0xF4), lift(qGreen(c), 0xF2), lift(qBlue(c), 0xEC));
        }
    }
    // On a table, photographed from an angle, the paper curled (a sine across its width).
    QImage table(1200, 1600, QImage::Format_ARGB32_Premultiplied);
    ocrfix::deskBackground(table, QColor("#6F6A66"), QColor("#3C3936"));
    const QPolygonF from({QPointF(0, 0), QPointF(560, 0), QPointF(560, 1250), QPointF(0, 1250)});
    const QPolygonF to({QPointF(320, 130), QPointF(930, 190), QPointF(960, 1480), QPointF(250, 1420)});
    QTransform t;
    QTransform::quadToQuad(from, to, t);
    // quadToQuad maps paper to photo, but warp() asks for each output pixel where it comes from,
    // hence the inverse.
    const QTransform inv = t.inverted();
    // The remainder is taken first and then multiplied, so the amplitude is 9, 12 or 15 pixels
    // depending on the seed.
    const double amplitude = 9 + seed % 3 * 3;
    warp(fx, table.size(), [&](QPointF out) {
        const QPointF flat = inv.map(out);
        // The sine is zero at both side edges and largest at the middle column, x = 280. There the
        // sample is taken higher up on the flat paper, so the print appears pushed down in the
        // middle. The second term adds a slow ripple of 4 pixels along the length.
        return QPointF(flat.x(), flat.y() - amplitude * std::sin(M_PI * flat.x() / 560.0) + 4 * std::sin(flat.y() / 180.0));
    }, table);
    // Low contrast and a soft camera.
    {
        // Shrinking to three quarters and enlarging back to the old size blurs the picture without
        // moving anything, so the ink found by warp() still fits.
        QImage small = fx.image.scaled(fx.image.size() * 0.75, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        fx.image = small.scaled(fx.image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    ocrfix::cameraEffects(fx.image, seed, 0.3, 6, 78);
    return fx;
}

// ----- 6. a screenshot resent through messengers: shrunk to 0.7, JPEG twice ----------------------------------
inline Fixture resent(quint32 seed)
{
    Values v(seed);
    Fixture fx{QStringLiteral("resent-%1").arg(seed), "resent", QImage(QSize(390, 760) * 3, QImage::Format_ARGB32_Premultiplied), {}};
    fx.image.fill(QColor("#F2F2F2"));
    Writer w(fx.image, fx.items, QTransform::fromScale(3, 3));
    QPainter& p = w.painter();
    const char* family = seed % 2 ? "Noto Sans CJK SC" : "Noto Serif CJK SC";
    const QFont row = font(family, 14), bold = font(family, 15, true), meta = font(family, 12);
    p.fillRect(QRectF(0, 0, 390, 90), QColor("#FF5000"));
    w.text({150, 66}, font(family, 17, true), Qt::white, "订单详情");
    p.fillRect(QRectF(12, 104, 366, 120), Qt::white);
    w.text({28, 134}, bold, Qt::black, "", v.han(), "name?", QStringLiteral("   ") );
    w.text({150, 134}, bold, Qt::black, "", v.mobile().left(3) + QStringLiteral("****") + v.digits(4), "phone?");
    // The address is cut to 14 characters before it is drawn, so the planted value is the
    // shortened text. A nine-character street, a three-digit number and 号 leave one character of
    // the estate's name.
    w.text({28, 162}, row, QColor("#333"), "收货地址：", v.cnAddress().left(14), "address");
    w.text({28, 188}, row, QColor("#333"), "联系电话：", v.spacedMobile(), "phone");
    p.fillRect(QRectF(12, 236, 366, 330), Qt::white);
    double y = 268;
    auto line = [&](const QString& a, const QString& value = {}, const QString& kind = {}, const QString& b = {}) {
        w.text({28, y}, row, QColor("#333"), a, value, kind, b);
        y += 30;
    };
    line("订单编号：", v.digits(19), "order");
    line("支付宝交易号：", v.digits(28), "order?");
    line("创建时间：2024-06-0" + QString::number(v.n(1, 9)) + " 20:1" + QString::number(v.n(0, 9)));
    line("实付款：", QStringLiteral("¥") + v.amount(30, 3000), "amount");
    line("发票抬头：个人");
    line("开票邮箱：", v.email(), "email");
    line("退款至：", Values::grouped(v.card()), "card");
    line("身份证：", v.residentId(), "id");
    line("备注：请放快递柜，电话 ", v.mobile(), "phone");
    p.end();
    // Shrinks the 1170 x 2280 screenshot and takes the ink along. It comes before the compression,
    // so the JPEG blocks form on the small text and are not smoothed away by the scaling.
    rescale(fx, 0.7);
    // The first quality is 40, 44, 48 or 52 and the second 55, 50 or 45. They follow the seed by 4
    // and by 3, so twelve seeds in a row give the twelve different pairs.
    jpegRoundTrip(fx.image, 40 + int(seed % 4) * 4);
    jpegRoundTrip(fx.image, 55 - int(seed % 3) * 5);
    return fx;
}

// ----- 7. mixed-script lines at 12-14 px, 1x ----------------------------------------------------------------
inline Fixture mixedScript(quint32 seed)
{
    Values v(seed);
    Fixture fx{QStringLiteral("mixed-%1").arg(seed), "mixed", QImage(900, 560, QImage::Format_ARGB32_Premultiplied), {}};
    fx.image.fill(seed % 2 ? QColor("#FFFFFF") : QColor("#FBFAF6"));
    Writer w(fx.image, fx.items);
    const int px = 12 + int(seed % 3);
    const char* family = seed % 2 ? "Noto Sans CJK SC" : "Noto Sans CJK TC";
    const QFont f = font(family, px, false, true);
    const QColor ink("#1F1F1F");
    double y = 30;
    const double step = px * 1.9;
    // Draws at the current baseline without moving it; next() does that as a separate step. A call
    // without next() would put the following line on top of this one.
    auto line = [&](const QString& a, const QString& value = {}, const QString& kind = {}, const QString& b = {}) -> double {
        const double width = w.text({24, y}, f, ink, a, value, kind, b);
        return width;
    };
    auto next = [&] { y += step; };
    line("请把对账单发到 ", v.email(), "email", " 并抄送财务，谢谢。"); next();
    line("退款链接 https://pay.example.cn/refund?order=", v.digits(12), "", "&lang=zh 已失效"); next();
    {
        const QString user = v.email();
        line("订阅确认：https://news.example.com/confirm?email=", user, "email", "&src=app"); next();
    }
    line("总机 ", QStringLiteral("+86 21 6") + v.digits(3) + QStringLiteral(" ") + v.digits(4), "phone", " 转 8" + v.digits(3) + "，工作日 9:00-18:00"); next();
    line("Office: ", QStringLiteral("(%1) %2-%3").arg(v.n(212, 989)).arg(v.n(201, 989)).arg(v.digits(4)), "phone", " ext. 2" + v.digits(2) + "（美国）"); next();
    auto money = [&](const QString& before, const QString& sym, const QString& value, const QString& after) {
        // Only the sign and the number are what the rules find; a prefix such as "HK" or "NT" before "$" is not planted.
        const double x0 = 24 + QFontMetricsF(f).horizontalAdvance(before);
        // HK$ splits into the prefix HK, drawn as plain text, and a planted value that starts at
        // $. A sign that does not end in $, such as "RMB " or €, has no prefix and is planted
        // whole, including the space after the letters.
        const QString prefix = sym.endsWith('$') ? sym.left(sym.size() - 1) : QString();
        const QString planted = (prefix.isEmpty() ? sym : QStringLiteral("$")) + value;
        w.text({24, y}, f, ink, before + prefix);
        // The value starts after the measured widths of the text and the prefix, from the same
        // left edge of 24 that line() uses. This call must keep the same font as the one before
        // it, or a gap or overlap appears inside the sign.
        w.text({x0 + QFontMetricsF(f).horizontalAdvance(prefix), y}, f, ink, "", planted, "amount", after);
        next();
    };
    money("机票差价 ", QStringLiteral("€"), v.amount(30, 900), "，酒店另付");
    money("伦敦住宿押金 ", QStringLiteral("£"), v.thousands(100, 3000), " 已退回");
    money("港币报销 ", QStringLiteral("HK$"), v.thousands(100, 20000), "（含手续费）");
    money("台北分公司垫付 ", QStringLiteral("NT$"), v.thousands(1000, 90000), " 元整");
    money("美元账户入账 ", QStringLiteral("US$"), v.thousands(100, 50000), "，汇率 7.1");
    money("合同金额 ", QStringLiteral("RMB "), v.thousands(10000, 900000), "，分三期支付");
    money("本月结算 ", QStringLiteral("CNY "), v.thousands(100, 90000), "，请查收");
    money("会员价 ", QStringLiteral("¥"), v.amount(9, 999), " 起");
    line("联系人：", v.han(), "name", "（工作日联系）");
    next();
    line("Email 我：", v.email(), "email", "（周末不回）");
    w.painter().end();
    return fx;
}

// Gives seven pictures per seed, grouped by seed, and an empty list for zero or less. The images
// are all held in memory at once, and one payment record alone takes about 11 MB (1125 x 2436
// pixels of 4 bytes). With perKind below 6, some desktop layouts are missing in one of their two
// rendering modes.
inline std::vector<Fixture> allFixtures(int perKind)
{
    std::vector<Fixture> out;
    for (int i = 0; i < perKind; ++i) {
        // Seeds run on from 501, so raising perKind adds pictures and leaves the earlier ones as
        // they were.
        const quint32 seed = 501 + i;
        out.push_back(desktop(seed));
        out.push_back(payRecords(seed));
        out.push_back(eticket(seed));
        out.push_back(passport(seed));
        out.push_back(thermalReceipt(seed));
        out.push_back(resent(seed));
        out.push_back(mixedScript(seed));
    }
    return out;
}

} // namespace heldout2
