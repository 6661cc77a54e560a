// Generated images for measuring text recognition: phone chat screenshots (light, dark and
// traditional Chinese), a receipt, a form and a photographed document, each with planted
// private values whose ink is recorded, and decoys. Deterministic for a seed.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QString>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ocrfix {

struct Item {
    QString kind; // phone, id, card, email, name, address
    QString text;
    std::vector<QPoint> ink; // pixels of the value's glyphs in the final image
};

struct Fixture {
    QString name;
    QString kind; // chat-light, chat-dark, chat-hant, receipt, form, photo
    QImage image;
    std::vector<Item> items;
};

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
    Writer(QImage& image, std::vector<Item>& items, QTransform transform = {})
        : image_(image), items_(items), transform_(transform), painter_(&image)
    {
        painter_.setRenderHint(QPainter::Antialiasing);
        painter_.setRenderHint(QPainter::TextAntialiasing);
        painter_.setTransform(transform_);
    }
    QPainter& painter() { return painter_; }

    // Draws before + value + after at the baseline origin; the value is planted when kind is
    // not empty. Returns the width drawn.
    double text(QPointF origin, const QFont& f, QColor color, const QString& before, const QString& value = {},
                const QString& kind = {}, const QString& after = {})
    {
        painter_.setFont(f);
        painter_.setPen(color);
        const QString all = before + value + after;
        painter_.drawText(origin, all);
        const QFontMetricsF fm(f);
        if (!kind.isEmpty() && !value.isEmpty())
            plant(origin + QPointF(fm.horizontalAdvance(before), 0), f, value, kind);
        return fm.horizontalAdvance(all);
    }

private:
    void plant(QPointF origin, const QFont& f, const QString& value, const QString& kind)
    {
        const QFontMetricsF fm(f);
        const QRectF local(origin.x() - 4, origin.y() - fm.ascent() - 4, fm.horizontalAdvance(value) + 8,
                           fm.ascent() + fm.descent() + 8);
        const QRect area = transform_.mapRect(local).toAlignedRect().adjusted(-2, -2, 2, 2);
        QImage mask(area.size(), QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        QPainter m(&mask);
        m.setRenderHint(QPainter::Antialiasing);
        m.setRenderHint(QPainter::TextAntialiasing);
        m.setTransform(transform_ * QTransform::fromTranslate(-area.x(), -area.y()));
        m.setFont(f);
        m.setPen(Qt::black);
        m.drawText(origin, value);
        m.end();
        Item item{kind, value, {}};
        for (int y = 0; y < mask.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
            for (int x = 0; x < mask.width(); ++x) {
                const QPoint p(area.x() + x, area.y() + y);
                if (qAlpha(row[x]) > 0 && image_.rect().contains(p))
                    item.ink.push_back(p);
            }
        }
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
    explicit Values(quint32 seed) : rng_(seed) {}
    int n(int lo, int hi) { return int(rng_.bounded(lo, hi + 1)); }
    QString digits(int count)
    {
        QString s;
        for (int i = 0; i < count; ++i)
            s += QChar('0' + n(0, 9));
        return s;
    }
    QString phone()
    {
        static const char* prefixes[] = {"138", "139", "150", "186", "177", "135", "158"};
        return QString::fromLatin1(prefixes[n(0, 6)]) + digits(8);
    }
    QString idNumber()
    {
        static const char* regions[] = {"110105", "310104", "440305", "510107", "330106"};
        QString s = QString::fromLatin1(regions[n(0, 4)]);
        s += QString::number(n(1960, 2004)) + QString::asprintf("%02d%02d", n(1, 12), n(1, 28)) + digits(3);
        static const int weights[] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
        int sum = 0;
        for (int i = 0; i < 17; ++i)
            sum += (s[i].unicode() - '0') * weights[i];
        s += QChar("10X98765432"[sum % 11]);
        return s;
    }
    QString cardNumber(bool grouped)
    {
        QString s = QStringLiteral("6222") + digits(14);
        int sum = 0;
        for (int i = 0; i < 18; ++i) {
            int d = s[17 - i].unicode() - '0';
            if (i % 2 == 0) {
                d *= 2;
                if (d > 9)
                    d -= 9;
            }
            sum += d;
        }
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
        return traditional ? QString::fromUtf8(trad[n(0, 5)]) : QString::fromUtf8(simp[n(0, 7)]);
    }
    QString address(bool traditional = false)
    {
        static const char* simp[] = {"北京市朝阳区建国路88号", "上海市浦东新区世纪大道100号",
                                     "广州市天河区体育西路191号", "深圳市南山区科技园南路18号",
                                     "杭州市西湖区文三路478号"};
        static const char* trad[] = {"臺北市信義區市府路1號", "新北市板橋區中山路一段161號",
                                     "臺中市西屯區臺灣大道三段99號", "高雄市苓雅區四維三路2號"};
        return traditional ? QString::fromUtf8(trad[n(0, 3)]) : QString::fromUtf8(simp[n(0, 4)]);
    }
    QString twPhone() { return QStringLiteral("09") + digits(8); }
    QString twId() { return QChar('A' + n(0, 25)) + QString::number(n(1, 2)) + digits(8); }

private:
    QRandomGenerator rng_;
};

// ----- phone chat screenshots -----------------------------------------------------------------
struct ChatStyle {
    QColor background, ownBubble, otherBubble, ownText, otherText, meta, bar;
    const char* family;
};

struct Message {
    bool own;
    QString before, value, kind, after;
};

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
    w.text({585 - QFontMetricsF(titleFont).horizontalAdvance(title) / 2, 220}, titleFont, st.otherText, title);
    p.fillRect(QRect(0, 278, 1170, 2), st.meta);

    const QFont body = font(st.family, 48);
    const QFontMetricsF fm(body);
    double y = 340;
    int count = 0;
    for (const Message& m : messages) {
        if (count++ % 3 == 0) {
            const QFont small = font(st.family, 36);
            const QString stamp = count < 3 ? QStringLiteral("昨天 21:05") : QStringLiteral("上午 9:%1").arg(10 + count);
            w.text({585 - QFontMetricsF(small).horizontalAdvance(stamp) / 2, y + 40}, small, st.meta, stamp);
            y += 90;
        }
        const double textW = fm.horizontalAdvance(m.before + m.value + m.after);
        const double bw = textW + 2 * 40, bh = fm.height() + 2 * 30;
        const double avatar = 120;
        const double x = m.own ? 1170 - 40 - avatar - 24 - bw : 40 + avatar + 24;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromHsv((count * 67) % 360, 90, 200));
        p.drawRoundedRect(QRectF(m.own ? 1170 - 40 - avatar : 40, y, avatar, avatar), 12, 12);
        p.setBrush(m.own ? st.ownBubble : st.otherBubble);
        p.drawRoundedRect(QRectF(x, y, bw, bh), 14, 14);
        w.text({x + 40, y + 30 + fm.ascent()}, body, m.own ? st.ownText : st.otherText, m.before, m.value, m.kind,
               m.after);
        y += std::max(bh, avatar) + 44;
    }
    // Input bar.
    p.setPen(Qt::NoPen);
    p.fillRect(QRect(0, 2532 - 230, 1170, 230), st.bar);
    p.setBrush(st.otherBubble);
    p.drawRoundedRect(QRectF(140, 2532 - 200, 760, 100), 14, 14);
    return fx;
}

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
    std::vector<Message> m = {
        {false, "我的電話是 ", v.twPhone(), "phone", ""},
        {true, "收到，下午 3:20 再聊", "", "", ""},
        {false, "身分證字號：", v.twId(), "id", ""},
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
    line("实收：              50.00");
    line("找零：              15.10");
    line("--------------------------------");
    line("会员：", v.name(), "name");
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
    p.setPen(QPen(QColor("#444444"), 2));
    p.fillRect(QRectF(left, top, split - left, rowH * rows.size()), QColor("#EEF2F7"));
    for (size_t i = 0; i <= rows.size(); ++i)
        p.drawLine(QPointF(left, top + i * rowH), QPointF(right, top + i * rowH));
    for (double x : {left, split, right})
        p.drawLine(QPointF(x, top), QPointF(x, top + rowH * rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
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
        QPainter bg(&fx.image);
        QLinearGradient g(0, 0, 4032, 3024);
        g.setColorAt(0, QColor("#6B5440"));
        g.setColorAt(1, QColor("#3E2F22"));
        bg.fillRect(fx.image.rect(), g);
    }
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
    line("出租方（甲方）：", v.name(), "name");
    line("身份证号码：", v.idNumber(), "id");
    line("联系电话：", v.phone(), "phone");
    line("承租方（乙方）：", v.name(), "name");
    line("电子邮箱：", v.email(), "email");
    line("房屋地址：", v.address(), "address");
    line("租期自 2024-05-01 起至 2025-04-30 止，共12个月。");
    line("月租金 3500 元，于每月5日前支付至甲方账户：");
    line("收款账号：", v.cardNumber(true), "card");
    line("本合同一式两份，甲乙双方各执一份，第2条第3款另行约定。");
    p.end();

    // Lighting falloff and sensor noise.
    QRandomGenerator rng(seed * 7 + 1);
    for (int yy = 0; yy < fx.image.height(); ++yy) {
        auto* row = reinterpret_cast<QRgb*>(fx.image.scanLine(yy));
        for (int xx = 0; xx < fx.image.width(); ++xx) {
            const double dx = (xx - 2016.0) / 2016.0, dy = (yy - 1512.0) / 1512.0;
            const double light = 1.0 - 0.18 * (dx * dx + dy * dy) * 0.5 + 0.04 * dx;
            const int noise = int(rng.bounded(13)) - 6;
            const QRgb c = row[xx];
            auto ch = [&](int value) { return std::clamp(int(value * light) + noise, 0, 255); };
            row[xx] = qRgb(ch(qRed(c)), ch(qGreen(c)), ch(qBlue(c)));
        }
    }
    return fx;
}

// A screenshot shared at a reduced size (small text): half size by default.
inline Fixture halfSize(Fixture fx, const QString& kind, int divisor = 2)
{
    fx.name = kind + fx.name.mid(fx.name.lastIndexOf('-'));
    fx.kind = kind;
    fx.image = fx.image.scaled(fx.image.size() / divisor, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (Item& item : fx.items) {
        std::vector<QPoint> half;
        for (const QPoint& p : item.ink) {
            const QPoint q(p.x() / divisor, p.y() / divisor);
            if (half.empty() || half.back() != q)
                half.push_back(q);
        }
        std::sort(half.begin(), half.end(), [](QPoint a, QPoint b) { return std::make_pair(a.y(), a.x()) < std::make_pair(b.y(), b.x()); });
        half.erase(std::unique(half.begin(), half.end()), half.end());
        item.ink = std::move(half);
    }
    return fx;
}

inline std::vector<Fixture> allFixtures(int perKind)
{
    std::vector<Fixture> out;
    for (int i = 0; i < perKind; ++i) {
        const quint32 seed = 11 + i;
        out.push_back(lightChat(seed));
        out.push_back(darkChat(seed));
        out.push_back(traditionalChat(seed));
        out.push_back(receipt(seed));
        out.push_back(form(seed));
        out.push_back(photo(seed));
        out.push_back(halfSize(lightChat(seed), "chat-half"));
        out.push_back(halfSize(form(seed), "form-half"));
        out.push_back(halfSize(lightChat(seed), "chat-quarter", 4));
    }
    return out;
}

} // namespace ocrfix
