/*
 * Draws symbols by name: a name is either matched as a numbered disc and painted as a circle with
 * a digit, or looked up in a table of code points and drawn as text in the icon font. Icons go
 * through an engine that holds just a name and a colour and calls the same painting routine for
 * each requested size, so no bitmap is stretched. The table, the pattern and the font family are
 * created on first use and then kept; the font lookup needs a running GUI application.
 */
#include "Symbols.h"

#include <QFontDatabase>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>

namespace pardella {

namespace {

const char* const fontPath = "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";

// Names may share a glyph, as the two paintbrush names do. Values are single UTF-16 units, which
// is why symbolGlyph can build its string from one QChar; a code point above 0xffff would not fit.
const QHash<QString, char16_t>& glyphTable()
{
    static const QHash<QString, char16_t> table = {
        {QStringLiteral("photo.on.rectangle"), 0xe413},
        {QStringLiteral("photo.on.rectangle.angled"), 0xe3b6},
        {QStringLiteral("doc.on.clipboard"), 0xe14f},
        {QStringLiteral("rectangle.split.2x1"), 0xe949},
        {QStringLiteral("square.stack.3d.up"), 0xe53b},
        {QStringLiteral("wand.and.stars"), 0xe663},
        {QStringLiteral("checkmark.seal.fill"), 0xef76},
        {QStringLiteral("seal"), 0xe982},
        {QStringLiteral("doc.on.doc"), 0xe14d},
        {QStringLiteral("square.and.arrow.down"), 0xf090},
        {QStringLiteral("sidebar.trailing"), 0xf114},
        {QStringLiteral("paintbrush"), 0xe3ae},
        {QStringLiteral("paintbrush.pointed.fill"), 0xe3ae},
        {QStringLiteral("drop.halffull"), 0xe91c},
        {QStringLiteral("square.grid.3x3.fill"), 0xe3ec},
        {QStringLiteral("checkmark.circle.fill"), 0xe86c},
        {QStringLiteral("checkmark.square.fill"), 0xe834},
        {QStringLiteral("circle"), 0xe836},
        {QStringLiteral("sparkles"), 0xe65f},
        {QStringLiteral("checklist"), 0xe6b1},
        {QStringLiteral("bubble.left.and.bubble.right"), 0xe0bf},
        {QStringLiteral("person.text.rectangle"), 0xf22e},
        {QStringLiteral("phone"), 0xe0cd},
        {QStringLiteral("person.crop.rectangle"), 0xea67},
        {QStringLiteral("creditcard"), 0xe870},
        {QStringLiteral("envelope"), 0xe0be},
        {QStringLiteral("network"), 0xeb2f},
        {QStringLiteral("banknote"), 0xef63},
        {QStringLiteral("text.magnifyingglass"), 0xf02f},
        {QStringLiteral("qrcode"), 0xef6b},
        {QStringLiteral("face.smiling"), 0xe87c},
        {QStringLiteral("xmark.circle.fill"), 0xe5c9},
        {QStringLiteral("xmark.circle"), 0xe888},
        {QStringLiteral("xmark"), 0xe5cd},
        {QStringLiteral("rectangle.dashed"), 0xe3c2},
        {QStringLiteral("arrow.uturn.backward"), 0xe166},
        {QStringLiteral("viewfinder"), 0xe3b5},
        {QStringLiteral("photo.badge.plus"), 0xe43e},
        {QStringLiteral("clipboard"), 0xe85d},
        {QStringLiteral("minus.magnifyingglass"), 0xe900},
        {QStringLiteral("plus.magnifyingglass"), 0xe8ff},
        {QStringLiteral("chevron.down"), 0xe5cf},
        {QStringLiteral("eye"), 0xe8f4},
        {QStringLiteral("trash"), 0xe872},
        {QStringLiteral("textformat.size"), 0xe245},
        {QStringLiteral("paintpalette"), 0xe40a},
    };
    return table;
}

// "1.circle.fill" ... "9.circle.fill": a disc in the tint with a white digit.
int numberedDisc(const QString& name)
{
    // The anchors and the single digit rule out "0.circle.fill" and "10.circle.fill", which leaves
    // 0 free to mean that the name is no disc.
    static const QRegularExpression pattern(QStringLiteral("^([1-9])\\.circle\\.fill$"));
    const auto match = pattern.match(name);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

QString loadedFamily()
{
    // The lambda runs once, so a failure is remembered too: the warning appears a single time and
    // the empty family is returned from then on.
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(fontPath));
        if (id >= 0) {
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty())
                return families.first();
        }
        // Installed but not at the usual path: fontconfig may still know it.
        if (QFontDatabase::families().contains(QStringLiteral("Material Icons")))
            return QStringLiteral("Material Icons");
        qWarning("Pardella: the Material Design icon font is missing (%s)", fontPath);
        return QString();
    }();
    return family;
}

class SymbolIconEngine final : public QIconEngine {
public:
    SymbolIconEngine(QString name, QColor tint) : name_(std::move(name)), tint_(tint) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor color = tint_;
        // The tint's own alpha stays in as a factor: a tint at 0.5 is drawn at 0.175 when
        // disabled.
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.35f);
        paintSymbol(*painter, rect, name_, color);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // The buffer is in device pixels, the painting in logical ones: a 16 x 16 icon at scale 2
        // gets 32 x 32 pixels, and the device pixel ratio lets paint() still work in a 16 x 16
        // rectangle.
        QPixmap pm(size * scale);
        pm.setDevicePixelRatio(scale);
        // A new pixmap has undefined content, and the symbol covers only part of it.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    QIconEngine* clone() const override { return new SymbolIconEngine(name_, tint_); }
    QString key() const override { return QStringLiteral("PardellaSymbol"); }
    bool isNull() override { return !isKnownSymbol(name_); }

private:
    QString name_;
    QColor tint_;
};

} // namespace

QFont symbolFont(qreal pixelSize)
{
    QFont f(loadedFamily());
    // Sizes that round to 0 are raised to 1, since QFont rejects a pixel size of 0.
    f.setPixelSize(std::max(1, qRound(pixelSize)));
    // Without this Qt could take a glyph the font lacks from some other font and show a different
    // picture.
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

QString symbolGlyph(const QString& sfName)
{
    const auto it = glyphTable().constFind(sfName);
    return it == glyphTable().cend() ? QString() : QString(QChar(it.value()));
}

// A numbered disc is known although symbolGlyph returns an empty string for it, so an empty glyph
// does not prove that a name cannot be drawn.
bool isKnownSymbol(const QString& sfName) { return glyphTable().contains(sfName) || numberedDisc(sfName) > 0; }

QStringList knownSymbolNames()
{
    // QHash returns its keys in no fixed order; sorting makes the list stable. Numbered discs are
    // not in it.
    QStringList names = glyphTable().keys();
    names.sort();
    return names;
}

void paintSymbol(QPainter& painter, const QRectF& rect, const QString& sfName, const QColor& tint)
{
    const qreal side = std::min(rect.width(), rect.height());
    if (side <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // With a side of 20 the disc is 18 wide and the digit's font 12 pixels high, rounded from
    // 12.4.
    if (const int digit = numberedDisc(sfName)) {
        const QRectF disc(rect.center().x() - side * 0.45, rect.center().y() - side * 0.45, side * 0.9, side * 0.9);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawEllipse(disc);
        QFont f(QStringLiteral("Noto Sans CJK SC"));
        f.setPixelSize(std::max(1, qRound(side * 0.62)));
        f.setWeight(QFont::Bold);
        painter.setFont(f);
        painter.setPen(Qt::white);
        painter.drawText(disc, Qt::AlignCenter, QString::number(digit));
    } else if (const QString glyph = symbolGlyph(sfName); !glyph.isEmpty()) {
        painter.setFont(symbolFont(side));
        painter.setPen(tint);
        painter.drawText(rect, Qt::AlignCenter, glyph);
    }
    painter.restore();
}

QIcon symbolIcon(const QString& sfName, QColor tint) { return QIcon(new SymbolIconEngine(sfName, tint)); }

} // namespace pardella
