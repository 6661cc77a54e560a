// Generated images for measuring text recognition: phone chat screenshots (light, dark and
// traditional Chinese), a receipt, a form and a photographed document, each with planted
// private values whose ink is recorded, and decoys. Deterministic for a seed.
#pragma once

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRandomGenerator>
#include <QString>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ocrfix {

// One planted value and where it can be seen. The kind and findable flag are filled in by
// Writer::plant, which strips the trailing "?" before storing, so code that reads items compares
// plain kinds such as "name". The ink list may be empty if the value was drawn wholly outside the
// image.
struct Item {
    QString kind; // phone, id, card, email, name, address, amount, order, iban
    QString text;
    // Image coordinates, not page coordinates, in row order from top to bottom and left to right
    // without duplicates. Any pixel with some coverage counts, so the soft antialiased fringe of
    // each glyph is included.
    std::vector<QPoint> ink; // pixels of the value's glyphs in the final image
    // Whether the detection rules are written to find the value (a name after "会员：" is
    // read but no rule looks for it). Marked in fixtures by a kind ending in "?".
    bool findable = true;
};

// An image together with its ground truth. The ink positions refer to this exact image, so a step
// that changes its size or geometry must remap every item as halfSize does, while a step that only
// changes pixel values may leave the items alone.
struct Fixture {
    QString name;
    QString kind; // chat-light, chat-dark, chat-hant, receipt, form, photo
    // The builders create it as 32-bit premultiplied ARGB, and the pixel loops depend on that
    // because they read each row as QRgb.
    QImage image;
    std::vector<Item> items;
};

// Sizes are in pixels rather than points, so the layout does not depend on the resolution stored
// in an image. Fractions are rounded to the nearest whole pixel, and the result must be at least 1
// because Qt rejects smaller pixel sizes.
inline QFont font(const char* family, double px, bool bold = false)
{
    QFont f;
    f.setFamilies({QString::fromLatin1(family)});
    f.setPixelSize(int(std::lround(px)));
    f.setBold(bold);
    return f;
}

// Draws text through one painter transform and records the ink of planted values.
class Writer {
public:
    // Keeps references to the image and the item list, so both must outlive the Writer. The
    // painter is opened on the image here and stays active until painter().end() or destruction,
    // and no second painter may be opened on that image in between.
    Writer(QImage& image, std::vector<Item>& items, QTransform transform = {})
        : image_(image), items_(items), transform_(transform), painter_(&image)
    {
        painter_.setRenderHint(QPainter::Antialiasing);
        painter_.setRenderHint(QPainter::TextAntialiasing);
        // From here on the coordinates given to text() and to painter() are page coordinates. The
        // same transform is reused in plant(), so setting another one directly on the painter
        // would move the drawing but not the recorded ink.
        painter_.setTransform(transform_);
    }
    QPainter& painter() { return painter_; }

    // Draws before + value + after at the baseline origin; the value is planted when kind is
    // not empty. Returns the width drawn.
    double text(QPointF origin, const QFont& f, QColor color, const QString& before, const QString& value = {},
                const QString& kind = {}, const QString& after = {})
    {
        // Font and pen stay changed on the shared painter after the call. Code that mixes text()
        // with its own lines or shapes has to set its pen again after each text() before drawing.
        painter_.setFont(f);
        painter_.setPen(color);
        // The three parts are drawn as one string, so the value sits where it would in running
        // text. Its start is then worked out from the advance width of the part before it, in the
        // same font.
        const QString all = before + value + after;
        painter_.drawText(origin, all);
        const QFontMetricsF fm(f);
        if (!kind.isEmpty() && !value.isEmpty())
            plant(origin + QPointF(fm.horizontalAdvance(before), 0), f, value, kind);
        return fm.horizontalAdvance(all);
    }

    // Plants a value already drawn at the baseline origin, without drawing it again.
    void plantOnly(QPointF origin, const QFont& f, const QString& value, const QString& kind)
    {
        // Used when part of a drawn value counts as a value of its own. Drawing it a second time
        // would darken the antialiased edges, so only the ink is computed, and the caller must
        // pass the exact baseline position of that part.
        plant(origin, f, value, kind);
    }

private:
    // Finds the ink by drawing the value alone on a small transparent mask with the same font,
    // hints and transform as the real drawing, then reading which mask pixels were touched. This
    // works on any background and keeps neighbouring text, rules and later noise out of the
    // result.
    void plant(QPointF origin, const QFont& f, const QString& value, const QString& kind)
    {
        const QFontMetricsF fm(f);
        // The box in page coordinates, from ascent to descent, with 4 units to spare on each side
        // because glyphs can reach a little past their advance width.
        const QRectF local(origin.x() - 4, origin.y() - fm.ascent() - 4, fm.horizontalAdvance(value) + 8,
                           fm.ascent() + fm.descent() + 8);
        // Under rotation or perspective the box becomes a slanted quadrilateral. mapRect gives its
        // upright bounding box, toAlignedRect rounds that outwards to whole pixels, and 2 more
        // pixels leave room for antialiasing.
        const QRect area = transform_.mapRect(local).toAlignedRect().adjusted(-2, -2, 2, 2);
        QImage mask(area.size(), QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        QPainter m(&mask);
        m.setRenderHint(QPainter::Antialiasing);
        m.setRenderHint(QPainter::TextAntialiasing);
        // With QTransform the left factor applies first: page to image, then image to mask by
        // subtracting the corner of the area. In the other order the shift would itself be rotated
        // or scaled, and the ink would land in the wrong place.
        m.setTransform(transform_ * QTransform::fromTranslate(-area.x(), -area.y()));
        m.setFont(f);
        m.setPen(Qt::black);
        m.drawText(origin, value);
        m.end();
        Item item{kind, value, {}, true};
        // A kind of "name?" is stored as kind "name" with findable false. A kind without the mark
        // is stored unchanged and stays findable.
        if (item.kind.endsWith(QLatin1Char('?'))) {
            item.kind.chop(1);
            item.findable = false;
        }
        for (int y = 0; y < mask.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
            for (int x = 0; x < mask.width(); ++x) {
                const QPoint p(area.x() + x, area.y() + y);
                // The mask starts transparent, so alpha is the glyph coverage whatever the text
                // colour. Pixels outside the image are dropped, which keeps every recorded point a
                // valid index into it.
                if (qAlpha(row[x]) > 0 && image_.rect().contains(p))
                    item.ink.push_back(p);
            }
        }
        // Added even when no ink was found, so the items match the planting calls one for one and
        // in call order.
        items_.push_back(std::move(item));
    }

    QImage& image_;
    std::vector<Item>& items_;
    QTransform transform_;
    QPainter painter_;
};

// ----- random private values ---------------------------------------------------------------
class Values {
public:
    // Every draw advances one shared generator. Adding, removing or reordering a call in a fixture
    // therefore changes all values drawn after it for the same seed, and results from before and
    // after such a change are no longer comparable.
    explicit Values(quint32 seed) : rng_(seed) {}
    // Both ends are included: bounded() leaves out its upper limit, hence the + 1. n(0, 9) can
    // give 0 and 9. lo must not be greater than hi.
    int n(int lo, int hi) { return int(rng_.bounded(lo, hi + 1)); }
    // Built as text one digit at a time, so leading zeros are kept and the length can exceed what
    // an integer type would hold.
    QString digits(int count)
    {
        QString s;
        for (int i = 0; i < count; ++i)
            s += QChar('0' + n(0, 9));
        return s;
    }
    QString phone()
    {
        // The range n(0, 6) below has to match these seven entries. With the eight random digits
        // the number has the 11 digits of a mainland mobile number.
        static const char* prefixes[] = {"138", "139", "150", "186", "177", "135", "158"};
        return QString::fromLatin1(prefixes[n(0, 6)]) + digits(8);
    }
    // Builds 17 digits, six for the region, eight for the birth date and three for the sequence,
    // then appends a computed check character to make 18. idCard() cuts the birth date out again
    // by position, so the layout must stay fixed.
    QString idNumber()
    {
        static const char* regions[] = {"110105", "310104", "440305", "510107", "330106"};
        QString s = QString::fromLatin1(regions[n(0, 4)]);
        // Days stop at 28 so that every month and year gives a real date without a calendar check.
        // Month and day are padded to two digits to hold the positions.
        s += QString::number(n(1960, 2004)) + QString::asprintf("%02d%02d", n(1, 12), n(1, 28)) + digits(3);
        // Check character by ISO 7064 MOD 11-2, one weight per digit. For 11010519900101000 the
        // weighted sum is 120, 120 % 11 is 10, and index 10 of the lookup string below is '2'. A
        // remainder of 2 gives 'X', so the last character is not always a digit.
        static const int weights[] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
        int sum = 0;
        for (int i = 0; i < 17; ++i)
            sum += (s[i].unicode() - '0') * weights[i];
        s += QChar("10X98765432"[sum % 11]);
        return s;
    }
    // Makes a 19-digit number: a fixed start of four, 14 random digits and a Luhn check digit, so
    // it passes the usual card checksum. When grouped, spaces split it 4-4-4-4-3, and the spaces
    // are part of the planted text.
    QString cardNumber(bool grouped)
    {
        QString s = QStringLiteral("6222") + digits(14);
        int sum = 0;
        for (int i = 0; i < 18; ++i) {
            int d = s[17 - i].unicode() - '0';
            // The walk goes from the right, and the check digit is not there yet. The last digit
            // so far will be second from the right, so positions with even i are the ones that
            // Luhn doubles. A doubled 8 gives 16, which counts as 16 - 9 = 7.
            if (i % 2 == 0) {
                d *= 2;
                if (d > 9)
                    d -= 9;
            }
            sum += d;
        }
        // Tops the sum up to a multiple of ten: a sum of 43 gives 7. The outer % 10 handles a sum
        // such as 40, where 10 - 0 would otherwise give 10 instead of the digit 0.
        s += QChar('0' + (10 - sum % 10) % 10);
        if (!grouped)
            return s;
        return s.left(4) + ' ' + s.mid(4, 4) + ' ' + s.mid(8, 4) + ' ' + s.mid(12, 4) + ' ' + s.mid(16);
    }
    QString email()
    {
        static const char* users[] = {"zhangwei", "li.na", "wangfang88", "chen_jie", "liuyang", "amy.zhao"};
        static const char* hosts[] = {"example.com", "mail.example.cn", "example.org", "corp.example.net"};
        return QString::fromLatin1(users[n(0, 5)]) + QString::number(n(1, 99)) + '@' +
               QString::fromLatin1(hosts[n(0, 3)]);
    }
    QString name(bool traditional = false)
    {
        static const char* simp[] = {"王小明", "李娜", "张伟", "刘洋", "陈静", "杨帆", "赵丽华", "黄志强"};
        static const char* trad[] = {"陳美玲", "林志豪", "黃淑芬", "張家豪", "劉怡君", "吳建宏"};
        // Just one branch runs, so a call costs one draw for either script. The limits 5 and 7 are
        // the last indexes of the two lists and must change along with them.
        return traditional ? QString::fromUtf8(trad[n(0, 5)]) : QString::fromUtf8(simp[n(0, 7)]);
    }
    QString address(bool traditional = false)
    {
        static const char* simp[] = {"北京市朝阳区建国路88号", "上海市浦东新区世纪大道100号",
                                     "广州市天河区体育西路191号", "深圳市南山区科技园南路18号",
                                     "杭州市西湖区文三路478号"};
        static const char* trad[] = {"臺北市信義區市府路1號", "新北市板橋區中山路一段161號",
                                     "臺中市西屯區臺灣大道三段99號", "高雄市苓雅區四維三路2號"};
        // The street numbers are part of the fixed strings, so a call draws only the index, up to
        // 3 for the traditional list and up to 4 for the simplified one.
        return traditional ? QString::fromUtf8(trad[n(0, 3)]) : QString::fromUtf8(simp[n(0, 4)]);
    }
    // Ten digits in total, with the fixed start of a Taiwanese mobile number.
    QString twPhone() { return QStringLiteral("09") + digits(8); }
    // One letter, a 1 or 2, then eight random digits. Unlike idNumber() no check digit is worked
    // out, and traditionalChat() plants the result as "id?", which makes it not findable.
    QString twId() { return QChar('A' + n(0, 25)) + QString::number(n(1, 2)) + digits(8); }

private:
    QRandomGenerator rng_;
};

// ----- phone chat screenshots -----------------------------------------------------------------
struct ChatStyle {
    // Filled by position in the three chat builders, so the order of these fields matters and a
    // swap of two colours would still compile. otherText also colours the status bar and title,
    // otherBubble the input field, and meta the time stamps and the line under the title.
    QColor background, ownBubble, otherBubble, ownText, otherText, meta, bar;
    // Not owned: the pointer has to stay valid while the chat is drawn. The builders pass string
    // literals.
    const char* family;
};

// One bubble on one line, on the right when own is true. Only value is planted, and an empty value
// or kind turns the message into plain text with nothing recorded.
struct Message {
    bool own;
    QString before, value, kind, after;
};

// Lays the messages out from top to bottom, with y as the running position. Nothing wraps: beside
// the avatar and margins a bubble has 986 px, less 80 px padding, so text wider than 906 px would
// run off the 1170 px image.
inline Fixture chatScreenshot(const QString& name, const QString& kind, const ChatStyle& st,
                              const std::vector<Message>& messages, const QString& title)
{
    Fixture fx{name, kind, QImage(1170, 2532, QImage::Format_ARGB32_Premultiplied), {}};
    fx.image.fill(st.background);
    Writer w(fx.image, fx.items);
    QPainter& p = w.painter();
    // Status bar and title bar.
    p.fillRect(QRect(0, 0, 1170, 280), st.bar);
    w.text({90, 100}, font(st.family, 46, true), st.otherText, "9:41");
    w.text({940, 100}, font(st.family, 40), st.otherText, "5G 87%");
    const QFont titleFont = font(st.family, 52, true);
    // Centred on 585, half the image width, by measuring the title first. No kind is passed, so a
    // person's name in the title is drawn but not recorded as an item.
    w.text({585 - QFontMetricsF(titleFont).horizontalAdvance(title) / 2, 220}, titleFont, st.otherText, title);
    p.fillRect(QRect(0, 278, 1170, 2), st.meta);

    const QFont body = font(st.family, 48);
    const QFontMetricsF fm(body);
    double y = 340;
    int count = 0;
    for (const Message& m : messages) {
        // A time stamp comes before messages 1, 4, 7 and 10. count has already been increased when
        // the stamp text is chosen, so the first is the fixed "昨天" one and the next are 9:14, 9:17
        // and 9:20.
        if (count++ % 3 == 0) {
            const QFont small = font(st.family, 36);
            const QString stamp = count < 3 ? QStringLiteral("昨天 21:05") : QStringLiteral("上午 9:%1").arg(10 + count);
            w.text({585 - QFontMetricsF(small).horizontalAdvance(stamp) / 2, y + 40}, small, st.meta, stamp);
            y += 90;
        }
        const double textW = fm.horizontalAdvance(m.before + m.value + m.after);
        const double bw = textW + 2 * 40, bh = fm.height() + 2 * 30;
        const double avatar = 120;
        // Own bubbles are placed from the right edge inwards (margin, avatar, gap, bubble width),
        // the others from the left. This is why the text has to be measured before the bubble is
        // drawn.
        const double x = m.own ? 1170 - 40 - avatar - 24 - bw : 40 + avatar + 24;
        // Needed in every round because text() leaves its own pen on the painter, and the avatar
        // and bubble would get an outline in the text colour.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromHsv((count * 67) % 360, 90, 200));
        p.drawRoundedRect(QRectF(m.own ? 1170 - 40 - avatar : 40, y, avatar, avatar), 12, 12);
        p.setBrush(m.own ? st.ownBubble : st.otherBubble);
        p.drawRoundedRect(QRectF(x, y, bw, bh), 14, 14);
        // The origin is a baseline, so the ascent is added to the 30 px top padding. The text
        // comes after the bubble, which would otherwise cover it.
        w.text({x + 40, y + 30 + fm.ascent()}, body, m.own ? st.ownText : st.otherText, m.before, m.value, m.kind,
               m.after);
        // Advances by the taller of bubble and avatar, so neither touches the next message.
        y += std::max(bh, avatar) + 44;
    }
    // Input bar.
    p.setPen(Qt::NoPen);
    // Painted after the messages, so it covers whatever reaches below y = 2302. Ink already
    // recorded is not revised, so a planted value has to end above this bar.
    p.fillRect(QRect(0, 2532 - 230, 1170, 230), st.bar);
    p.setBrush(st.otherBubble);
    p.drawRoundedRect(QRectF(140, 2532 - 200, 760, 100), 14, 14);
    return fx;
}

// The values are drawn in the order of the list, because a braced list is evaluated from left to
// right. Moving a row therefore changes the values of other rows too. Rows with an empty kind hold
// times, versions, counts and dates that look a little like values but are not recorded.
inline std::vector<Message> simplifiedChat(Values& v)
{
    return {
        {false, "你好，我的手机号是 ", v.phone(), "phone", ""},
        {true, "好的，明天 14:30 见", "", "", ""},
        {false, "身份证号：", v.idNumber(), "id", ""},
        {true, "收货地址：", v.address(), "address", ""},
        {false, "邮箱 ", v.email(), "email", ""},
        {true, "版本 v2.3.1 已更新，共3件", "", "", ""},
        {false, "银行卡 ", v.cardNumber(true), "card", ""},
        {true, "收件人：", v.name(), "name", ""},
        {false, "电话 ", v.phone(), "phone", " 随时联系"},
        {true, "2024-05-01 到货，谢谢", "", "", ""},
    };
}

inline Fixture lightChat(quint32 seed)
{
    Values v(seed);
    const ChatStyle st{QColor("#EDEDED"), QColor("#95EC69"), Qt::white,         QColor("#191919"),
                       QColor("#191919"), QColor("#9A9A9A"), QColor("#F7F7F7"), "Noto Sans CJK SC"};
    return chatScreenshot(QStringLiteral("chat-light-%1").arg(seed), "chat-light", st, simplifiedChat(v),
                          v.name());
}

// Makes the same calls on Values as lightChat(), so one seed gives both the same messages and
// title and only the colours differ. That allows a direct comparison of light and dark.
inline Fixture darkChat(quint32 seed)
{
    Values v(seed);
    const ChatStyle st{QColor("#111111"), QColor("#3EB575"), QColor("#2C2C2C"), QColor("#0D0D0D"),
                       QColor("#D3D3D3"), QColor("#707070"), QColor("#1E1E1E"), "Noto Sans CJK SC"};
    return chatScreenshot(QStringLiteral("chat-dark-%1").arg(seed), "chat-dark", st, simplifiedChat(v), v.name());
}

inline Fixture traditionalChat(quint32 seed)
{
    Values v(seed);
    const ChatStyle st{QColor("#8CABD9"), QColor("#85E249"), Qt::white,         QColor("#111111"),
                       QColor("#111111"), QColor("#3D4F6E"), QColor("#6F8FBF"), "Noto Sans CJK TC"};
    // Built as a separate variable, so all message values are drawn before the name for the title.
    std::vector<Message> m = {
        {false, "我的電話是 ", v.twPhone(), "phone", ""},
        {true, "收到，下午 3:20 再聊", "", "", ""},
        {false, "身分證字號：", v.twId(), "id?", ""},
        {true, "地址：", v.address(true), "address", ""},
        {false, "信箱 ", v.email(), "email", ""},
        {true, "信用卡 ", v.cardNumber(true), "card", ""},
        {false, "收件人：", v.name(true), "name", ""},
        {true, "共2件，版本 1.4.2", "", "", ""},
        {false, "手機 ", v.twPhone(), "phone", " 謝謝"},
    };
    return chatScreenshot(QStringLiteral("chat-hant-%1").arg(seed), "chat-hant", st, m, v.name(true));
}

// ----- receipt ----------------------------------------------------------------------------------
inline Fixture receipt(quint32 seed)
{
    Values v(seed);
    Fixture fx{QStringLiteral("receipt-%1").arg(seed), "receipt", QImage(1000, 2000, QImage::Format_ARGB32_Premultiplied),
               {}};
    fx.image.fill(QColor("#D8D4CC"));
    Writer w(fx.image, fx.items);
    w.painter().fillRect(QRectF(80, 40, 840, 1920), QColor("#FBFAF6"));
    const QFont f = font("Noto Sans Mono CJK SC", 34);
    const QFont big = font("Noto Sans CJK SC", 46, true);
    const QColor ink("#2A2A2A");
    double y = 150;
    // Prints one line and moves down. It captures y by reference, so the order of the calls is the
    // order on paper, and the direct y += steps between them add extra space.
    auto line = [&](const QString& before, const QString& value = {}, const QString& kind = {},
                    const QString& after = {}) {
        w.text({130, y}, f, ink, before, value, kind, after);
        y += 62;
    };
    w.text({260, y}, big, ink, "好又多便利店");
    y += 90;
    line("门店电话：", v.phone(), "phone");
    line("地址：", v.address(), "address");
    line("日期：2024-05-01 14:32:08");
    line("收银员：007  单号：20240501123");
    line("--------------------------------");
    line("矿泉水 550ml     2 x 2.00   4.00");
    line("全麦面包         1 x 8.50   8.50");
    line("牛奶 1L          1 x 12.80 12.80");
    line("苹果             3 x 3.20   9.60");
    line("--------------------------------");
    line("合计：              34.90");
    // The only amount that is planted, from ¥40.00 to ¥90.00. The prices and totals around it
    // carry no currency sign and are not recorded.
    line("实收：             ", QStringLiteral("¥%1.00").arg(v.n(40, 90)), "amount");
    line("找零：              15.10");
    line("--------------------------------");
    // This name has the "?" mark and is stored as not findable, while the phone in the next line
    // is an ordinary findable value.
    line("会员：", v.name(), "name?");
    line("会员手机：", v.phone(), "phone");
    line("卡号：", v.cardNumber(false), "card");
    line("电子发票：", v.email(), "email");
    line("身份证：", v.idNumber(), "id");
    line("积分 35  版本 v5.2.0");
    line("谢谢惠顾，欢迎下次光临");
    return fx;
}

// ----- form ---------------------------------------------------------------------------------------
inline Fixture form(quint32 seed)
{
    Values v(seed);
    Fixture fx{QStringLiteral("form-%1").arg(seed), "form", QImage(1600, 1000, QImage::Format_ARGB32_Premultiplied), {}};
    fx.image.fill(Qt::white);
    Writer w(fx.image, fx.items);
    QPainter& p = w.painter();
    const QFont title = font("Noto Sans CJK SC", 44, true);
    const QFont f = font("Noto Sans CJK SC", 32);
    w.text({620, 80}, title, Qt::black, "客户信息登记表");
    struct Row {
        QString label, value, kind;
    };
    // An empty kind keeps the two dates out of the items even though they pass through the same
    // text() call as the planted values.
    const std::vector<Row> rows = {
        {"姓名", v.name(), "name"},
        {"出生日期", "1990-03-07", ""},
        {"身份证号", v.idNumber(), "id"},
        {"手机号码", v.phone(), "phone"},
        {"电子邮箱", v.email(), "email"},
        {"联系地址", v.address(), "address"},
        {"银行卡号", v.cardNumber(true), "card"},
        {"登记时间", "2024-05-01 09:30", ""},
    };
    const double top = 130, rowH = 100, left = 100, split = 420, right = 1500;
    // Set after the title, because text() changes the pen. All rules are drawn before the first
    // cell text for the same reason.
    p.setPen(QPen(QColor("#444444"), 2));
    // The label column is shaded first, so the rules drawn next stay visible on top of it.
    p.fillRect(QRectF(left, top, split - left, rowH * rows.size()), QColor("#EEF2F7"));
    // Eight rows need nine lines, hence <= in the loop. The last lies at 130 + 8 * 100 = 930, just
    // above the footer baseline at 960.
    for (size_t i = 0; i <= rows.size(); ++i)
        p.drawLine(QPointF(left, top + i * rowH), QPointF(right, top + i * rowH));
    for (double x : {left, split, right})
        p.drawLine(QPointF(x, top), QPointF(x, top + rowH * rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        // The baseline sits 62 px below the top rule of a 100 px row, which puts 32 px text
        // roughly in the middle.
        const double base = top + i * rowH + 62;
        w.text({left + 30, base}, f, QColor("#222222"), rows[i].label);
        w.text({split + 30, base}, f, QColor("#111111"), "", rows[i].value, rows[i].kind);
    }
    w.text({left, 960}, font("Noto Sans CJK SC", 24), QColor("#666666"), "表格编号 F-2024-0051  第1页 共1页");
    return fx;
}

// ----- photographed document ------------------------------------------------------------------------
inline Fixture photo(quint32 seed)
{
    Values v(seed);
    Fixture fx{QStringLiteral("photo-%1").arg(seed), "photo", QImage(4032, 3024, QImage::Format_ARGB32_Premultiplied),
               {}};
    {
        // Lives in its own scope so that it is closed before the Writer opens its painter on the
        // same image. Only one painter may be active on an image at a time.
        QPainter bg(&fx.image);
        QLinearGradient g(0, 0, 4032, 3024);
        g.setColorAt(0, QColor("#6B5440"));
        g.setColorAt(1, QColor("#3E2F22"));
        bg.fillRect(fx.image.rect(), g);
    }
    // Read from the last call to the first: the 2800 x 2700 page is moved so that its centre is
    // the origin, turned, then moved to the centre of the photo. The angle is 1.5, 2.0 or 2.5
    // degrees. Even at 2.5 a corner lies about 1410 px above or below the centre, within the 1512
    // px available.
    QTransform t;
    t.translate(2016, 1512);
    t.rotate(1.5 + (seed % 3) * 0.5);
    t.translate(-1400, -1350);
    Writer w(fx.image, fx.items, t);
    QPainter& p = w.painter();
    p.fillRect(QRectF(0, 0, 2800, 2700), QColor("#F4F1EA"));
    const QFont title = font("Noto Serif CJK SC", 84, true);
    const QFont f = font("Noto Sans CJK SC", 58);
    const QColor ink("#1C1C1C");
    w.text({820, 220}, title, ink, "租赁合同（节选）");
    double y = 420;
    auto line = [&](const QString& before, const QString& value = {}, const QString& kind = {},
                    const QString& after = {}) {
        w.text({180, y}, f, ink, before, value, kind, after);
        y += 120;
    };
    line("出租方（甲方）：", v.name(), "name?");
    line("身份证号码：", v.idNumber(), "id");
    line("联系电话：", v.phone(), "phone");
    line("承租方（乙方）：", v.name(), "name?");
    line("电子邮箱：", v.email(), "email");
    line("房屋地址：", v.address(), "address");
    line("租期自 2024-05-01 起至 2025-04-30 止，共12个月。");
    line("月租金 3500 元，于每月5日前支付至甲方账户：");
    line("收款账号：", v.cardNumber(true), "card");
    line("本合同一式两份，甲乙双方各执一份，第2条第3款另行约定。");
    // The painter has to be finished before the loop below writes to the pixels directly.
    p.end();

    // Lighting falloff and sensor noise.
    QRandomGenerator rng(seed * 7 + 1);
    // Changes brightness only and moves no pixel, so the ink recorded while drawing still fits.
    // The generator is separate from the one in Values, so the noise does not affect the planted
    // values.
    for (int yy = 0; yy < fx.image.height(); ++yy) {
        auto* row = reinterpret_cast<QRgb*>(fx.image.scanLine(yy));
        for (int xx = 0; xx < fx.image.width(); ++xx) {
            const double dx = (xx - 2016.0) / 2016.0, dy = (yy - 1512.0) / 1512.0;
            // The factor is 1 in the centre, 0.78 in the left corners (1 - 0.18 - 0.04) and about
            // 0.86 in the right ones. The last term makes the right side slightly brighter than
            // the left.
            const double light = 1.0 - 0.18 * (dx * dx + dy * dy) * 0.5 + 0.04 * dx;
            // One number from -6 to 6 per pixel, shared by all three channels, so the grain is in
            // brightness and not in colour. The clamp below keeps very light and very dark pixels
            // from wrapping round.
            const int noise = int(rng.bounded(13)) - 6;
            const QRgb c = row[xx];
            auto ch = [&](int value) { return std::clamp(int(value * light) + noise, 0, 255); };
            row[xx] = qRgb(ch(qRed(c)), ch(qGreen(c)), ch(qBlue(c)));
        }
    }
    return fx;
}

// ----- camera and scanner effects ----------------------------------------------------------------
// Uneven lighting, sensor noise and a JPEG round trip at the given quality (0 = none).
inline void cameraEffects(QImage& image, quint32 seed, double falloff, int noise, int jpegQuality)
{
    // The image must be in a 32-bit format and must have no active painter, since the rows are
    // written directly and the JPEG step replaces the image object. The size stays the same, so
    // recorded ink remains valid.
    QRandomGenerator rng(seed * 7 + 1);
    const double cx = image.width() / 2.0, cy = image.height() / 2.0;
    for (int yy = 0; yy < image.height(); ++yy) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(yy));
        for (int xx = 0; xx < image.width(); ++xx) {
            const double dx = (xx - cx) / cx, dy = (yy - cy) / cy;
            // With falloff f the left corners get 1 - 1.2 f and the right ones about 1 - 0.8 f.
            // For 0.22 that is 0.736 and 0.824. A falloff of 0 gives exactly 1 everywhere and
            // leaves only the noise.
            const double light = 1.0 - falloff * (dx * dx + dy * dy) * 0.5 + 0.2 * falloff * dx;
            // The range is -noise to +noise. With noise 0 the generator is not called at all.
            const int n = noise ? int(rng.bounded(2 * noise + 1)) - noise : 0;
            const QRgb c = row[xx];
            auto ch = [&](int value) { return std::clamp(int(value * light) + n, 0, 255); };
            row[xx] = qRgb(ch(qRed(c)), ch(qGreen(c)), ch(qBlue(c)));
        }
    }
    // Encodes to memory and decodes again, which leaves the block and ringing artefacts around the
    // glyphs. The conversion brings back the pixel format used by the other fixtures. Qt needs its
    // JPEG image support for this; without it the decoded image would be null.
    if (jpegQuality > 0) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", jpegQuality);
        image = QImage::fromData(bytes, "JPEG").convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
}

// A desk or table surface under a photographed document.
inline void deskBackground(QImage& image, QColor a, QColor b)
{
    QPainter bg(&image);
    QLinearGradient g(0, 0, image.width(), image.height());
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    bg.fillRect(image.rect(), g);
    // Wood grain: long faint stripes.
    QRandomGenerator rng(image.width() * 31 + image.height());
    for (int i = 0; i < 60; ++i) {
        const double y = rng.bounded(image.height());
        // darker() takes a percentage, here 105 to 119, so each stripe is only slightly darker
        // than the first colour. An alpha of 60 out of 255 weakens it further.
        QColor c = a.darker(105 + int(rng.bounded(15)));
        c.setAlpha(60);
        bg.setPen(QPen(c, 3 + rng.bounded(8)));
        QPainterPath path(QPointF(0, y));
        // The step is an eighth of the width, which gives nine points at 4032 px (0, 504, up to
        // 4032). The width must be at least 8, because a step of 0 would never end the loop.
        for (int x = 0; x <= image.width(); x += image.width() / 8)
            path.lineTo(x, y + 20 * std::sin(x / 300.0 + i));
        bg.drawPath(path);
    }
}

// ----- photographed form with table rules, tilted 1-3 degrees, in perspective -------------------------
inline Fixture photoTable(quint32 seed)
{
    Values v(seed);
    Fixture fx{QStringLiteral("photo-table-%1").arg(seed), "photo-table",
               QImage(4032, 3024, QImage::Format_ARGB32_Premultiplied), {}};
    deskBackground(fx.image, QColor("#8A8F94"), QColor("#5E6368"));
    const QSizeF page(2900, 2200);
    // Tilts by 1.0, 1.9 or 2.8 degrees, to the left for odd seeds and to the right for even ones.
    // Seed 11 gives -2.8 and seed 12 gives 1.0.
    const double tilt = (seed % 2 ? -1 : 1) * (1.0 + (seed % 3) * 0.9);
    // A slight keystone: the top edge further from the camera than the bottom one.
    QTransform t;
    t.translate(2016, 1512);
    t.rotate(tilt);
    t.translate(-page.width() / 2, -page.height() / 2);
    const QPolygonF from({QPointF(0, 0), QPointF(page.width(), 0), QPointF(page.width(), page.height()),
                          QPointF(0, page.height())});
    // The plain tilt gives the four page corners in the photo. The two top corners are then pulled
    // 40 px inwards and 30 px down, which shortens the top edge. The corner order must match that
    // of from, clockwise from the top left, or the page would come out twisted.
    QPolygonF to = t.map(from);
    to[0] += QPointF(40, 30);
    to[1] += QPointF(-40, 30);
    QTransform keystone;
    // Computes the projective map that takes the flat page to the moved corners. The Writer gets
    // this map instead of t, so drawing and ink follow the same perspective.
    QTransform::quadToQuad(from, to, keystone);
    Writer w(fx.image, fx.items, keystone);
    QPainter& p = w.painter();
    p.fillRect(QRectF(QPointF(0, 0), page), QColor("#F6F4EE"));
    const QFont title = font("Noto Sans CJK SC", 76, true);
    const QFont f = font("Noto Sans CJK SC", 54);
    const QColor ink("#202020");
    w.text({900, 190}, title, ink, "入职人员信息登记表");
    struct Row {
        QString label, value, kind;
    };
    // The first name is findable and the emergency contact is not. The date in the last row has no
    // kind and is not recorded.
    const std::vector<Row> rows = {
        {"姓名", v.name(), "name"},          {"身份证号", v.idNumber(), "id"},
        {"手机号码", v.phone(), "phone"},     {"电子邮箱", v.email(), "email"},
        {"现住址", v.address(), "address"},   {"工资卡号", v.cardNumber(true), "card"},
        {"紧急联系人", v.name(), "name?"},   {"填表日期", "2024年5月18日", ""},
    };
    const double top = 300, rowH = 200, left = 150, split = 800, right = 2750;
    p.setPen(QPen(QColor("#303030"), 5));
    for (size_t i = 0; i <= rows.size(); ++i)
        p.drawLine(QPointF(left, top + i * rowH), QPointF(right, top + i * rowH));
    for (double x : {left, split, right})
        p.drawLine(QPointF(x, top), QPointF(x, top + rowH * rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        const double base = top + i * rowH + 122;
        w.text({left + 50, base}, f, ink, rows[i].label);
        w.text({split + 50, base}, f, QColor("#101010"), "", rows[i].value, rows[i].kind);
    }
    w.text({left, 2050}, font("Noto Sans CJK SC", 40), QColor("#555555"), "本表信息仅用于人事档案，请如实填写。");
    p.end();
    // Runs after the painter has ended, since this call writes to the pixels and then replaces the
    // image.
    cameraEffects(fx.image, seed, 0.22, 7, 85);
    return fx;
}

// ----- a large photo of a receipt taken from a distance: small text in a big image ---------------------
inline Fixture photoSmallText(quint32 seed)
{
    Values v(seed);
    Fixture fx{QStringLiteral("photo-small-%1").arg(seed), "photo-small",
               QImage(4032, 3024, QImage::Format_ARGB32_Premultiplied), {}};
    deskBackground(fx.image, QColor("#B49A78"), QColor("#7D6548"));
    QTransform t;
    t.translate(2016, 1512);
    // Gives -1.2, -0.4 or 0.4 degrees. The shift that follows is half of the 960 x 1520 slip, so
    // the turn is about its centre.
    t.rotate(-1.2 + (seed % 3) * 0.8);
    t.translate(-480, -760);
    Writer w(fx.image, fx.items, t);
    QPainter& p = w.painter();
    p.fillRect(QRectF(0, 0, 960, 1520), QColor("#FAF9F4"));
    // 19 to 25 px text: 6 to 8 px when the whole photo is scaled to 1280 px.
    const double px = 19 + (seed % 3) * 3;
    const QFont f = font("Noto Sans Mono CJK SC", px);
    const QFont big = font("Noto Sans CJK SC", 40, true);
    const QColor ink("#333333");
    double y = 110;
    auto line = [&](const QString& before, const QString& value = {}, const QString& kind = {},
                    const QString& after = {}) {
        w.text({60, y}, f, ink, before, value, kind, after);
        // The line step grows with the text size, from 33.25 px at 19 px to 43.75 px at 25 px.
        // text() accepts fractional positions.
        y += px * 1.75;
    };
    w.text({250, y}, big, ink, "鲜丰水果 连锁门店");
    y += 80;
    line("门店地址：", v.address(), "address");
    line("客服电话：", v.phone(), "phone");
    line("收银机号：POS-03   流水号：88213");
    line("时间：2024-05-18 18:42:10");
    line("------------------------------------------");
    const char* goods[] = {"红富士苹果", "海南香蕉", "赣南脐橙", "阳光玫瑰葡萄", "进口车厘子", "水晶梨", "猕猴桃", "火龙果"};
    for (int i = 0; i < 8; ++i)
        line(QStringLiteral("%1   %2 kg x %3.%4").arg(QString::fromUtf8(goods[i])).arg(1 + (seed + i) % 3).arg(5 + i).arg(i * 11 % 100, 2, 10, QChar('0')));
    line("------------------------------------------");
    line("合计：              132.60");
    line("会员姓名：", v.name(), "name");
    line("会员手机：", v.phone(), "phone");
    line("付款卡号：", v.cardNumber(false), "card");
    line("开票邮箱：", v.email(), "email");
    line("------------------------------------------");
    line("扫码关注公众号，积分当钱花");
    line("谢谢惠顾，欢迎再次光临！");
    p.end();
    cameraEffects(fx.image, seed, 0.18, 6, 88);
    return fx;
}

// ----- an ID-card layout on a guilloche background, scanned or photographed ----------------------------
inline Fixture idCard(quint32 seed)
{
    Values v(seed);
    // Odd seeds give a tilted card on a desk, even seeds a flat scan in which the card fills the
    // image exactly. In the second case the transform stays the identity, so card and image
    // coordinates are the same.
    const bool photographed = seed % 2 == 1;
    const QSize size = photographed ? QSize(2600, 1900) : QSize(1518, 957);
    Fixture fx{QStringLiteral("id-card-%1").arg(seed), "id-card", QImage(size, QImage::Format_ARGB32_Premultiplied), {}};
    const QSizeF card(1518, 957);
    QTransform t;
    if (photographed) {
        deskBackground(fx.image, QColor("#3F4A55"), QColor("#28313A"));
        t.translate(1300, 950);
        // Leaves a tilt of 2.5, 1.5 or 0.5 degrees for a seed remainder of 0, 1 or 2.
        t.rotate(2.5 - (seed % 3));
        t.translate(-card.width() / 2, -card.height() / 2);
    } else {
        fx.image.fill(Qt::white);
    }
    Writer w(fx.image, fx.items, t);
    QPainter& p = w.painter();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), card), 40, 40);
    QLinearGradient g(0, 0, card.width(), card.height());
    g.setColorAt(0, QColor("#EAF1F6"));
    g.setColorAt(0.5, QColor("#F4EFE6"));
    g.setColorAt(1, QColor("#E3EDF3"));
    p.fillPath(shape, g);
    // Guilloche: interleaved sine curves in pale colours over the whole card.
    p.save();
    // Limits the curves to the rounded card shape so that none spill on to the desk or the white
    // corners. restore() below removes the clip again.
    p.setClipPath(shape);
    for (int k = 0; k < 90; ++k) {
        QPainterPath curve;
        // The base lines run from -20 to 89 * 11 - 20 = 959, which spans the 957 px height. Each
        // curve swings by up to 40 px around its base, so neighbours cross, and the changing phase
        // keeps them from being parallel.
        const double phase = k * 0.21, base = k * 11.0 - 20;
        for (int x = 0; x <= int(card.width()); x += 6) {
            const double y = base + 26 * std::sin(x / 47.0 + phase) + 14 * std::sin(x / 13.0 - phase * 2);
            if (x == 0)
                curve.moveTo(x, y);
            else
                curve.lineTo(x, y);
        }
        // Every third curve is brownish and the rest are blue, all half transparent so that
        // crossings look denser.
        p.setPen(QPen(k % 3 ? QColor(120, 160, 195, 120) : QColor(200, 150, 110, 120), 1.6));
        p.drawPath(curve);
    }
    p.setPen(QPen(QColor(190, 160, 120, 60), 6));
    p.drawEllipse(QPointF(1180, 430), 230, 230);
    p.restore();
    // Portrait area.
    p.fillRect(QRectF(1080, 130, 360, 440), QColor(200, 210, 220, 150));
    const QFont label = font("Noto Sans CJK SC", 34);
    const QFont value = font("Noto Sans CJK SC", 38);
    const QFont digits = font("Noto Sans CJK SC", 46);
    const QColor labelInk("#3768A6"), valueInk("#111111");
    w.text({90, 150}, label, labelInk, "姓名");
    w.text({230, 150}, value, valueInk, "", v.name(), "name");
    w.text({90, 250}, label, labelInk, "性别");
    w.text({230, 250}, value, valueInk, v.n(0, 1) ? "男" : "女");
    w.text({400, 250}, label, labelInk, "民族");
    w.text({540, 250}, value, valueInk, "汉");
    // Kept in a variable because the birth date printed above must agree with the number printed
    // below.
    const QString id = v.idNumber();
    w.text({90, 350}, label, labelInk, "出生");
    // Characters 6 to 13 of the number are year, month and day. toInt() drops the leading zero, so
    // 19900101 is printed as 1990, 1 and 1. The date itself is not recorded as an item.
    w.text({230, 350}, value, valueInk,
           QStringLiteral("%1 年 %2 月 %3 日").arg(id.mid(6, 4)).arg(id.mid(10, 2).toInt()).arg(id.mid(12, 2).toInt()));
    static const char* streets[][2] = {{"北京市朝阳区建国路", "88号院3号楼2单元501室"},
                                       {"上海市浦东新区世纪大道", "100号环球金融中心"},
                                       {"广州市天河区体育西路", "191号中石化大厦B座"},
                                       {"杭州市西湖区文三路", "478号华星时代广场"}};
    const int s = v.n(0, 3);
    w.text({90, 450}, label, labelInk, "住址");
    // The address takes two lines and is planted as two items of the same kind, one for each line
    // with its own text and ink. A search for the full address in a single item would find
    // nothing.
    w.text({230, 450}, value, valueInk, "", QString::fromUtf8(streets[s][0]), "address");
    w.text({230, 515}, value, valueInk, "", QString::fromUtf8(streets[s][1]), "address");
    w.text({90, 760}, label, labelInk, "公民身份号码");
    QFont spaced = digits;
    // Six extra pixels after each character. Writer measures and masks with the same font object,
    // so the ink follows the wider spacing.
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    w.text({420, 760}, spaced, valueInk, "", id, "id");
    p.end();
    if (photographed)
        cameraEffects(fx.image, seed, 0.15, 5, 85);
    else
        cameraEffects(fx.image, seed, 0.0, 3, 90);
    return fx;
}

// ----- an English invoice with pound and euro amounts --------------------------------------------------
inline Fixture invoice(quint32 seed)
{
    Values v(seed);
    Fixture fx{QStringLiteral("invoice-%1").arg(seed), "invoice", QImage(1654, 2339, QImage::Format_ARGB32_Premultiplied),
               {}};
    fx.image.fill(Qt::white);
    Writer w(fx.image, fx.items);
    QPainter& p = w.painter();
    static const char* people[][2] = {{"Samuel Hughes", "samuel.hughes"},
                                      {"Emma Becker", "emma.becker"},
                                      {"Oliver Grant", "oliver.grant"},
                                      {"Chloe Martin", "chloe.martin"}};
    static const char* hosts[] = {"outlook.de", "example.co.uk", "mail.example.com", "example.eu"};
    // One index picks both the name and the mail user, so the two belong to the same person.
    const int who = v.n(0, 3);
    const QString name = QString::fromLatin1(people[who][0]);
    const QString mail = QString::fromLatin1(people[who][1]) + '@' + QString::fromLatin1(hosts[v.n(0, 3)]);
    const QString phone = QStringLiteral("+44 20 7946 %1").arg(v.n(1000, 9999));
    const QFont head = font("DejaVu Sans", 64, true);
    const QFont f = font(seed % 2 ? "DejaVu Serif" : "DejaVu Sans", 28);
    const QFont small = font("DejaVu Sans", 22);
    const QColor ink("#1A1A1A");
    w.text({120, 200}, head, QColor("#23395B"), "INVOICE");
    w.text({1040, 150}, f, ink, "Northwind Supplies Ltd");
    w.text({1040, 195}, small, QColor("#555555"), "12 Market Street, Leeds LS1 6DT");
    w.text({120, 330}, f, ink, "Invoice No: ", QStringLiteral("INV-2024%1").arg(v.digits(4)), "order");
    w.text({120, 380}, f, ink, "Date: 18/05/2024");
    w.text({120, 480}, f, ink, "Customer: ", name, "name");
    w.text({120, 530}, f, ink, "Email: ", mail, "email");
    w.text({120, 580}, f, ink, "Phone: ", phone, "phone");
    // Line items with rules.
    p.setPen(QPen(QColor("#23395B"), 3));
    p.drawLine(QPointF(120, 700), QPointF(1534, 700));
    w.text({130, 680}, f, QColor("#23395B"), "Description");
    w.text({1250, 680}, f, QColor("#23395B"), "Amount");
    struct ItemRow {
        const char* what;
        QString amount;
    };
    // The second part has three digits in every case, so the comma is a true thousands separator,
    // as in £3,456.00. The cents of a2 below are likewise always two digits.
    const QString a1 = QStringLiteral("£%1,%2.00").arg(v.n(1, 4)).arg(v.n(100, 999));
    const QString a2 = QStringLiteral("€%1.%2").arg(v.n(20, 990)).arg(v.n(10, 99));
    const QString a3 = QStringLiteral("£%1.50").arg(v.n(10, 99));
    const QString a4 = QStringLiteral("€%1.00").arg(v.n(100, 900));
    static const char* others[] = {"$", "HK$", "NT$", "¥", "RMB ", "CNY ", "US$"};
    // The sum with the seed is reduced modulo 7, so the index stays within the list. "RMB " and
    // "CNY " include their space, which becomes part of the planted amount.
    const QString a5 = QString::fromUtf8(others[(seed + v.n(0, 6)) % 7]) + QStringLiteral("%1.00").arg(v.n(100, 900));
    const ItemRow rows[] = {{"Office chairs (4 units)", a1}, {"Shipping to Rotterdam", a2}, {"Assembly service", a3},
                            {"Extended warranty (EU)", a4}, {"Hong Kong office supplies", a5}};
    double y = 760;
    p.setPen(QPen(QColor("#BBBBBB"), 1));
    for (const ItemRow& r : rows) {
        w.text({130, y}, f, ink, QString::fromLatin1(r.what));
        // "HK$120.00": the rules find "$120.00"; the whole amount is checked as read.
        const qsizetype dollar = r.amount.indexOf(QLatin1Char('$'));
        // dollar is 0 for "$120.00", 2 for "HK$120.00" and -1 without a dollar sign. Only a sign
        // with letters before it gives the whole amount the "?" mark.
        w.text({1250, y}, f, ink, "", r.amount, dollar > 0 ? "amount?" : "amount");
        if (dollar > 0)
            w.plantOnly({1250 + QFontMetricsF(f).horizontalAdvance(r.amount.left(dollar)), y}, f, r.amount.mid(dollar),
                        "amount");
        p.drawLine(QPointF(120, y + 22), QPointF(1534, y + 22));
        y += 70;
    }
    const QString total = QStringLiteral("£%1,%2.40").arg(v.n(1, 6)).arg(v.n(100, 999));
    w.text({900, y + 40}, font("DejaVu Sans", 30, true), ink, "Total due: ", total, "amount");
    y += 160;
    w.text({120, y}, f, ink, "Please pay by bank transfer to IBAN ");
    w.text({120, y + 50}, f, ink, "", "GB82 WEST 1234 5698 7654 32", "iban");
    // The same address as in the customer block, planted again. Each place where it appears is its
    // own item with its own ink.
    w.text({120, y + 140}, f, ink, "Questions? Write to ", mail, "email", " or call us.");
    w.text({120, y + 190}, f, ink, "Payment is due within 30 days. Version 2.4.1 of our terms applies.");
    w.text({120, 2200}, small, QColor("#777777"), "Northwind Supplies Ltd - Registered in England No. 04512345 - VAT GB 123 4567 89");
    p.end();
    cameraEffects(fx.image, seed, 0.0, 4, 90);
    return fx;
}

// ----- a thermal shipping label with a barcode ---------------------------------------------------------
inline Fixture shippingLabel(quint32 seed)
{
    Values v(seed);
    Fixture fx{QStringLiteral("label-%1").arg(seed), "label", QImage(1200, 1800, QImage::Format_ARGB32_Premultiplied), {}};
    fx.image.fill(QColor("#FDFDFB"));
    Writer w(fx.image, fx.items);
    QPainter& p = w.painter();
    const QFont big = font("Noto Sans CJK SC", 88, true);
    const QFont f = font("Noto Sans CJK SC", 40);
    const QFont fb = font("Noto Sans CJK SC", 42, true);
    const QFont small = font("Noto Sans CJK SC", 28);
    const QColor ink("#111111");
    // The frame and dividing lines are drawn before any text, while this pen is still set.
    p.setPen(QPen(ink, 6));
    p.drawRect(QRectF(30, 30, 1140, 1740));
    for (double y : {230.0, 560.0, 860.0, 1300.0})
        p.drawLine(QPointF(30, y), QPointF(1170, y));
    w.text({80, 170}, big, ink, QStringLiteral("%1-%2 %3").arg(v.n(100, 999)).arg(QChar('A' + v.n(0, 25))).arg(v.n(10, 99)));
    w.text({800, 160}, fb, ink, "标准快递");
    const QString waybill = QStringLiteral("SF%1").arg(v.digits(12));
    // A bar pattern standing in for the waybill's Code 128.
    QRandomGenerator bars(seed);
    for (double x = 120; x < 1080;) {
        // Bars are 3, 6, 9 or 12 px wide and gaps 3, 6 or 9 px. The loop tests only where a bar
        // starts, so the last one can reach a little past 1080.
        const double wbar = 3 + bars.bounded(4) * 3;
        p.fillRect(QRectF(x, 260, wbar, 200), ink);
        x += wbar + 3 + bars.bounded(3) * 3;
    }
    w.text({330, 530}, f, ink, "运单号：", waybill, "order");
    w.text({60, 630}, fb, ink, "收件人：", v.name(), "name", "  ");
    w.text({560, 630}, fb, ink, "", v.phone(), "phone");
    w.text({60, 710}, f, ink, "收件地址：", v.address(), "address");
    w.text({60, 800}, small, ink, "签收前请当面验货，如有破损请拒收");
    // The sender's name is stored as not findable and the recipient's above as findable. Both
    // phone numbers and both addresses are ordinary values.
    w.text({60, 930}, f, ink, "寄件人：", v.name(), "name?", "  ");
    w.text({560, 930}, f, ink, "", v.phone(), "phone");
    w.text({60, 1010}, f, ink, "寄件地址：", v.address(), "address");
    w.text({60, 1110}, small, ink, "物品：服装 1件    重量：0.8kg    件数：1/1");
    w.text({60, 1170}, small, ink, "付款方式：寄付月结    月结卡号：0210xxxx56");
    w.text({60, 1380}, small, ink, "订单号：", QStringLiteral("TB%1").arg(v.digits(14)), "order");
    w.text({60, 1440}, small, ink, "打印时间：2024-05-18 10:21:33    第1次打印");
    w.text({60, 1720}, small, QColor("#444444"), "快件送达收件人地址，经收件人或其授权人签收，视为送达");
    p.end();
    // Quality 0 skips the JPEG step, so the label gets only light noise and its edges stay free of
    // compression marks.
    cameraEffects(fx.image, seed, 0.0, 3, 0);
    return fx;
}

// ----- a desktop mail client at 14 px text ------------------------------------------------------------
inline Fixture mail14(quint32 seed)
{
    Values v(seed);
    Fixture fx{QStringLiteral("mail-14px-%1").arg(seed), "mail-14px", QImage(1440, 900, QImage::Format_ARGB32_Premultiplied),
               {}};
    fx.image.fill(Qt::white);
    Writer w(fx.image, fx.items);
    QPainter& p = w.painter();
    const QFont cjk = font("Noto Sans CJK SC", 14);
    const QFont cjkBold = font("Noto Sans CJK SC", 14, true);
    const QFont latin = font("DejaVu Sans", 14);
    const QFont subject = font("Noto Sans CJK SC", 20, true);
    const QColor ink("#202124"), grey("#5F6368");
    p.fillRect(QRect(0, 0, 1440, 56), QColor("#F1F3F4"));
    p.fillRect(QRect(0, 56, 220, 844), QColor("#F6F8FC"));
    p.fillRect(QRect(220, 56, 420, 844), QColor("#FFFFFF"));
    p.setPen(QColor("#E0E0E0"));
    p.drawLine(640, 56, 640, 900);
    p.drawLine(220, 56, 220, 900);
    w.text({24, 35}, font("DejaVu Sans", 16, true), grey, "Mail");
    p.fillRect(QRectF(240, 12, 560, 32), QColor("#E8EAED"));
    w.text({256, 33}, cjk, grey, "搜索邮件");
    const char* folders[] = {"收件箱  12", "已加星标", "已发送", "草稿  2", "垃圾邮件", "Archive"};
    for (int i = 0; i < 6; ++i)
        w.text({28, 100 + 32.0 * i}, i ? cjk : cjkBold, ink, QString::fromUtf8(folders[i]));
    const char* senders[] = {"顺丰速运", "Emma Becker", "招商银行", "GitHub", "李娜", "Booking.com", "人事部", "Amazon"};
    const char* subjects[] = {"您的快件已签收", "Re: Invoice for May", "信用卡电子账单", "[repo] New issue",
                              "周末聚会的地址", "Your reservation", "入职材料提交提醒", "Your order has shipped"};
    for (int i = 0; i < 8; ++i) {
        const double y = 90 + 64.0 * i;
        if (i == 1)
            p.fillRect(QRectF(221, y - 22, 418, 62), QColor("#E8F0FE"));
        w.text({240, y}, i == 1 ? cjkBold : cjk, ink, QString::fromUtf8(senders[i]));
        // The times run from 8:10 to 15:59. Eight rows are the limit of this formula, since a
        // ninth would give 66 minutes.
        w.text({560, y}, latin, grey, QStringLiteral("%1:%2").arg(8 + i).arg(10 + 7 * i));
        w.text({240, y + 22}, cjk, grey, QString::fromUtf8(subjects[i]));
    }
    static const char* people[] = {"Emma Becker", "Samuel Hughes", "Lukas Wagner"};
    static const char* handles[] = {"emma.becker@outlook.de", "samuel.hughes@example.co.uk", "lukas.wagner@example.de"};
    const int who = v.n(0, 2);
    w.text({670, 100}, subject, ink, "Re: Invoice for May / 五月发票");
    w.text({670, 140}, cjkBold, ink, QString::fromLatin1(people[who]) + "  ");
    // The address has another font and colour than the name, so it needs its own call, placed
    // after the measured width of the bold name and its two spaces. The angle brackets are outside
    // the planted value.
    w.text({670 + QFontMetricsF(cjkBold).horizontalAdvance(QString::fromLatin1(people[who]) + "  "), 140}, latin, grey,
           "<", QString::fromLatin1(handles[who]), "email", ">");
    w.text({670, 162}, cjk, grey, "发送至 我  2024年5月18日 09:17");
    double y = 210;
    // Takes the font as a parameter because Latin and Chinese lines alternate. Long sentences are
    // split by hand, which is why several values start a line with an empty first part.
    auto line = [&](const QFont& fo, const QString& before, const QString& value = {}, const QString& kind = {},
                    const QString& after = {}) {
        w.text({670, y}, fo, ink, before, value, kind, after);
        y += 24;
    };
    line(latin, "Hello,");
    line(latin, "please find the invoice attached. If anything is unclear, write to ", "", "");
    // The next person in the list, wrapping from 2 to 0, so this address always differs from the
    // one in the header.
    line(latin, "", QString::fromLatin1(handles[(who + 1) % 3]), "email", " or call me on");
    line(latin, "", QStringLiteral("+49 30 %1 %2").arg(v.n(1000, 9999)).arg(v.n(1000, 9999)), "phone", " (office hours 9-17).");
    y += 12;
    line(cjk, "您好，发票抬头请开具公司名称，收件人：", v.name(), "name", "，");
    line(cjk, "联系电话：", v.phone(), "phone", "，邮寄地址：");
    line(cjk, "", v.address(), "address", "。");
    // Uses the full-width yen sign, where the shop receipt has the narrow one. Amounts above 999
    // have no thousands separator.
    line(cjk, "报销金额：", QStringLiteral("￥%1.50").arg(v.n(100, 3000)), "amount", "，报销需要的银行卡号：");
    line(cjk, "", v.cardNumber(true), "card");
    line(cjk, "身份证号：", v.idNumber(), "id", "（仅用于开票实名）");
    y += 12;
    line(latin, "Best regards,");
    line(latin, QString::fromLatin1(people[who]));
    line(latin, "Version 3.2.1 of the price list applies from 2024-06-01.");
    p.end();
    return fx;
}

// ----- a document page scanned upside down (180) or on its side (90 / 270) -----------------------------
inline Fixture rotatedPage(quint32 seed, int degrees)
{
    Values v(seed);
    const QSizeF page(1240, 1754);
    // True for 90 and 270, false for 180. Only multiples of 90 fit, because the image is either
    // the page size or the page size with its sides swapped.
    const bool side = degrees % 180 != 0;
    const QSize size = side ? QSize(1754, 1240) : QSize(1240, 1754);
    const QString kind = side ? QStringLiteral("page-side") : QStringLiteral("page-180");
    Fixture fx{QStringLiteral("%1-%2").arg(kind).arg(seed), kind, QImage(size, QImage::Format_ARGB32_Premultiplied), {}};
    fx.image.fill(QColor("#FBFBF8"));
    // Turns the page about its centre and places that centre in the middle of the image, so the
    // page fills it exactly. At 90 degrees the page corner (0, 0) goes to (-620, -877), turns to
    // (877, -620) and ends at (1754, 0), the top right.
    QTransform t;
    t.translate(size.width() / 2.0, size.height() / 2.0);
    t.rotate(degrees);
    t.translate(-page.width() / 2, -page.height() / 2);
    Writer w(fx.image, fx.items, t);
    const QFont title = font("Noto Serif CJK SC", 44, true);
    const QFont f = font(seed % 2 ? "Noto Sans CJK SC" : "Noto Serif CJK SC", 30);
    const QColor ink("#1B1B1B");
    w.text({380, 150}, title, ink, "个人信息确认书");
    double y = 280;
    auto line = [&](const QString& before, const QString& value = {}, const QString& kind = {},
                    const QString& after = {}) {
        w.text({130, y}, f, ink, before, value, kind, after);
        y += 78;
    };
    line("姓名：", v.name(), "name");
    line("身份证号：", v.idNumber(), "id");
    line("联系电话：", v.phone(), "phone");
    line("电子邮箱：", v.email(), "email");
    line("通讯地址：", v.address(), "address");
    line("开户行卡号：", v.cardNumber(true), "card");
    y += 40;
    line("本人确认以上信息真实有效，并同意用于本次业务办理。");
    line("如信息变更，本人将在10个工作日内书面通知。");
    line("本确认书一式两份，双方各执一份，自签字之日起生效。");
    y += 120;
    line("签字：______________      日期：2024年5月18日");
    w.painter().end();
    cameraEffects(fx.image, seed, 0.0, 4, 88);
    return fx;
}

// ----- a low-contrast profile page: grey text on a pale grey background -----------------------------
inline Fixture lowContrast(quint32 seed)
{
    Values v(seed);
    Fixture fx{QStringLiteral("low-contrast-%1").arg(seed), "low-contrast",
               QImage(1242, 1800, QImage::Format_ARGB32_Premultiplied), {}};
    fx.image.fill(QColor("#F0F0F0"));
    Writer w(fx.image, fx.items);
    QPainter& p = w.painter();
    const QFont f = font("Noto Sans CJK SC", 40);
    const QFont title = font("Noto Sans CJK SC", 50, true);
    // These two are colours, while the fields of the same name in Row are texts. On the row
    // background they reach a contrast of only about 2.1:1 and 2.6:1 by the WCAG formula.
    const QColor label("#ABABAB"), value("#9B9B9B");
    w.text({440, 130}, title, QColor("#A0A0A0"), "个人资料");
    struct Row {
        QString label, value, kind;
    };
    const std::vector<Row> rows = {
        {"姓名", v.name(), "name"},           {"手机", v.phone(), "phone"},        {"邮箱", v.email(), "email"},
        {"地址", v.address(), "address"},     {"身份证", v.idNumber(), "id"},       {"会员等级", "黄金会员", ""},
        {"注册时间", "2021-09-14", ""},
    };
    double y = 260;
    for (const Row& r : rows) {
        // Each band is 150 px high and the step is 170, which leaves 20 px of the page background
        // between rows. The band is painted before the text that lies on it.
        p.fillRect(QRectF(0, y - 70, 1242, 150), QColor("#F7F7F7"));
        w.text({60, y + 20}, f, label, r.label);
        w.text({300, y + 20}, f, value, "", r.value, r.kind);
        y += 170;
    }
    p.end();
    return fx;
}

// ----- a traditional-Chinese receipt --------------------------------------------------------------------
inline Fixture traditionalReceipt(quint32 seed)
{
    Values v(seed);
    Fixture fx{QStringLiteral("receipt-hant-%1").arg(seed), "receipt-hant",
               QImage(1000, 1900, QImage::Format_ARGB32_Premultiplied), {}};
    fx.image.fill(QColor("#D6D2CA"));
    Writer w(fx.image, fx.items);
    w.painter().fillRect(QRectF(70, 40, 860, 1820), QColor("#FCFBF7"));
    const QFont f = font("Noto Sans Mono CJK TC", 34);
    const QFont big = font("Noto Sans CJK TC", 46, true);
    const QColor ink("#262626");
    double y = 150;
    auto line = [&](const QString& before, const QString& value = {}, const QString& kind = {},
                    const QString& after = {}) {
        w.text({120, y}, f, ink, before, value, kind, after);
        y += 62;
    };
    w.text({250, y}, big, ink, "全聯福利中心 信義門市");
    y += 90;
    // The flag picks the traditional list. The phone numbers come from twPhone() to match, while
    // card and mail use the same makers as the other fixtures.
    line("地址：", v.address(true), "address");
    line("電話：", v.twPhone(), "phone");
    line("統一編號：53821047");
    line("日期：2024-05-18 14:32:08");
    line("--------------------------------");
    line("鮮奶 936ml       1 x 95     95");
    line("雞蛋 10入        1 x 82     82");
    line("衛生紙 12捲      1 x 189   189");
    line("蘋果 3入         2 x 99    198");
    line("--------------------------------");
    // The sum of the four prices above. No amount on this receipt has a currency sign, and none is
    // recorded.
    line("總計：               564");
    line("會員姓名：", v.name(true), "name");
    line("會員手機：", v.twPhone(), "phone");
    line("信用卡號：", v.cardNumber(false), "card");
    line("電子發票信箱：", v.email(), "email");
    line("載具號碼：/ABC1234");
    line("謝謝光臨，歡迎再次惠顧");
    w.painter().end();
    return fx;
}

// A screenshot shared at a reduced size (small text): half size by default.
inline Fixture halfSize(Fixture fx, const QString& kind, int divisor = 2)
{
    // Keeps the seed at the end of the name: "chat-light-11" with kind "chat-half" becomes
    // "chat-half-11". The name must therefore end in a dash and the seed. fx is a copy, so the
    // caller's fixture is not changed.
    fx.name = kind + fx.name.mid(fx.name.lastIndexOf('-'));
    fx.kind = kind;
    // Size division rounds while the ink division below cuts off, and the two still agree: 1170 /
    // 4 becomes 293 px, and the largest x, 1169, becomes 292, the last column. The divisor must be
    // at least 1.
    fx.image = fx.image.scaled(fx.image.size() / divisor, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (Item& item : fx.items) {
        std::vector<QPoint> half;
        for (const QPoint& p : item.ink) {
            const QPoint q(p.x() / divisor, p.y() / divisor);
            // Ink arrives in row order, so neighbours that fall into one small pixel follow each
            // other and are dropped at once. This only keeps the list short, and the sort below
            // finds the rest.
            if (half.empty() || half.back() != q)
                half.push_back(q);
        }
        // Two source rows map to one target row, so equal points can be far apart. With divisor 2,
        // (10, 20) and (10, 21) both become (5, 10). std::unique removes only adjacent duplicates
        // and needs the sort, which also restores the row order of plant().
        std::sort(half.begin(), half.end(), [](QPoint a, QPoint b) { return std::make_pair(a.y(), a.x()) < std::make_pair(b.y(), b.x()); });
        half.erase(std::unique(half.begin(), half.end()), half.end());
        item.ink = std::move(half);
    }
    return fx;
}

// Makes 19 fixtures per round, and none if perKind is 0 or less. All stay in memory together. The
// three 4032 x 3024 photos of a round alone take about 49 MB each, so a large perKind is costly.
inline std::vector<Fixture> allFixtures(int perKind)
{
    std::vector<Fixture> out;
    for (int i = 0; i < perKind; ++i) {
        // Seeds start at 11 and go up by one. Many variants depend on the seed modulo 2 or 3, so a
        // single round shows one variant of each and six rounds cover every combination of the
        // two.
        const quint32 seed = 11 + i;
        out.push_back(lightChat(seed));
        out.push_back(darkChat(seed));
        out.push_back(traditionalChat(seed));
        out.push_back(receipt(seed));
        out.push_back(form(seed));
        out.push_back(photo(seed));
        // Built again from the same seed, so the reduced image holds the same values as the
        // full-size chat and the effect of size alone can be compared.
        out.push_back(halfSize(lightChat(seed), "chat-half"));
        out.push_back(halfSize(form(seed), "form-half"));
        out.push_back(halfSize(lightChat(seed), "chat-quarter", 4));
        out.push_back(photoTable(seed));
        out.push_back(photoSmallText(seed));
        out.push_back(idCard(seed));
        out.push_back(invoice(seed));
        out.push_back(shippingLabel(seed));
        out.push_back(mail14(seed));
        out.push_back(rotatedPage(seed, 180));
        // Odd seeds lie on one side and even seeds on the other. Both share the kind "page-side",
        // and their names stay distinct through the seed.
        out.push_back(rotatedPage(seed, seed % 2 ? 90 : 270));
        out.push_back(lowContrast(seed));
        out.push_back(traditionalReceipt(seed));
    }
    return out;
}

} // namespace ocrfix
