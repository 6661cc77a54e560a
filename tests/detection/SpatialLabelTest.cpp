/*
 * Checks how values are found from their place on a page: beside a label, or on lines continuing
 * an address. Each test lays out text lines with page, runs spatialLabelMatches through found, and
 * compares the (index, category) pairs in order. The index ties everything together: page numbers
 * the lines by position, and found uses that number to look up the line a match came from.
 */
#include "detection/SpatialLabelMatcher.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace pardella;
using C = SensitiveCategory;

namespace pardella {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// SpatialTextMatch; inside the unnamed namespace below it would not be picked up for failure
// messages.
void PrintTo(const SpatialTextMatch& m, std::ostream* os)
{
    *os << m.index << " " << rawValue(m.category) << " \"" << m.text.toStdString() << "\"";
}
} // namespace pardella

namespace {

// A page is a list of lines given as text and top-left rectangle; indices follow the order.
struct Line {
    const char16_t* text;
    // y grows downwards: a line at 0.34 lies below one at 0.30.
    double x, y, w, h;
};

// The index is taken from the size before the line is added, so index and position in the vector
// agree. found relies on this when it looks up obs by m.index.
std::vector<SpatialTextObservation> page(std::initializer_list<Line> lines)
{
    std::vector<SpatialTextObservation> out;
    for (const Line& l : lines)
        out.push_back({int(out.size()), QString::fromUtf16(l.text), QRectF(l.x, l.y, l.w, l.h)});
    return out;
}

// (index, category) of each result, in order.
std::vector<std::pair<int, C>> found(const std::vector<SpatialTextObservation>& obs, const CategorySet& enabled)
{
    // Without the two optional helpers the matcher has just its built-in rules, so the results
    // don't depend on a detector.
    const SensitivePatternMatcher matcher(nullptr, nullptr);
    std::vector<std::pair<int, C>> out;
    for (const SpatialTextMatch& m : spatialLabelMatches(obs, enabled, matcher)) {
        // A match must carry the text and rectangle of its whole line unchanged. Checking that
        // here lets the tables below list no more than index and category.
        EXPECT_EQ(m.text, obs[size_t(m.index)].text);
        EXPECT_TRUE(sameRect(m.rect, obs[size_t(m.index)].rect));
        out.emplace_back(m.index, m.category);
    }
    return out;
}

using Found = std::vector<std::pair<int, C>>;
// With the other categories off, a label of another category must not hand its value to this one.
const CategorySet contactOnly{C::contactAndOrder};
const CategorySet everything(allSensitiveCategories.begin(), allSensitiveCategories.end());

} // namespace

TEST(SpatialLabels, Normalization)
{
    // Spaces between Chinese characters go, while runs of spaces and tabs between Latin words
    // shrink to one. Colons at either end go in both widths. Full-width letters become lower case
    // but stay full-width, so they don't equal the ASCII word.
    const struct {
        const char16_t* text;
        const char16_t* normalized;
    } cases[] = {
        {u"姓 名", u"姓名"},
        {u"姓名：", u"姓名"},
        {u" \u3000Date  Of\tBirth: ", u"date of birth"},
        {u"Name of person", u"name of person"},
        {u"::Address：", u"address"},
        {u"ＮＡＭＥ", u"ｎａｍｅ"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalizedLabelText(QString::fromUtf16(c.text)), QString::fromUtf16(c.normalized));

    EXPECT_TRUE(looksLikeResidentIDNumber(QStringLiteral("11010519491231002X")));
    // Spaces between the groups and a small x are accepted; below, a Y at the end or just 16
    // digits are not.
    EXPECT_TRUE(looksLikeResidentIDNumber(QStringLiteral("1101 0519 4912 3100 2x")));
    EXPECT_FALSE(looksLikeResidentIDNumber(QStringLiteral("11010519491231002Y")));
    EXPECT_FALSE(looksLikeResidentIDNumber(QStringLiteral("1101051949123100")));
    EXPECT_TRUE(hasLabelPrefix(QStringLiteral("性别 男"), {QStringLiteral("性别")}));
}

TEST(SpatialLabels, ValueToTheRight)
{
    // Accepted and refused rows differ in few numbers. The label 姓名 ends at 0.18: a value at 0.25
    // is taken, one at 0.16 is still taken despite the overlap, and one at 0.6 is not. A top edge
    // 0.01 lower is the same row, 0.1 lower is another. In the "nearest" row the value at 0.17
    // wins over the one at 0.4, although it comes later in the list.
    const struct {
        const char* name;
        std::vector<SpatialTextObservation> obs;
        CategorySet enabled;
        Found expected;
    } cases[] = {
        {"label and value", page({{u"姓名", 0.1, 0.1, 0.08, 0.03}, {u"张三", 0.25, 0.1, 0.1, 0.03}}), everything,
         {{1, C::contactAndOrder}}},
        {"spaced label", page({{u"姓 名", 0.1, 0.1, 0.08, 0.03}, {u"张三", 0.25, 0.1, 0.1, 0.03}}), everything,
         {{1, C::contactAndOrder}}},
        {"label with colon", page({{u"Date  Of Birth:", 0.1, 0.1, 0.2, 0.03}, {u"1990-01-02", 0.35, 0.11, 0.2, 0.03}}),
         everything, {{1, C::contactAndOrder}}},
        {"no exact label", page({{u"Name of person", 0.1, 0.1, 0.2, 0.03}, {u"Alice", 0.35, 0.1, 0.1, 0.03}}),
         everything, {}},
        {"nearest of two on the row", page({{u"ssn", 0.1, 0.1, 0.05, 0.03}, {u"far", 0.4, 0.1, 0.1, 0.03},
                                            {u"123-45-6789", 0.17, 0.1, 0.2, 0.03}}),
         everything, {{2, C::idCard}}},
        {"too far right", page({{u"姓名", 0.1, 0.1, 0.08, 0.03}, {u"张三", 0.6, 0.1, 0.1, 0.03}}), everything, {}},
        {"slightly overlapping", page({{u"姓名", 0.1, 0.1, 0.08, 0.03}, {u"张三", 0.16, 0.1, 0.1, 0.03}}), everything,
         {{1, C::contactAndOrder}}},
        {"other row", page({{u"姓名", 0.1, 0.1, 0.08, 0.03}, {u"张三", 0.25, 0.2, 0.1, 0.03}}), everything, {}},
        {"neighbour is a label", page({{u"姓名", 0.1, 0.1, 0.08, 0.03}, {u"出生", 0.25, 0.1, 0.1, 0.03}}), everything,
         {}},
        {"neighbour starts with a stop label",
         page({{u"姓名", 0.1, 0.1, 0.08, 0.03}, {u"性别 男", 0.25, 0.1, 0.1, 0.03}}), everything, {}},
        {"label category off, no inline form",
         page({{u"公民身份号码", 0.1, 0.1, 0.15, 0.03}, {u"11010519491231002X", 0.3, 0.1, 0.3, 0.03}}),
         contactOnly, {}},
        {"label category on",
         page({{u"公民身份号码", 0.1, 0.1, 0.15, 0.03}, {u"11010519491231002X", 0.3, 0.1, 0.3, 0.03}}),
         {C::idCard}, {{1, C::idCard}}},
        {"nothing enabled that applies", page({{u"姓名", 0.1, 0.1, 0.08, 0.03}, {u"张三", 0.25, 0.1, 0.1, 0.03}}),
         {C::phone, C::email}, {}},
        {"no lines", {}, everything, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(found(c.obs, c.enabled), c.expected) << c.name;
}

TEST(SpatialLabels, StackedLabelsShareOneValue)
{
    // One tall value line to the right of two labels: appended once, under the upper label.
    const auto obs = page({{u"姓名", 0.1, 0.14, 0.08, 0.03},
                           {u"微信号", 0.1, 0.1, 0.08, 0.03},
                           {u"zhang_san_88", 0.25, 0.1, 0.2, 0.07}});
    // The value spans 0.10 to 0.17 and so lies beside both labels. 微信号 is the upper one although
    // it is second in the list, so position on the page decides, not index.
    EXPECT_EQ(found(obs, everything), (Found{{2, C::socialAccount}}));
    // With its category off the upper label claims nothing, and the value is left for 姓名 below it.
    EXPECT_EQ(found(obs, contactOnly), (Found{{2, C::contactAndOrder}}));

    // Two address labels: the second label's walk finds nothing new.
    const auto addresses = page({{u"住址", 0.1, 0.1, 0.08, 0.03},
                                 {u"地址", 0.1, 0.14, 0.08, 0.03},
                                 {u"北京市朝阳区", 0.25, 0.1, 0.3, 0.07},
                                 {u"建国路88号", 0.25, 0.19, 0.3, 0.03}});
    // The first label takes the tall value and walks on to the line at 0.19. Both lines are then
    // used up, so the second label adds no duplicates.
    EXPECT_EQ(found(addresses, contactOnly), (Found{{2, C::contactAndOrder}, {3, C::contactAndOrder}}));
}

TEST(SpatialLabels, AddressContinuations)
{
    // In the alignment row 乙 starts 0.10 from the value and is taken; 丙 is 0.10 from 乙 but 0.20
    // from the value and is not. A stopping line ends the walk for good: 建国路88号 below the identity
    // label is aligned, yet not reported. In the inline row the starting line itself, index 0, is
    // not among the results, just its continuations.
    const struct {
        const char* name;
        std::vector<SpatialTextObservation> obs;
        Found expected;
    } cases[] = {
        {"two aligned lines below",
         page({{u"住址", 0.05, 0.30, 0.08, 0.03},
               {u"北京市朝阳区", 0.15, 0.30, 0.40, 0.03},
               {u"建国路88号", 0.16, 0.34, 0.30, 0.03},
               {u"3号楼2单元", 0.14, 0.38, 0.30, 0.03},
               {u"not aligned", 0.40, 0.42, 0.30, 0.03},
               {u"far below", 0.15, 0.60, 0.30, 0.03}}),
         {{1, C::contactAndOrder}, {2, C::contactAndOrder}, {3, C::contactAndOrder}}},
        {"alignment measured against the value, not the previous line",
         page({{u"地址", 0.05, 0.30, 0.08, 0.03},
               {u"甲", 0.15, 0.30, 0.40, 0.03},
               {u"乙", 0.25, 0.34, 0.30, 0.03},
               {u"丙", 0.35, 0.38, 0.30, 0.03}}),
         {{1, C::contactAndOrder}, {2, C::contactAndOrder}}},
        {"stops at the identity label",
         page({{u"住址", 0.05, 0.30, 0.08, 0.03},
               {u"北京市朝阳区", 0.15, 0.30, 0.40, 0.03},
               {u"公民身份号码 11010519491231002X", 0.15, 0.34, 0.40, 0.03},
               {u"建国路88号", 0.15, 0.38, 0.30, 0.03}}),
         {{1, C::contactAndOrder}}},
        {"a street named 民族 is no ethnicity label",
         page({{u"住址", 0.05, 0.30, 0.08, 0.03},
               {u"重庆市渝中区", 0.15, 0.30, 0.40, 0.03},
               {u"民族路188号", 0.15, 0.34, 0.30, 0.03}}),
         {{1, C::contactAndOrder}, {2, C::contactAndOrder}}},
        {"stops at an identity number",
         page({{u"address", 0.05, 0.30, 0.08, 0.03},
               {u"1 Main St", 0.15, 0.30, 0.40, 0.03},
               {u"1101 0519 4912 3100 2X", 0.15, 0.34, 0.40, 0.03}}),
         {{1, C::contactAndOrder}}},
        {"inline label and value",
         page({{u"住址北京市朝阳区建国路88号", 0.10, 0.50, 0.60, 0.03},
               {u"3号楼2单元", 0.19, 0.54, 0.30, 0.03},
               {u"601室", 0.20, 0.58, 0.10, 0.03}}),
         {{1, C::contactAndOrder}, {2, C::contactAndOrder}}},
        {"inline line without a value match",
         page({{u"地址，北京", 0.10, 0.50, 0.60, 0.03}, {u"3号楼2单元", 0.10, 0.54, 0.30, 0.03}}), {}},
        {"label alone is no inline form",
         page({{u"住址", 0.10, 0.50, 0.08, 0.03}, {u"3号楼2单元", 0.10, 0.54, 0.30, 0.03}}), {}},
    };
    // The identity lines that end a walk would belong to a category that is off here, so they
    // can't show up as matches of their own.
    for (const auto& c : cases)
        EXPECT_EQ(found(c.obs, contactOnly), c.expected) << c.name;
}

TEST(SpatialLabels, InlineStartSharesTheLineByCharacters)
{
    // 14 characters; the value starts at the third. Continuations must be within 0.12 of
    // x = 0.1 + 2 * 0.6 / 14 = 0.1857.
    const auto near = page({{u"住址北京市朝阳区建国路88号", 0.10, 0.50, 0.60, 0.03}, {u"3号楼", 0.30, 0.54, 0.3, 0.03}});
    // The two pages differ by 0.01 in x: 0.30 is 0.114 from the computed start and inside the
    // limit, 0.31 is 0.124 from it and outside. Measured from the line's left edge at 0.10, both
    // would be too far.
    const auto far = page({{u"住址北京市朝阳区建国路88号", 0.10, 0.50, 0.60, 0.03}, {u"3号楼", 0.31, 0.54, 0.3, 0.03}});
    EXPECT_EQ(found(near, contactOnly), (Found{{1, C::contactAndOrder}}));
    EXPECT_EQ(found(far, contactOnly), Found{});
}
