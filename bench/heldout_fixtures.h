// A second, held-out set of generated images for measuring the whole detection pass. None of
// its layouts, fonts, sizes or values is used by ocr_fixtures.h, and nothing in the detection
// code is tuned on it: it stands in for images made by other people. Screenshots are drawn at
// 13-16 px text and scaled by 1.25 or 2 as phones do, many of them are recompressed as JPEG
// at quality 50-70 as messengers resend them; the photographed page is warped in perspective,
// tilted 2-4 degrees, blurred, unevenly lit and printed on textured paper; the card sits on a
// guilloche background. Deterministic for a seed.
#pragma once

#include "ocr_fixtures.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <QLinearGradient>
#include <QRadialGradient>

namespace heldout {

using ocrfix::Fixture;
using ocrfix::Item;
using ocrfix::Writer;
using ocrfix::font;

// ----- values ------------------------------------------------------------------------------------
class Values {
public:
    // The product wraps at 32 bits, and since the multiplier is odd, different seeds still give
    // different generator seeds. Neighbouring fixture seeds such as 301 and 302 therefore start
    // far apart.
    explicit Values(quint32 seed) : rng_(seed * 2654435761u + 97) {}
    // Both ends are included: bounded() leaves out its upper limit, hence the + 1. n(1, 28) can
    // return 1 and 28. The caller must keep lo <= hi.
    int n(int lo, int hi) { return int(rng_.bounded(lo, hi + 1)); }
    // N is deduced from the array or from a braced list written in the call, so a list can grow
    // without touching an index range. One call makes one draw. The literals must be UTF-8, as the
    // Chinese lists are.
    template <size_t N> QString pick(const char* const (&list)[N]) { return QString::fromUtf8(list[n(0, int(N) - 1)]); }
    // Leading zeros are possible, so the result is a string of digits and not a number to be
    // parsed and printed again.
    QString digits(int count)
    {
        QString s;
        for (int i = 0; i < count; ++i)
            s += QChar('0' + n(0, 9));
        return s;
    }
    // A number of `length` digits that starts with `prefix` and passes the Luhn check.
    QString luhn(const QString& prefix, int length)
    {
        // One place is left free for the check digit. The prefix must be shorter than `length`;
        // for 19 digits and a four-digit prefix, 14 random digits are added here.
        QString s = prefix + digits(length - 1 - int(prefix.size()));
        int sum = 0;
        for (int i = 0; i < s.size(); ++i) {
            int d = s[s.size() - 1 - i].unicode() - '0';
            // i counts from the right of the number while it still lacks its check digit, so the
            // digit next to the check digit is the first one doubled. For the payload 62 the 2
            // becomes 4 and the 6 stays, which makes the sum 10.
            if (i % 2 == 0) {
                d *= 2;
                if (d > 9)
                    d -= 9;
            }
            sum += d;
        }
        // The outer % 10 matters when the sum is already a multiple of ten: a sum of 67 gives 3,
        // while 70 gives 10 and must become 0 to remain one digit.
        return s + QChar('0' + (10 - sum % 10) % 10);
    }
    // The last group takes whatever is left: 16 digits print as 4-4-4-4 and 19 digits as
    // 4-4-4-4-3. Empty input gives an empty string. No space is added before the first group, so
    // the planted value starts at its first character.
    static QString grouped(const QString& s, int group = 4)
    {
        QString out;
        for (int i = 0; i < s.size(); i += group)
            out += (i ? QStringLiteral(" ") : QString()) + s.mid(i, group);
        return out;
    }
    // Both lengths occur because layouts and grouping differ between them; the prefix counts
    // towards the length in either case.
    QString unionPay() { return luhn(pick({"6217", "6228", "6212", "6230", "6225"}), n(0, 1) ? 19 : 16); }
    QString visa() { return luhn(QStringLiteral("4") + digits(5), 16); }
    QString mobile() { return pick({"133", "147", "153", "166", "181", "189", "199", "136"}) + digits(8); }
    QString residentId(int yearLo = 1955, int yearHi = 2006)
    {
        QString s = pick({"320102", "420106", "610113", "500103", "370202", "210203", "130104"});
        // Six region digits, eight date digits and three serial digits make the 17 characters the
        // checksum loop below indexes. Days stop at 28 so that the date exists in every month,
        // February included.
        s += QString::number(n(yearLo, yearHi)) + QString::asprintf("%02d%02d", n(1, 12), n(1, 28)) + digits(3);
        static const int weights[] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
        int sum = 0;
        for (int i = 0; i < 17; ++i)
            sum += (s[i].unicode() - '0') * weights[i];
        // The string is a lookup table from the weighted sum modulo 11 to the check character. A
        // sum of 200 leaves remainder 2 and gives X, so callers must treat the number as text.
        return s + QChar("10X98765432"[sum % 11]);
    }
    // An IBAN of the country with right check digits: `bban` is letters and digits.
    static QString iban(const QString& country, const QString& bban)
    {
        // The check digits are computed with the country code moved behind the body and 00
        // standing in their place. That order is part of the checksum; prepending the country here
        // would give different digits.
        const QString moved = bban + country + QStringLiteral("00");
        // The number is too long for a built-in integer, so only the remainder is carried along.
        // With body 1 and country DE the remainders run 1, 16, 62, 38, 89, and 98 - 89 gives the
        // check digits 09.
        int r = 0;
        for (QChar c : moved) {
            if (c.isDigit())
                r = (10 * r + (c.unicode() - '0')) % 97;
            else
                r = (100 * r + (c.toUpper().unicode() - 'A' + 10)) % 97;
        }
        // r lies between 0 and 96, so 98 - r lies between 2 and 98. The zero padding keeps results
        // below ten two characters wide.
        return country + QString::asprintf("%02d", 98 - r) + bban;
    }
    QString ibanAny()
    {
        // The country decides the length and the alphabet of the body: the DE and ES bodies are
        // digits only, with totals of 22 and 24 characters, while the NL body starts with four
        // letters and totals 18.
        switch (n(0, 3)) {
        case 0: return iban("DE", digits(18));
        case 1: return iban("FR", digits(10) + "ABCDE"[n(0, 4)] + digits(10));
        case 2: return iban("NL", QStringLiteral("ABNA") + digits(10));
        default: return iban("ES", digits(20));
        }
    }
    QString hanName() { return pick({"周子轩", "吴思远", "郑雨桐", "孙浩然", "马晓燕", "胡建国", "郭美琪", "何嘉怡"}); }
    QString hantName() { return pick({"蔡宜蓁", "鄭宇翔", "謝佩珊", "許文傑", "曾淑惠", "羅志明"}); }
    QString latinName() { return pick({"Oliver Bennett", "Charlotte Hayes", "Daniel Okafor", "Sophie Turner", "Marcus Lee"}); }
    QString email()
    {
        static const char* users[] = {"o.bennett", "chayes", "dan_okafor", "sophie.t", "m.lee", "zixuan.zhou", "siyuan_w"};
        static const char* hosts[] = {"proton.me", "qq.com", "163.com", "gmail.com", "mail.example.co.uk", "outlook.com"};
        return pick(users) + QString::number(n(2, 999)) + '@' + pick(hosts);
    }
    // A full mainland address down to the flat: city, district, road, estate, building,
    // unit and room.
    QString flatAddress()
    {
        static const char* cities[] = {"南京市鼓楼区中山北路", "武汉市武昌区中南路", "西安市雁塔区科技路",
                                       "重庆市渝中区解放碑民族路", "青岛市市南区香港中路", "成都市锦江区红星路"};
        static const char* estates[] = {"阳光花园", "金色家园", "翠湖小区", "锦绣华庭", "滨江花园"};
        // Neither list contains 号, so the one after the house number is the first in the address;
        // guillocheCard() relies on that to split the text. The room joins a floor and a two-digit
        // flat: floor 12 and flat 3 print as 1203室.
        return pick(cities) + QString::number(n(3, 399)) + QStringLiteral("号") + pick(estates) +
               QString::number(n(1, 28)) + QStringLiteral("栋") + QString::number(n(1, 4)) + QStringLiteral("单元") +
               QString::number(n(1, 32)) + QString::asprintf("%02d", n(1, 6)) + QStringLiteral("室");
    }
    QString hantAddress()
    {
        static const char* list[] = {"臺北市大安區復興南路一段390號5樓", "新竹市東區光復路二段101號",
                                     "香港九龍旺角彌敦道625號8樓B室", "臺南市中西區民族路二段76號3樓",
                                     "香港灣仔軒尼詩道288號12樓"};
        // Whole addresses are drawn, not parts, so two calls for one form can return the same
        // text.
        return pick(list);
    }

private:
    // Shared by all the drawing methods, and each draw advances it. Adding, removing or moving a
    // draw in a fixture changes the values that come after it for the same seed.
    QRandomGenerator rng_;
};

// ----- drawing helpers -----------------------------------------------------------------------------
// A barcode or QR code drawn in `at` (logical units of the writer); planted as a "barcode"
// whose ink is every dark pixel of the code in the image.
inline void drawCode(Writer& w, QImage& image, std::vector<Item>& items, ZXing::BarcodeFormat format,
                     const std::string& text, QRectF at, const QTransform& t)
{
    // No quiet zone is requested from the encoder, so the caller has to leave blank space around
    // `at`. The size is truncated to whole units.
    const auto bits = ZXing::MultiFormatWriter(format).setMargin(0).encode(text, int(at.width()), int(at.height()));
    QPainter& p = w.painter();
    // The cell size comes from the matrix that was returned and not from the requested size, so
    // the code fills `at` exactly even if the two differ.
    const double sx = at.width() / bits.width(), sy = at.height() / bits.height();
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x)
            if (bits.get(x, y))
                p.fillRect(QRectF(at.x() + x * sx, at.y() + y * sy, sx, sy), Qt::black);
    Item item{QStringLiteral("barcode"), QString::fromStdString(text), {}, true};
    // The same cells are painted a second time on a blank mask of the image's size. Reading dark
    // pixels from the image itself would also pick up other drawing near the code. One byte per
    // pixel lets the scan below index a row directly.
    QImage mask(image.size(), QImage::Format_Grayscale8);
    // A new QImage has undefined contents, so without this fill stray bytes could be taken for
    // ink.
    mask.fill(0);
    QPainter m(&mask);
    // `t` must be the transform that the writer's painter uses. With another one the code would
    // still look right in the image, but its recorded ink would lie elsewhere.
    m.setTransform(t);
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x)
            if (bits.get(x, y))
                m.fillRect(QRectF(at.x() + x * sx, at.y() + y * sy, sx, sy), Qt::white);
    // Painting must be finished before the mask's rows are read.
    m.end();
    for (int y = 0; y < mask.height(); ++y) {
        const uchar* row = mask.constScanLine(y);
        for (int x = 0; x < mask.width(); ++x)
            if (row[x] > 127)
                item.ink.push_back(QPoint(x, y));
    }
    items.push_back(std::move(item));
}

// Uses the camera routine for its compression step: the two arguments that photographedPage() sets
// to 0.25 and 5 are zero here, and a constant takes the place of its seed, so only the quality
// varies between calls.
inline void jpeg(QImage& image, int quality) { ocrfix::cameraEffects(image, 1, 0.0, 0, quality); }

// A small round face-like glyph as messengers draw emoji.
inline void emoji(QPainter& p, QPointF centre, double r, QColor c)
{
    // Pen and brush are restored at the end, so a caller can draw a face between its own shapes
    // without setting them again.
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(centre, r, r);
    p.setBrush(QColor(40, 30, 20));
    p.drawEllipse(centre + QPointF(-r * 0.35, -r * 0.25), r * 0.12, r * 0.16);
    p.drawEllipse(centre + QPointF(r * 0.35, -r * 0.25), r * 0.12, r * 0.16);
    p.setPen(QPen(QColor(40, 30, 20), r * 0.1));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. Starting
    // at 200 degrees and spanning 140 ends at 340, which is the lower part of the ellipse and so a
    // smile.
    p.drawArc(QRectF(centre.x() - r * 0.5, centre.y() - r * 0.3, r, r * 0.8), 200 * 16, 140 * 16);
    p.restore();
}

// ----- 1. messenger chat in dark mode, 15 px text at 2x, resent as JPEG ---------------------------------
inline Fixture messengerDark(quint32 seed)
{
    Values v(seed);
    const double scale = 2.0;
    const QSizeF logical(390, 844);
    // The image is 780 by 1688 pixels, but the coordinates below are logical units on a 390 by 844
    // screen; the transform given to the writer does the scaling.
    Fixture fx{QStringLiteral("msg-dark-%1").arg(seed), "msg-dark",
               QImage((logical * scale).toSize(), QImage::Format_ARGB32_Premultiplied), {}};
    fx.image.fill(QColor("#0B141A"));
    const QTransform t = QTransform::fromScale(scale, scale);
    Writer w(fx.image, fx.items, t);
    QPainter& p = w.painter();
    const char* family = seed % 2 ? "DejaVu Sans" : "Noto Sans CJK SC";
    const QFont body = font(family, 15), meta = font("DejaVu Sans", 11), head = font(family, 16, true);
    const QColor inBubble("#202C33"), outBubble("#005C4B"), text("#E9EDEF"), grey("#8696A0");
    p.fillRect(QRectF(0, 0, 390, 92), QColor("#202C33"));
    // The last digit of the seed is the last digit of the clock: seed 301 shows 21:41.
    w.text({18, 24}, font("DejaVu Sans", 13, true), text, "21:4" + QString::number(seed % 10));
    p.setBrush(QColor("#6B7C85"));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(48, 64), 17, 17);
    // The name goes in as plain text without a kind, so it is not labelled as a value, unlike the
    // name sent in a message further down.
    w.text({74, 62}, head, text, v.hanName());
    w.text({74, 80}, meta, grey, "online");
    struct Msg {
        bool out;
        QString before, value, kind, after;
        // Entries that stop before this field get false, which is why only the messages with a
        // face spell it out.
        bool smile = false;
    };
    // Drawn before the list because three slices of the same number are needed: its eleven digits
    // are shown as 3-4-4 behind the country code.
    const QString phoneA = v.mobile();
    const QString card = v.unionPay();
    const std::vector<Msg> msgs = {
        {false, "在吗？明早几点到", "", "", "", true},
        {true, "8:30左右，到了打我电话", "", "", ""},
        {false, "好 我号码换了 ", "+86 " + phoneA.left(3) + "-" + phoneA.mid(3, 4) + "-" + phoneA.mid(7), "phone", ""},
        {true, "收到 ★", "", "", ""},
        {false, "钱转这张卡就行 ", Values::grouped(card), "card", ""},
        {false, "户名：", v.hanName(), "name", ""},
        {true, "已转 ", QStringLiteral("¥%1.00").arg(v.n(200, 4800)), "amount", " ✓", true},
        {false, "快递寄到 ", v.flatAddress(), "address", ""},
        {true, "邮箱发我 ", v.email(), "email", ""},
        {false, "我的身份证 ", v.residentId(), "id", " 帮我订票"},
        {true, "ok ♥ 周五 19:00 见", "", "", ""},
    };
    double y = 112;
    int i = 0;
    for (const Msg& m : msgs) {
        // The test sees the old value of i, so the date divider comes before the fifth message.
        // After it i counts from one, which is the number the time stamp below uses.
        if (i++ == 4) {
            p.setBrush(QColor("#182229"));
            p.drawRoundedRect(QRectF(150, y, 90, 20), 6, 6);
            w.text({167, y + 14}, meta, grey, "TODAY");
            y += 30;
        }
        // Wrapped at the bubble's width as messengers do, also inside a value: each piece of
        // a value on its own line is planted on its own.
        const QFontMetricsF fm(body);
        const double maxW = 270;
        // A run of neighbouring characters on one line that are either all part of the value or
        // all outside it. Each run becomes one text() call.
        struct Piece {
            QString text;
            bool value;
        };
        // Starts with one empty line so that lines.back() is valid for the first character.
        std::vector<std::vector<Piece>> lines(1);
        double lineW = 0;
        // Line and width carry over from one call to the next, so a value continues on the line
        // where the text before it stopped. It steps through single UTF-16 units, so message texts
        // should stay within the characters that need just one, as these do.
        auto add = [&](const QString& text, bool value) {
            for (QChar c : text) {
                const double cw = fm.horizontalAdvance(c);
                // A character that reaches the limit exactly still fits. If each advance were 15
                // units, 18 characters would fill the 270 and the nineteenth would start a new
                // line.
                if (lineW + cw > maxW) {
                    lines.emplace_back();
                    lineW = 0;
                }
                // A fresh line has no run yet, and a change between value and plain text also
                // needs a new one; otherwise the label would cover characters that do not belong
                // to the value.
                if (lines.back().empty() || lines.back().back().value != value)
                    lines.back().push_back({QString(), value});
                lines.back().back().text += c;
                lineW += cw;
            }
        };
        // The calls must follow reading order because they share the current line. An empty string
        // adds no run, so a message without a value plants nothing.
        add(m.before, false);
        add(m.value, true);
        add(m.after, false);
        double widest = 0;
        for (const auto& l : lines) {
            double lw = 0;
            for (const Piece& pc : l)
                lw += fm.horizontalAdvance(pc.text);
            widest = std::max(widest, lw);
        }
        const double bw = widest + 62, bh = 14 + 22.0 * lines.size();
        // Sent messages are placed from the right edge. The widest bubble, 270 + 62 = 332 units,
        // starts at 48 and so still fits on the screen.
        const double x = m.out ? 390 - 10 - bw : 10;
        p.setPen(Qt::NoPen);
        p.setBrush(m.out ? outBubble : inBubble);
        p.drawRoundedRect(QRectF(x, y, bw, bh), 8, 8);
        for (size_t li = 0; li < lines.size(); ++li) {
            double lx = x + 9;
            // text() returns how far it advanced, and adding that up puts each run directly after
            // the one before. A run passes its characters either as plain text or as a value with
            // its kind, with the other arguments empty.
            for (const Piece& pc : lines[li])
                lx += w.text({lx, y + 24 + 22.0 * li}, body, text, pc.value ? QString() : pc.text,
                             pc.value ? pc.text : QString(), pc.value ? m.kind : QString());
        }
        // The minutes run from 13 for the first message to 43 for the eleventh, so they have two
        // digits without padding.
        w.text({x + bw - 38, y + bh - 6}, meta, grey, QStringLiteral("%1:%2").arg(20 + i % 3).arg(10 + 3 * i));
        if (m.smile)
            emoji(p, QPointF(x + bw + 14, y + bh / 2), 8, QColor("#F5C33B"));
        y += bh + 8;
    }
    p.setBrush(QColor("#202C33"));
    p.drawRoundedRect(QRectF(10, 790, 320, 40), 20, 20);
    emoji(p, QPointF(32, 810), 9, QColor("#8696A0"));
    w.text({50, 815}, body, grey, "Message");
    // The painter has to let go of the image before the JPEG step rewrites it; the same order is
    // kept in the other fixtures.
    p.end();
    // Gives quality 50, 60 or 70; seed 301 leaves remainder 1 and gets 60.
    jpeg(fx.image, 50 + int(seed % 3) * 10);
    return fx;
}

// ----- 2. bank transfer confirmation, 14 px at 1.25x, light ------------------------------------------------
inline Fixture bankTransfer(quint32 seed)
{
    Values v(seed);
    const double scale = 1.25 + (seed % 2) * 0.75; // 1.25x or 2x
    const QSizeF logical(414, 896);
    Fixture fx{QStringLiteral("bank-%1").arg(seed), "bank",
               QImage((logical * scale).toSize(), QImage::Format_ARGB32_Premultiplied), {}};
    fx.image.fill(QColor("#F4F5F7"));
    const QTransform t = QTransform::fromScale(scale, scale);
    Writer w(fx.image, fx.items, t);
    QPainter& p = w.painter();
    const QFont f = font("Noto Sans CJK SC", 14), small = font("Noto Sans CJK SC", 12), big = font("DejaVu Sans", 26, true);
    const QColor ink("#1F2329"), grey("#86909C");
    p.fillRect(QRectF(0, 0, 414, 150), QColor("#C7161E"));
    w.text({150, 50}, font("Noto Sans CJK SC", 16, true), Qt::white, "转账成功");
    // The part after the comma starts at 100 and the cents at 10, so neither needs zero padding.
    // Amounts run from ¥1,100.10 to ¥49,999.99.
    const QString amountText = QStringLiteral("¥%1,%2.%3").arg(v.n(1, 49)).arg(v.n(100, 999)).arg(v.n(10, 99));
    w.text({120, 110}, big, Qt::white, "", amountText, "amount");
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(12, 166, 390, 470), 10, 10);
    // Drawn once and used in two rows, so the same name is expected twice in this image.
    const QString payee = v.hanName();
    const QString own = v.unionPay();
    // Two masked groups are printed whether the number has 16 or 19 digits. Only its first and
    // last four digits appear in the image, so the full number must not be expected from it.
    const QString masked = own.left(4) + " **** **** " + own.right(4);
    const QString full = v.unionPay();
    // A fixed seven-digit start and 13 random digits make 20 digits in a row, longer than the card
    // numbers on the same page.
    const QString serial = QStringLiteral("%1%2").arg(2024051).arg(v.digits(13));
    const QString hkd = QStringLiteral("%1.%2").arg(v.n(100, 9000)).arg(v.n(10, 99));
    struct Row {
        QString label, value, kind;
    };
    const std::vector<Row> rows = {
        {"收款户名", payee, "name?"},
        {"户名", payee, "name?"},
        {"收款账号", Values::grouped(full), "card"},
        {"收款银行", "招商银行 深圳分行", ""},
        {"付款卡号", masked, "card?"},
        {"手续费", "CNY 0.00", "amount"},
        {"汇率参考", "HK$ " + hkd, "amount?"},
        {"附言", "房租 5月", ""},
        {"交易时间", "2024-05-18 16:42:09", ""},
        {"流水号", serial, "order"},
    };
    double y = 200;
    for (const Row& r : rows) {
        w.text({28, y}, f, grey, r.label);
        // Values are aligned on the right at 386, so the start depends on the text width. It has
        // to be measured with the font that draws it.
        const double vx = 386 - QFontMetricsF(f).horizontalAdvance(r.value);
        w.text({vx, y}, f, ink, "", r.value, r.kind);
        // The row is planted a second time without its first two letters: for HK$ 512.30 the extra
        // item is $ 512.30. Its start is moved by the width of HK so that it lies on the glyphs
        // already drawn.
        if (r.kind == "amount?")
            w.plantOnly({vx + QFontMetricsF(f).horizontalAdvance(QStringLiteral("HK")), y}, f, r.value.mid(2), "amount");
        y += 44;
    }
    // An overseas transfer below: IBAN and a euro amount.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(12, 650, 390, 170), 10, 10);
    w.text({28, 680}, f, ink, "跨境汇款 SWIFT");
    w.text({28, 710}, small, grey, "IBAN");
    w.text({28, 732}, f, ink, "", Values::grouped(v.ibanAny()), "iban");
    w.text({28, 766}, small, grey, "金额");
    w.text({28, 790}, f, ink, "", QStringLiteral("€%1.%2").arg(v.n(50, 2400)).arg(v.n(10, 99)), "amount");
    w.text({230, 790}, f, ink, "", QStringLiteral("CNY %1.00").arg(v.n(300, 18000)), "amount");
    w.text({100, 870}, small, grey, "客服热线 95555   版本 9.3.1");
    p.end();
    // Seeds divisible by three stay uncompressed, so 301 and 302 are recompressed and 303 is not.
    if (seed % 3 != 0)
        jpeg(fx.image, 62);
    return fx;
}

// ----- 3. food-delivery / courier order, 13 px at 2x -----------------------------------------------------------
inline Fixture deliveryOrder(quint32 seed)
{
    Values v(seed);
    const double scale = 2.0;
    const QSizeF logical(375, 812);
    Fixture fx{QStringLiteral("delivery-%1").arg(seed), "delivery",
               QImage((logical * scale).toSize(), QImage::Format_ARGB32_Premultiplied), {}};
    fx.image.fill(QColor("#FFF8E6"));
    const QTransform t = QTransform::fromScale(scale, scale);
    Writer w(fx.image, fx.items, t);
    QPainter& p = w.painter();
    // Odd seeds use the sans face and even ones the serif face for the body text; the banner title
    // keeps the sans face.
    const char* family = seed % 2 ? "Noto Sans CJK SC" : "Noto Serif CJK SC";
    const QFont f = font(family, 13), fb = font(family, 15, true), small = font(family, 11);
    const QColor ink("#333333"), grey("#999999");
    p.fillRect(QRectF(0, 0, 375, 120), QColor("#FFD100"));
    w.text({130, 50}, font("Noto Sans CJK SC", 17, true), ink, "订单已送达");
    w.text({90, 80}, small, ink, "感谢您对骑手的耐心等待 ☺");
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(10, 130, 355, 190), 8, 8);
    w.text({22, 158}, fb, ink, "老街鸡公煲（万达店）");
    const char* dishes[] = {"招牌鸡公煲 中份", "米饭 x2", "冰镇酸梅汤 500ml"};
    for (int i = 0; i < 3; ++i) {
        w.text({22, 186.0 + 26 * i}, f, ink, QString::fromUtf8(dishes[i]));
        // Dish prices have no currency sign and no kind. Only the total below, which has the sign,
        // is planted as an amount.
        w.text({310, 186.0 + 26 * i}, f, ink, QStringLiteral("%1.%2").arg(v.n(3, 68)).arg(v.n(0, 9)));
    }
    w.text({200, 300}, f, ink, "实付 ", QStringLiteral("¥%1.80").arg(v.n(30, 140)), "amount");
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(10, 330, 355, 230), 8, 8);
    // One number is used twice, masked beside the contact's name and in full as the spare number,
    // so both forms appear in the same image. The courier's number further down is a separate
    // draw.
    const QString phone = v.mobile();
    const QString masked = phone.left(3) + "****" + phone.right(4);
    w.text({22, 358}, fb, ink, "配送信息");
    w.text({22, 386}, f, grey, "联系人：", v.hanName(), "name");
    w.text({160, 386}, f, grey, "", masked, "phone?");
    w.text({22, 412}, f, grey, "收货地址：");
    w.text({22, 434}, f, ink, "", v.flatAddress(), "address");
    w.text({22, 460}, f, grey, "备用电话 ", phone, "phone");
    w.text({22, 486}, f, grey, "骑手 李师傅 ", v.mobile(), "phone");
    w.text({22, 512}, f, grey, "送达时间 18:42   距离 2.3km");
    w.text({22, 538}, f, grey, "发票邮箱 ", v.email(), "email");
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(10, 570, 355, 150), 8, 8);
    w.text({22, 598}, fb, ink, "订单信息");
    // 19 digits, the same length as the longer card numbers that unionPay() makes; the label in
    // front and the kind mark it as an order number.
    w.text({22, 626}, f, grey, "订单编号：", v.digits(19), "order");
    w.text({22, 652}, f, grey, "运单号：", QStringLiteral("YT%1").arg(v.digits(13)), "order");
    w.text({22, 678}, f, grey, "下单时间 2024-05-18 17:56");
    w.text({22, 704}, f, grey, "支付方式 在线支付");
    p.end();
    if (seed % 2)
        jpeg(fx.image, 68);
    return fx;
}

// ----- 4. boarding pass with a PDF417 and a QR code -----------------------------------------------------------
inline Fixture boardingPass(quint32 seed)
{
    Values v(seed);
    Fixture fx{QStringLiteral("ticket-%1").arg(seed), "ticket", QImage(1500, 640, QImage::Format_ARGB32_Premultiplied), {}};
    fx.image.fill(QColor("#E9EEF3"));
    // The identity transform: here logical units are pixels. drawCode() is given the same object,
    // which keeps the recorded ink on the printed codes.
    const QTransform t;
    Writer w(fx.image, fx.items, t);
    QPainter& p = w.painter();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(30, 30, 1440, 580), 24, 24);
    p.fillRect(QRectF(30, 30, 1440, 90), QColor("#1B4F8F"));
    const QFont head = font("DejaVu Sans", 30, true), label = font("DejaVu Sans Mono", 16), val = font("DejaVu Sans", 28, true);
    const QFont cjk = font("Noto Sans CJK SC", 22);
    const QColor ink("#10243E"), grey("#5B6B7F");
    w.text({60, 90}, head, Qt::white, "BOARDING PASS  登机牌");
    // Kept in variables because the printed name and the contents of both codes must agree.
    const QString surname = v.pick({"ZHOU", "WU", "ZHENG", "SUN", "MA", "HU"});
    const QString given = v.pick({"ZIXUAN", "SIYUAN", "YUTONG", "HAORAN", "XIAOYAN"});
    w.text({60, 160}, label, grey, "NAME OF PASSENGER / 旅客姓名");
    w.text({60, 200}, val, ink, "", surname + "/" + given, "name?");
    w.text({60, 250}, label, grey, "FROM");
    w.text({60, 290}, val, ink, "SHANGHAI PVG");
    w.text({400, 250}, label, grey, "TO");
    w.text({400, 290}, val, ink, "CHENGDU TFU");
    w.text({700, 250}, label, grey, "FLIGHT");
    // The flight number is plain text, while the frequent-flyer number below has the same two
    // letters but nine digits and is planted as a value.
    w.text({700, 290}, val, ink, QStringLiteral("MU%1").arg(v.n(1000, 9999)));
    w.text({60, 340}, label, grey, "DATE  18MAY   BOARDING 07:35   GATE C52   SEAT 32K");
    w.text({60, 390}, cjk, ink, "证件号码 ", v.residentId(), "id");
    // The index range matches the seven letters of the string, so the terminating zero cannot be
    // picked. With the leading E and seven digits the number has nine characters.
    const QString passport = QStringLiteral("E") + QChar("ABCDFGH"[v.n(0, 6)]) + v.digits(7);
    w.text({60, 430}, cjk, ink, "护照 ", passport, "id");
    w.text({60, 470}, cjk, ink, "常旅客 ", QStringLiteral("MU%1").arg(v.digits(9)), "order?");
    w.text({60, 510}, cjk, ink, "电子客票号 ", QStringLiteral("781-%1").arg(v.digits(10)), "order?");
    w.text({60, 560}, font("DejaVu Sans", 14), grey, "Gate closes 20 minutes before departure. Version 4.2");
    // Both codes are drawn through the writer's painter, so they have to come before p.end().
    drawCode(w, fx.image, fx.items, ZXing::BarcodeFormat::PDF417,
             QStringLiteral("M1%1/%2 E%3 PVGTFUMU 5137 139Y032K0001 100").arg(surname, given, v.digits(6)).toStdString(),
             QRectF(1000, 150, 420, 150), t);
    drawCode(w, fx.image, fx.items, ZXing::BarcodeFormat::QRCode,
             QStringLiteral("https://t.example.cn/bp?n=%1&id=%2").arg(surname, v.digits(8)).toStdString(),
             QRectF(1150, 340, 220, 220), t);
    p.end();
    if (seed % 2 == 0)
        jpeg(fx.image, 70);
    return fx;
}

// ----- 5. Hong Kong / Taiwan traditional-Chinese form, 16 px at 1.25x ------------------------------------------
inline Fixture hantForm(quint32 seed)
{
    Values v(seed);
    const double scale = 1.25;
    // 1000 by 1100 pixels at 1.25 are 800 by 880 logical units, which leaves the table, ending at
    // 760, the same margin of 40 on both sides.
    Fixture fx{QStringLiteral("form-hk-tw-%1").arg(seed), "form-hk-tw", QImage(1000, 1100, QImage::Format_ARGB32_Premultiplied),
               {}};
    fx.image.fill(QColor("#FFFFFF"));
    const QTransform t = QTransform::fromScale(scale, scale);
    Writer w(fx.image, fx.items, t);
    QPainter& p = w.painter();
    const char* family = seed % 2 ? "Noto Serif CJK TC" : "Noto Sans CJK HK";
    const QFont f = font(family, 16), title = font(family, 22, true);
    const QColor ink("#000000"), labelBg("#F0EDE4");
    w.text({230, 40}, title, ink, "會員資料更新申請表");
    // Ten digits in all, grouped 4-3-3: the fixed 09, two drawn digits and two groups of three.
    const QString twPhone = QStringLiteral("09%1-%2-%3").arg(v.n(10, 89)).arg(v.digits(3)).arg(v.digits(3));
    // Eight digits after the country code, split 4-4. The first one comes from a short list, the
    // other seven are free.
    const QString hkPhone = QStringLiteral("+852 %1%2 %3").arg(QChar("5689"[v.n(0, 3)])).arg(v.digits(3)).arg(v.digits(4));
    // One letter, a 1 or a 2, and eight digits make ten characters. The letter is wrapped in a
    // QChar so that + joins text and does not add numbers.
    const QString twId = QChar('A' + v.n(0, 25)) + QString::number(v.n(1, 2)) + v.digits(8);
    struct Row {
        QString label, value, kind;
    };
    const std::vector<Row> rows = {
        {"姓名", v.hantName(), "name"},
        {"身分證字號", twId, "id?"},
        {"手機", twPhone, "phone"},
        {"聯絡電話", hkPhone, "phone"},
        {"電子郵件", v.email(), "email"},
        {"地址", v.hantAddress(), "address"},
        {"信用卡號碼", Values::grouped(v.visa()), "card"},
        {"申請日期", "2024年5月18日", ""},
    };
    // Labels fill 40 to 200 and values 200 to 760. Eight rows of 50 starting at 70 end at 470, and
    // the lines under the table are placed from rows.size(), so they move down if a row is added.
    const double left = 40, split = 200, right = 760, top = 70, rowH = 50;
    p.setPen(QPen(QColor("#7A7A7A"), 1));
    for (size_t i = 0; i < rows.size(); ++i) {
        // The shading goes first and the frame over it. The fill also covers part of the border
        // shared with the row above, which drawRect() then draws again.
        p.fillRect(QRectF(left, top + i * rowH, split - left, rowH), labelBg);
        p.drawRect(QRectF(left, top + i * rowH, right - left, rowH));
        p.drawLine(QPointF(split, top + i * rowH), QPointF(split, top + (i + 1) * rowH));
        w.text({left + 12, top + i * rowH + 32}, f, ink, rows[i].label);
        w.text({split + 12, top + i * rowH + 32}, f, ink, "", rows[i].value, rows[i].kind);
    }
    w.text({left, top + rows.size() * rowH + 40}, f, ink, "緊急聯絡人：", v.hantName(), "name?", "（配偶）");
    w.text({left, top + rows.size() * rowH + 72}, f, ink, "聯絡地址：", v.hantAddress(), "address");
    w.text({left, top + rows.size() * rowH + 104}, f, ink, "本人同意以上資料用於會員服務。表格編號 HK-0518-2");
    p.end();
    if (seed % 2 == 0)
        jpeg(fx.image, 58);
    return fx;
}

// ----- 6. English invoice letter, DejaVu Serif 15 px at 2x ------------------------------------------------------
inline Fixture englishLetter(quint32 seed)
{
    Values v(seed);
    const double scale = seed % 2 ? 2.0 : 1.25;
    const QSizeF logical(700, 900);
    Fixture fx{QStringLiteral("letter-en-%1").arg(seed), "letter-en",
               QImage((logical * scale).toSize(), QImage::Format_ARGB32_Premultiplied), {}};
    fx.image.fill(QColor("#FFFFFF"));
    const QTransform t = QTransform::fromScale(scale, scale);
    Writer w(fx.image, fx.items, t);
    // Seeds with remainder 2 modulo three get the sans face for the body; the bold lines stay in
    // serif.
    const QFont f = font(seed % 3 == 2 ? "DejaVu Sans" : "DejaVu Serif", 15), b = font("DejaVu Serif", 15, true);
    const QFont head = font("DejaVu Sans Condensed", 24, true);
    const QColor ink("#222222");
    struct Place {
        const char *street, *town;
    };
    static const Place uk[] = {{"47 Harrowby Road", "Sheffield S10 2FG"}, {"8 Kingsway Avenue", "Glasgow G14 9RN"},
                               {"115 Cheltenham Road", "Bristol BS6 5RA"}};
    static const Place us[] = {{"2210 Maple Grove Drive", "Columbus, OH 43215"}, {"75 Pinecrest Lane", "Portland, OR 97205"},
                               {"481 Harbor View Boulevard", "San Diego, CA 92101"}};
    // The index range has to match the three entries in each table; a new address is not drawn
    // until the upper bound is raised as well.
    const Place& from = uk[v.n(0, 2)];
    const Place& to = us[v.n(0, 2)];
    w.text({60, 70}, head, QColor("#2F4858"), "Brightwater Design Studio");
    // Street and town are planted as two items because they stand on separate lines.
    w.text({60, 100}, f, ink, "", QString::fromLatin1(from.street), "address");
    w.text({60, 120}, f, ink, "", QString::fromLatin1(from.town), "address");
    const QString ukPhone = QStringLiteral("+44 114 %1 %2").arg(v.digits(3)).arg(v.digits(4));
    w.text({60, 140}, f, ink, "Tel. ", ukPhone, "phone");
    const QString name = v.latinName();
    w.text({400, 200}, f, ink, "", name, "name?");
    w.text({400, 220}, f, ink, "", QString::fromLatin1(to.street), "address");
    w.text({400, 240}, f, ink, "", QString::fromLatin1(to.town), "address");
    w.text({60, 290}, b, ink, "Invoice No: ", QStringLiteral("BW-%1").arg(v.digits(5)), "order");
    w.text({60, 312}, f, ink, "Date: 18 May 2024    Terms: 30 days");
    // Takes the part before the first space: Sophie Turner is greeted as Sophie. The greeting is
    // plain text, and the full name in the address block is the planted one.
    w.text({60, 360}, f, ink, "Dear " + name.section(' ', 0, 0) + ",");
    w.text({60, 384}, f, ink, "Thank you for the commission. The balance of ", QStringLiteral("$%1.%2").arg(v.n(200, 4000)).arg(v.n(10, 99)), "amount", " is due");
    // Area code and exchange start at 201 and 200, so neither begins with 0 or 1 and both have
    // three digits without padding.
    w.text({60, 406}, f, ink, "by 17 June. You can reach me on ", QStringLiteral("(%1) %2-%3").arg(v.n(201, 989)).arg(v.n(200, 989)).arg(v.digits(4)), "phone", " or at");
    w.text({60, 428}, f, ink, "", v.email(), "email", ". Our London office is at");
    w.text({60, 450}, f, ink, "", QStringLiteral("%1 Gresham Street, London EC2V 7%2").arg(v.n(2, 90)).arg(QStringLiteral("NE")), "address", ".");
    w.text({60, 472}, f, ink, "Please quote order 2024-0518 and version 3.1 of the brief.");
    w.text({60, 520}, b, ink, "Payment details");
    w.text({60, 544}, f, ink, "Account name: Brightwater Design Ltd");
    // Four letters and 14 digits give a body of 18 characters and an IBAN of 22, printed as five
    // groups of four and one of two.
    w.text({60, 566}, f, ink, "IBAN: ", Values::grouped(Values::iban("GB", QStringLiteral("NWBK") + v.digits(14))), "iban");
    w.text({60, 588}, f, ink, "Card on file: ", Values::grouped(v.visa()), "card");
    w.text({60, 610}, f, ink, "Billing contact: ", QStringLiteral("1-800-%1-%2").arg(v.n(200, 989)).arg(v.digits(4)), "phone");
    w.text({60, 660}, f, ink, "Kind regards,");
    w.text({60, 684}, f, ink, "Harriet Cole");
    w.text({60, 706}, f, ink, "Mobile ", QStringLiteral("07%1 %2").arg(v.digits(3)).arg(v.digits(6)), "phone");
    w.text({60, 860}, font("DejaVu Sans", 11), QColor("#888888"), "Registered in England and Wales No. 09876543  VAT 123 4567 89");
    // This layout has no JPEG step, so the image keeps the edges as they were drawn.
    w.painter().end();
    return fx;
}

// ----- 7. photographed document: perspective, 2-4 degrees, blur, uneven light, paper texture -------------------
inline Fixture photographedPage(quint32 seed)
{
    Values v(seed);
    Fixture fx{QStringLiteral("photo-page-%1").arg(seed), "photo-page",
               QImage(3000, 2250, QImage::Format_ARGB32_Premultiplied), {}};
    ocrfix::deskBackground(fx.image, QColor("#9C8C7A"), QColor("#54483C"));
    const QSizeF page(2100, 1800);
    // Odd seeds tilt one way and even seeds the other, by 2, 3 or 4 degrees: 301 gives -3, 302
    // gives 4 and 303 gives -2.
    const double tilt = (seed % 2 ? -1 : 1) * (2.0 + (seed % 3) * 1.0);
    QTransform r;
    // The calls act on a point in reverse order: the page is centred on the origin, turned, then
    // moved to the middle of the image. The page centre (1050, 900) goes to (0, 0) and from there
    // to (1500, 1125). In another order the page would swing away from the middle.
    r.translate(1500, 1125);
    r.rotate(tilt);
    r.translate(-page.width() / 2, -page.height() / 2);
    const QPolygonF from({QPointF(0, 0), QPointF(page.width(), 0), QPointF(page.width(), page.height()),
                          QPointF(0, page.height())});
    QPolygonF to = r.map(from);
    // Moving three corners by different amounts turns the rotated rectangle into an uneven
    // quadrilateral, and that is what gives `t` its perspective. The corners run clockwise from
    // the top left, and the bottom right one stays.
    to[0] += QPointF(70, 40);
    to[1] += QPointF(-20, 60);
    to[3] += QPointF(30, -10);
    QTransform t;
    // Fills `t` with the mapping from flat page to tilted page. Both polygons need four corners in
    // the same order, or the page would be twisted or mirrored.
    QTransform::quadToQuad(from, to, t);
    // Paper texture: fibres and blotches, drawn before the text.
    {
        // The block ends this painter before the writer opens its own, since an image can have
        // only one active painter.
        QPainter p(&fx.image);
        p.setTransform(t);
        p.fillRect(QRectF(QPointF(0, 0), page), QColor("#EFEBE2"));
        // The texture has its own generator, so changing the number of fibres leaves the names and
        // numbers on the page as they were.
        QRandomGenerator rng(seed + 5);
        for (int i = 0; i < 2500; ++i) {
            QColor c = QColor("#D9D2C3");
            // Alpha runs from 40 to 99, so the fibres stay translucent over the paper colour.
            c.setAlpha(40 + int(rng.bounded(60)));
            p.setPen(QPen(c, 1 + rng.bounded(2)));
            const QPointF a(rng.bounded(page.width()), rng.bounded(page.height()));
            p.drawLine(a, a + QPointF(rng.bounded(30) - 15, rng.bounded(30) - 15));
        }
    }
    Writer w(fx.image, fx.items, t);
    QPainter& p = w.painter();
    const QFont f = font("Noto Serif CJK SC", 44), title = font("Noto Sans CJK SC", 62, true);
    const QColor ink("#262320");
    w.text({560, 150}, title, ink, "房屋租赁登记备案表");
    double y = 280;
    // Draws one line and moves y down by 95, so the order of the calls is the order on the page.
    // The closing rule uses the final y: nine lines from 280 put it at 1135.
    auto line = [&](const QString& before, const QString& value = {}, const QString& kind = {}, const QString& after = {}) {
        w.text({140, y}, f, ink, before, value, kind, after);
        y += 95;
    };
    p.setPen(QPen(QColor("#3A3A3A"), 3));
    p.drawLine(QPointF(120, 200), QPointF(1980, 200));
    line("承租人：", v.hanName(), "name?");
    line("公民身份号码：", v.residentId(), "id");
    line("手机号码：", v.mobile(), "phone", "（本人）");
    line("联系地址：", v.flatAddress(), "address");
    line("电子邮箱：", v.email(), "email");
    line("租金收款账户：", Values::grouped(v.unionPay()), "card");
    // The number is passed as a value but with an empty kind, unlike the labelled lines around it.
    line("备案编号：BA-2024-0518-", v.digits(4), "", "，登记日期 2024年5月18日。");
    line("本表一式三份，出租人、承租人、登记机关各执一份。");
    line("紧急联系人电话：", v.mobile(), "phone");
    p.drawLine(QPointF(120, y), QPointF(1980, y));
    p.end();
    // Camera: blur, uneven lighting with a shadow at one corner, noise and JPEG.
    {
        // Shrinking to 1800 by 1350 and enlarging again loses fine detail and so blurs the page.
        // The final size is the same as before, so the ink positions recorded earlier still fit
        // the image.
        QImage small = fx.image.scaled(fx.image.size() * 0.6, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        fx.image = small.scaled(fx.image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter shade(&fx.image);
        // The shadow is darkest near the top right corner, with alpha 110, falls to 40 at 1300
        // pixels from there and reaches zero at 2600. Beyond that radius the last, transparent
        // colour continues.
        QRadialGradient g(QPointF(2700, 200), 2600);
        g.setColorAt(0, QColor(0, 0, 0, 110));
        g.setColorAt(0.5, QColor(0, 0, 0, 40));
        g.setColorAt(1, QColor(0, 0, 0, 0));
        shade.fillRect(fx.image.rect(), g);
    }
    // Comes after the blur and the shadow; if it ran first, the rescaling would smooth its noise
    // and JPEG traces away.
    ocrfix::cameraEffects(fx.image, seed, 0.25, 5, 75);
    return fx;
}

// ----- 8. identity-card-like layout on a guilloche background --------------------------------------------------
inline Fixture guillocheCard(quint32 seed)
{
    Values v(seed);
    // Gives 1, 1.25 or 1.5; seed 301 is drawn at 1.25.
    const double scale = 1.0 + (seed % 3) * 0.25;
    const QSizeF logical(1012, 638);
    Fixture fx{QStringLiteral("card-guilloche-%1").arg(seed), "card-guilloche",
               QImage((logical * scale).toSize(), QImage::Format_ARGB32_Premultiplied), {}};
    const QTransform t = QTransform::fromScale(scale, scale);
    {
        // The background is painted and this painter closed before the writer starts, so the
        // pattern lies under the text and is not part of any planted item.
        QPainter p(&fx.image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setTransform(t);
        QLinearGradient g(0, 0, 1012, 638);
        g.setColorAt(0, QColor("#E3EEF0"));
        g.setColorAt(0.5, QColor("#F3EBDD"));
        g.setColorAt(1, QColor("#E4E9F3"));
        p.fillRect(QRectF(0, 0, 1012, 638), g);
        // Guilloche: families of phase-shifted sine curves and rosettes.
        for (int k = 0; k < 46; ++k) {
            QPainterPath path(QPointF(0, 320));
            // Steps of 4 land exactly on 1012, so the curves reach the right edge. Each k shifts
            // the two waves by a small phase, which spreads 46 similar curves into a band.
            for (int x = 0; x <= 1012; x += 4)
                path.lineTo(x, 319 + 240 * std::sin(x / 95.0 + k * 0.14) * std::cos(x / 310.0 - k * 0.05));
            p.setPen(QPen(QColor::fromHsv((190 + k * 3) % 360, 70, 200, 120), 1.1));
            p.drawPath(path);
        }
        for (int k = 0; k < 36; ++k) {
            QPainterPath rose;
            for (int a = 0; a <= 360; a += 3) {
                // Seven waves per turn give each rosette seven lobes, with a radius between 80 and
                // 160. A whole number of waves also makes the last point at 360 degrees meet the
                // first.
                const double rad = a * M_PI / 180, rr = 120 + 40 * std::sin(7 * rad + k * 0.2);
                const QPointF pt(780 + rr * std::cos(rad + k * 0.09), 250 + rr * std::sin(rad + k * 0.09));
                // The first point has to start the path; a lineTo() there would draw a stray line
                // from the origin.
                a ? rose.lineTo(pt) : rose.moveTo(pt);
            }
            p.setPen(QPen(QColor(200, 150, 120, 70), 1));
            p.drawPath(rose);
        }
        p.setPen(Qt::NoPen);
        // Half transparent, so the rosettes behind the photo area still show through.
        p.setBrush(QColor(170, 180, 190, 120));
        p.drawRoundedRect(QRectF(700, 110, 250, 310), 10, 10); // photo area
    }
    Writer w(fx.image, fx.items, t);
    const QFont label = font("Noto Sans CJK SC", 22), value = font("Noto Serif CJK SC", 26, true);
    const QFont mono = font("DejaVu Sans Mono", 34, true);
    const QColor labelInk("#3D6C8E"), ink("#141414");
    w.text({60, 70}, font("Noto Sans CJK SC", 30, true), QColor("#8E2F2F"), "居住证  RESIDENCE PERMIT");
    w.text({60, 130}, label, labelInk, "姓名");
    w.text({160, 130}, value, ink, "", v.hanName(), "name");
    w.text({60, 185}, label, labelInk, "性别  男     民族  回");
    w.text({60, 240}, label, labelInk, "出生");
    w.text({160, 240}, value, ink, "", QStringLiteral("%1年%2月%3日").arg(v.n(1960, 2000)).arg(v.n(1, 12)).arg(v.n(1, 28)), "birth");
    const QString addr = v.flatAddress();
    // The + 1 keeps 号 at the end of the first line. An address ending its street part in 88号 is
    // cut right after it, and estate, building and room go to the second line. Without that
    // character the cut would be 0 and the first line empty.
    const int cut = int(addr.indexOf(QStringLiteral("号"))) + 1;
    w.text({60, 295}, label, labelInk, "住址");
    w.text({160, 295}, value, ink, "", addr.left(cut), "address");
    w.text({160, 340}, value, ink, "", addr.mid(cut), "address");
    w.text({60, 420}, label, labelInk, "签发机关  ", QStringLiteral("%1公安局").arg(v.pick({"鼓楼区", "雁塔区", "渝中区"})), "authority");
    w.text({60, 470}, label, labelInk, "有效期限  ", QStringLiteral("2023.05.18-2043.05.18"), "validity");
    w.text({60, 560}, label, labelInk, "公民身份号码");
    w.text({260, 562}, mono, ink, "", v.residentId(), "id");
    w.painter().end();
    // Gives quality 55, 62 or 69 from the same remainder that sets the scale, so the smallest card
    // is also the most compressed one.
    jpeg(fx.image, 55 + int(seed % 3) * 7);
    return fx;
}

// Returns eight images per seed, ordered by seed and then by layout, all held in memory together;
// the photographed pages alone are 3000 by 2250 pixels each. A count of zero or less gives an
// empty list.
inline std::vector<Fixture> allFixtures(int perKind)
{
    std::vector<Fixture> out;
    for (int i = 0; i < perKind; ++i) {
        // The layouts choose fonts, scale and compression from the seed modulo 2 and modulo 3, so
        // six consecutive seeds cover every pairing of the two. With perKind below six some
        // variants are missing.
        const quint32 seed = 301 + i;
        out.push_back(messengerDark(seed));
        out.push_back(bankTransfer(seed));
        out.push_back(deliveryOrder(seed));
        out.push_back(boardingPass(seed));
        out.push_back(hantForm(seed));
        out.push_back(englishLetter(seed));
        out.push_back(photographedPage(seed));
        out.push_back(guillocheCard(seed));
    }
    return out;
}

} // namespace heldout
