/*
 * Checks the symbol table against the font and the icons drawn from it. One test walks the table's
 * names and asks the raw font for each glyph, one renders an icon and measures its pixels in the
 * normal and disabled modes, and one compares the glyphs of similar names.
 */
#include "ui/look/Symbols.h"

#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <gtest/gtest.h>

using namespace pardella;

TEST(Symbols, EveryTableNameHasAGlyphInTheInstalledFont)
{
    const QRawFont raw = QRawFont::fromFont(symbolFont(24));
    ASSERT_TRUE(raw.isValid());
    // Qt quietly substitutes another family when the asked one is absent, so the family is settled
    // before a glyph lookup counts.
    ASSERT_EQ(raw.familyName(), QStringLiteral("Material Icons"));
    for (const QString& name : knownSymbolNames()) {
        const QString glyph = symbolGlyph(name);
        // Ends the test on an empty glyph, before at(0) would read past the string.
        ASSERT_EQ(glyph.size(), 1) << name.toStdString();
        EXPECT_TRUE(raw.supportsCharacter(glyph.at(0))) << name.toStdString();
    }
}

TEST(Symbols, IconDrawsInItsTintAndFadesWhenDisabled)
{
    const QColor tint(200, 0, 0);
    const QIcon icon = symbolIcon(QStringLiteral("checkmark.circle.fill"), tint);
    ASSERT_FALSE(icon.isNull());
    // The most opaque pixel of the image.
    auto strongest = [](const QImage& image) {
        // Starts fully transparent, so a blank image yields alpha 0 and fails the 240 check.
        QRgb best = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > qAlpha(best))
                    best = image.pixel(x, y);
        return best;
    };
    const QImage normal = icon.pixmap(QSize(24, 24)).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage disabled =
        icon.pixmap(QSize(24, 24), QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_GT(qAlpha(strongest(normal)), 240);
    EXPECT_EQ(qRed(strongest(normal)), 200);
    EXPECT_EQ(qGreen(strongest(normal)), 0);
    EXPECT_LT(qAlpha(strongest(disabled)), 120);

    EXPECT_TRUE(symbolIcon(QStringLiteral("no.such.symbol"), tint).isNull());
    EXPECT_TRUE(isKnownSymbol(QStringLiteral("2.circle.fill")));
}

TEST(Symbols, SheetSymbolsHaveGlyphsOfTheirOwn)
{
    const struct {
        const char* name;
        const char* lookalike;
    } cases[] = {
        {"checkmark.square.fill", "checkmark.circle.fill"},
        {"photo.on.rectangle.angled", "photo.on.rectangle"},
    };
    for (const auto& c : cases) {
        const QString glyph = symbolGlyph(QString::fromLatin1(c.name));
        EXPECT_FALSE(glyph.isEmpty()) << c.name;
        // Guards against two names sharing one glyph.
        EXPECT_NE(glyph, symbolGlyph(QString::fromLatin1(c.lookalike))) << c.name;
    }
}
