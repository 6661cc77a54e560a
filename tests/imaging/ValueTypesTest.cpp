/*
 * Pins down the shared value types: names that convert to and from enums, watermark settings as
 * JSON, and the geometry that moves rectangles between coordinate spaces. Conversions from text
 * give an empty optional for input they do not know, so refusal is checked as closely as success.
 * Watermark JSON builds on the name conversions, since a colour is stored by its Chinese title and
 * read back through it.
 */
#include "imaging/Geometry.h"
#include "imaging/ValueTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace pardella;

TEST(ValueTypes, CategoryRawValuesAreExactCaseNames)
{
    EXPECT_EQ(sensitiveCategoryFromRaw("phone"), SensitiveCategory::phone);
    EXPECT_EQ(sensitiveCategoryFromRaw("Phone"), std::nullopt);
    EXPECT_EQ(sensitiveCategoryFromRaw(""), std::nullopt);
    // The loop catches a category whose name can be written but not read back.
    for (auto c : allSensitiveCategories)
        EXPECT_EQ(sensitiveCategoryFromRaw(rawValue(c)), c);
    EXPECT_EQ(title(SensitiveCategory::contactAndOrder), QStringLiteral("姓名/地址/单号"));
    EXPECT_EQ(systemImage(SensitiveCategory::barcode), "qrcode");
}

TEST(ValueTypes, DefaultEnabledLeavesOutAmountAndFace)
{
    const auto& set = defaultEnabledCategories();
    EXPECT_EQ(set.size(), 9u);
    EXPECT_FALSE(set.count(SensitiveCategory::amount));
    EXPECT_FALSE(set.count(SensitiveCategory::face));
}

// The displayed titles serve as raw values, so the C++ case names are refused. Changing a colour's
// title would also make saved watermark JSON that holds the old title unreadable.
TEST(ValueTypes, StylesAndColoursAreCreatedFromTheirChineseTitles)
{
    EXPECT_EQ(redactionStyleFromRaw("高斯模糊"), RedactionStyle::gaussianBlur);
    EXPECT_EQ(redactionStyleFromRaw("gaussianBlur"), std::nullopt);
    EXPECT_EQ(watermarkColorFromRaw("警示印章红"), WatermarkColor::warningRed);
    EXPECT_EQ(inspectorPageFromRaw("防盗水印"), InspectorPage::watermark);
    EXPECT_DOUBLE_EQ(components(WatermarkColor::deepGray).blue, 0.22);
}

TEST(ValueTypes, SourcesCompareByKindCategoryAndPreview)
{
    EXPECT_EQ(RedactionSource::makeManual(), RedactionSource::makeManual());
    EXPECT_EQ(RedactionSource::makeAuto(SensitiveCategory::phone, "138"),
              RedactionSource::makeAuto(SensitiveCategory::phone, "138"));
    EXPECT_NE(RedactionSource::makeAuto(SensitiveCategory::phone, "138"),
              RedactionSource::makeAuto(SensitiveCategory::phone, "139"));
    EXPECT_NE(RedactionSource::makeAuto(SensitiveCategory::phone, "138"), RedactionSource::makeManual());
}

TEST(ValueTypes, EveryRenderErrorShowsTheSameMessage)
{
    for (auto e : {RedactionRenderError::filterUnavailable, RedactionRenderError::imageCreationFailed,
                   RedactionRenderError::contextCreationFailed})
        EXPECT_STREQ(description(e), "无法安全生成打码图片，请重试。");
    EXPECT_STREQ(ImageFailure(PardellaImageError::invalidImage).what(), "The data is not a supported image.");
}

TEST(WatermarkJson, DefaultRoundTripsWithMembersInDeclaredOrder)
{
    const std::string json = watermarkConfigToJson(defaultWatermarkConfig);
    EXPECT_EQ(watermarkConfigFromJson(json), defaultWatermarkConfig);
    const char* keys[] = {"isEnabled", "text", "appendCurrentDate", "fontSize",
                          "opacity",   "angleDegrees", "density", "color"};
    // Zero works as the start because the opening brace takes position 0 and the first key comes
    // after it.
    size_t last = 0;
    for (const char* key : keys) {
        const size_t at = json.find(std::string("\"") + key + "\"");
        ASSERT_NE(at, std::string::npos) << key;
        EXPECT_GT(at, last) << key;
        last = at;
    }
    EXPECT_NE(json.find("经典深灰"), std::string::npos);
}

TEST(WatermarkJson, ReadingIsStrict)
{
    const std::string good =
        R"({"isEnabled":true,"text":"t","appendCurrentDate":false,"fontSize":60,"opacity":0.5,)"
        R"("angleDegrees":-30,"density":0.4,"color":"明亮纯白"})";
    auto parsed = watermarkConfigFromJson(good);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->color, WatermarkColor::pureWhite);
    EXPECT_DOUBLE_EQ(parsed->fontSize, 60);

    // Each case changes one piece of the good text. An opacity of 5 is read as it stands; the
    // limit is applied when the watermark is drawn.
    struct Case {
        const char* what;
        std::string from;
        std::string to;
        bool readable;
    } cases[] = {
        {"unknown colour", "明亮纯白", "pureWhite", false},
        {"missing density", R"("density":0.4,)", "", false},
        {"bool as number", R"("isEnabled":true)", R"("isEnabled":1)", false},
        {"number as string", R"("fontSize":60)", R"("fontSize":"60")", false},
        {"extra member ignored", R"("text":"t",)", R"("text":"t","extra":[1,2],)", true},
        {"numbers not clamped", R"("opacity":0.5)", R"("opacity":5)", true},
    };
    for (const auto& c : cases) {
        std::string json = good;
        // The piece to replace has to occur in the good text, because replace throws
        // std::out_of_range when find returns npos.
        json.replace(json.find(c.from), c.from.size(), c.to);
        EXPECT_EQ(watermarkConfigFromJson(json).has_value(), c.readable) << c.what;
    }
    EXPECT_FALSE(watermarkConfigFromJson("not json"));
    EXPECT_FALSE(watermarkConfigsFromJson("[" + good + ",{}]")) << "one bad object spoils the array";
    EXPECT_EQ(watermarkConfigsFromJson("[" + good + "," + good + "]")->size(), 2u);
}

// JSON has no NaN or infinity. Writing them as 0 keeps the text readable, and one unreadable
// object would lose the whole array, including the valid second entry.
TEST(WatermarkJson, NonFiniteNumbersAreWrittenAsZero)
{
    WatermarkConfig c;
    c.fontSize = std::numeric_limits<double>::quiet_NaN();
    c.density = std::numeric_limits<double>::infinity();
    auto back = watermarkConfigsFromJson(watermarkConfigsToJson({c, defaultWatermarkConfig}));
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)[0].fontSize, 0);
    EXPECT_EQ((*back)[0].density, 0);
    EXPECT_EQ((*back)[1], defaultWatermarkConfig);
}

namespace {
// The tolerance absorbs rounding, as in 0.5 - 0.2, which need not equal the written 0.3.
void expectRect(const QRectF& actual, const QRectF& expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-12);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-12);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-12);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-12);
}
} // namespace

// The edges are clamped and the size follows from them: x -0.1 with width 0.5 has edges -0.1 and
// 0.4, which become 0 and 0.4. A negative width swaps the edges, so 0.5 with -0.2 covers 0.3 to
// 0.5. NaN counts as 0, which also settles the sum of -inf and inf.
TEST(Geometry, ClampToUnitSquareClampsEachEdge)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        QRectF in;
        QRectF out;
    } cases[] = {
        {{-0.1, 0.2, 0.5, 0.3}, {0, 0.2, 0.4, 0.3}},
        {{0.9, 0.9, 0.5, 0.5}, {0.9, 0.9, 0.1, 0.1}},
        {{0.5, 0.5, -0.2, -0.2}, {0.3, 0.3, 0.2, 0.2}},
        {{1.2, 0.5, 0.3, 0.1}, {1, 0.5, 0, 0.1}},
        {{0.1, 0.2, 0.3, 0.4}, {0.1, 0.2, 0.3, 0.4}},
        {{nan, 0.2, 0.3, nan}, {0, 0.2, 0.3, 0}},
        {{-inf, 0.2, inf, 0.1}, {0, 0.2, 0, 0.1}},
        {{0.2, 0.2, inf, 0.1}, {0.2, 0.2, 0.8, 0.1}},
        {{0.2, 0.6, -inf, -inf}, {0, 0, 0.2, 0.6}}, // a negative infinite size reaches to the far edge
    };
    for (const auto& c : cases) {
        // Failures inside expectRect point at its own lines, so the trace names the case.
        SCOPED_TRACE(testing::Message() << c.in.x() << "," << c.in.y() << "," << c.in.width() << ","
                                        << c.in.height());
        expectRect(clampToUnitSquare(c.in), c.out);
    }
}

TEST(Geometry, ConversionsBetweenSpaces)
{
    // Normalized space runs down from the top and drawing space up from the bottom: y is 300 -
    // (0.1 + 0.2) · 300 = 210, and drawingToRaster turns it back with 300 - 210 - 60 = 30.
    expectRect(normalizedToDrawing({0.25, 0.1, 0.5, 0.2}, 400, 300), {100, 210, 200, 60});
    expectRect(recognitionToNormalized({0.1, 0.7, 0.2, 0.1}), {0.1, 0.2, 0.2, 0.1});
    EXPECT_EQ(drawingToRaster({100, 210, 200, 60}, 300), QRect(100, 30, 200, 60));
    // Edges round outwards: 0.1 goes down to 0 and 50.1 up to 51, so a partly covered pixel is
    // included.
    EXPECT_EQ(normalizedToCoveringPixels({0.001, 0.001, 0.5, 0.5}, 100, 100), QRect(0, 0, 51, 51));
    EXPECT_EQ(normalizedToCoveringPixels({std::nan(""), 0, 1, 1}, 100, 100), QRect());
}
