// findMatches over typical recognised lines, the worst address line, and the address
// expressions run plainly versus the direct scan; the phone and address detectors alone.
// Target: the whole matcher within 20 ms for 500 lines (a few microseconds per line for the
// detectors), for a user in China and for one elsewhere.
#include "detection/AddressDetector.h"
#include "detection/PatternRules.h"
#include "detection/PhoneNumberDetector.h"
#include "detection/SensitivePatternMatcher.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <benchmark/benchmark.h>

#include <QStringList>

#include <memory>

using namespace pardella;

namespace {

// Cycles through the twenty templates and fills each %1 with a four-digit number, so 500 lines
// hold every template 25 times. Nothing is random: two runs scan the same text and their times can
// be compared.
QStringList typicalLines(int count)
{
    const QStringList templates = {
        QStringLiteral("姓名：张三%1，性别男"),
        QStringLiteral("手机 1380013%1"),
        QStringLiteral("联系电话：010-6234%1"),
        QStringLiteral("Email: user%1@example.com"),
        QStringLiteral("订单号 20230517%1"),
        QStringLiteral("收货地址：北京市朝阳区建国路%1号"),
        QStringLiteral("合计 ¥%1.50"),
        QStringLiteral("卡号 6222 0212 3456 %1"),
        QStringLiteral("公民身份号码 1101051949123%1"),
        QStringLiteral("Order No. A-%1"),
        QStringLiteral("Thank you for shopping with us %1"),
        QStringLiteral("下午 3:%1"),
        QStringLiteral("微信号 wx_%1"),
        QStringLiteral("IP 192.168.1.%1"),
        QStringLiteral("1600 Amphitheatre Parkway %1"),
        QStringLiteral("今天天气不错，我们去公园散步吧 %1"),
        QStringLiteral("Call me at +1 415-555-%1 tomorrow"),
        QStringLiteral("发票号码 0440%1 开票日期 2023-05-17"),
        QStringLiteral("%1"),
        QStringLiteral("Meeting notes: budget review, item %1"),
    };
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << templates[i % templates.size()].arg(1000 + (i * 37) % 9000);
    return lines;
}

// Lines that hold addresses and phone numbers, or numbers that look like them.
QStringList contactLines(int count)
{
    // The filler's four digits complete the numbers around them: "7%1" becomes a five-digit 71000
    // and "10%1" a six-digit 101000. Where %1 stands twice, arg() puts the same number in both
    // places. A filler of another length would change the forms these lines take.
    const QStringList templates = {
        QStringLiteral("742 Evergreen Terrace, Austin, TX 7%1"),
        QStringLiteral("Flat 2, %1 Downing Street, London SW1A 2AA"),
        QStringLiteral("Toronto, ON M5V 3L9 Unit %1"),
        QStringLiteral("%1 Berlin"),
        QStringLiteral("Beijing 10%1, China"),
        QStringLiteral("阳光小区5栋2单元%1室"),
        QStringLiteral("有事打我手機 0912-345-%1"),
        QStringLiteral("香港辦事處 Tel 2345 %1"),
        QStringLiteral("Tel +44 20 7946 %1"),
        QStringLiteral("Service 1 %1.00 %1.00"),
        QStringLiteral("2 Latte Grande 4.50 %1.00"),
        QStringLiteral("Order 2023 0517 %1"),
        QStringLiteral("INV-2023-0517-%1"),
        QStringLiteral("running %1 minutes late, be there at 7"),
        QStringLiteral("(02) 2345-%1"),
        QStringLiteral("Call (415) 555-%1 now"),
        QStringLiteral("订单号 202405171234 下单时间 2024-05-17 14:%1"),
        QStringLiteral("3室2厅 %1平"),
        QStringLiteral("客服 0086 10 6234 %1"),
        QStringLiteral("Season 2 Episode %1 The Long Road Home"),
    };
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << templates[i % templates.size()].arg(1000 + (i * 37) % 9000);
    return lines;
}

CategorySet allCategories() { return CategorySet(allSensitiveCategories.begin(), allSensitiveCategories.end()); }

QString repeated(const QString& piece, int times)
{
    QString s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}

void BM_FindMatches500Lines(benchmark::State& state)
{
    // Lines, matcher, categories and keywords are built before the loop, so their cost stays out
    // of the timing. One iteration scans all 500 lines, so the reported time compares directly
    // with the 20 ms target. DoNotOptimize keeps the compiler from dropping the unused results.
    const QStringList lines = typicalLines(500);
    const SensitivePatternMatcher matcher;
    const CategorySet all = allCategories();
    const QStringList keywords = {QStringLiteral("项目"), QStringLiteral("budget")};
    for (auto _ : state)
        for (const QString& l : lines)
            benchmark::DoNotOptimize(matcher.findMatches(l, all, keywords));
}
BENCHMARK(BM_FindMatches500Lines)->Unit(benchmark::kMillisecond);

// The same without the phone detector, to show its share.
void BM_FindMatches500LinesRulesOnly(benchmark::State& state)
{
    const QStringList lines = typicalLines(500);
    // Null goes into both the phone and the address slot, so the gap to BM_FindMatches500Lines is
    // not the phone detector's alone.
    const SensitivePatternMatcher matcher(nullptr, nullptr);
    const CategorySet all = allCategories();
    const QStringList keywords = {QStringLiteral("项目"), QStringLiteral("budget")};
    for (auto _ : state)
        for (const QString& l : lines)
            benchmark::DoNotOptimize(matcher.findMatches(l, all, keywords));
}
BENCHMARK(BM_FindMatches500LinesRulesOnly)->Unit(benchmark::kMillisecond);

// A user outside the regions whose forms are read without a lookup: their region's forms
// go through the numbering-plan library.
void BM_FindMatches500LinesUserInUS(benchmark::State& state)
{
    const QStringList lines = typicalLines(500);
    // Lines, categories and keywords match BM_FindMatches500Lines, so the two times can be set
    // side by side.
    const SensitivePatternMatcher matcher(std::make_shared<RegionalPhoneNumberDetector>(QStringLiteral("US")),
                                          defaultAddressDetector());
    const CategorySet all = allCategories();
    const QStringList keywords = {QStringLiteral("项目"), QStringLiteral("budget")};
    for (auto _ : state)
        for (const QString& l : lines)
            benchmark::DoNotOptimize(matcher.findMatches(l, all, keywords));
}
BENCHMARK(BM_FindMatches500LinesUserInUS)->Unit(benchmark::kMillisecond);

// Lines full of addresses, phone numbers and look-alikes; argument 1: a user in the US.
void BM_FindMatches500ContactLines(benchmark::State& state)
{
    const QStringList lines = contactLines(500);
    // Argument 0 builds the phone detector for CN and 1 for US. No keywords are passed below,
    // unlike in the typical-line benchmarks.
    const SensitivePatternMatcher matcher(
        std::make_shared<RegionalPhoneNumberDetector>(state.range(0) ? QStringLiteral("US") : QStringLiteral("CN")),
        defaultAddressDetector());
    const CategorySet all = allCategories();
    for (auto _ : state)
        for (const QString& l : lines)
            benchmark::DoNotOptimize(matcher.findMatches(l, all, {}));
}
BENCHMARK(BM_FindMatches500ContactLines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The detectors alone, per line of both corpora (1000 lines).
void BM_PhoneDetectorPerLine(benchmark::State& state)
{
    const QStringList lines = typicalLines(500) + contactLines(500);
    const RegionalPhoneNumberDetector detector(state.range(0) ? QStringLiteral("US") : QStringLiteral("CN"));
    for (auto _ : state)
        for (const QString& l : lines)
            benchmark::DoNotOptimize(detector.find(l));
    // One iteration covers 1000 lines, so a reported 3000 µs means 3 µs per line; the item count
    // makes the library print lines per second as well. It is set after the loop, when
    // iterations() has its final value.
    state.SetItemsProcessed(state.iterations() * lines.size());
}
BENCHMARK(BM_PhoneDetectorPerLine)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_AddressDetectorPerLine(benchmark::State& state)
{
    const QStringList lines = typicalLines(500) + contactLines(500);
    const PostalAddressDetector detector;
    for (auto _ : state)
        for (const QString& l : lines)
            benchmark::DoNotOptimize(detector.find(l));
    state.SetItemsProcessed(state.iterations() * lines.size());
}
BENCHMARK(BM_AddressDetectorPerLine)->Unit(benchmark::kMicrosecond);

void BM_FindMatchesWorstAddressLine(benchmark::State& state)
{
    // Two characters a hundred times give one line of 200 characters, and the reported time is for
    // that single line.
    const QString line = repeated(QStringLiteral("市区"), 100);
    const SensitivePatternMatcher matcher;
    const CategorySet all = allCategories();
    for (auto _ : state)
        benchmark::DoNotOptimize(matcher.findMatches(line, all, {}));
}
BENCHMARK(BM_FindMatchesWorstAddressLine)->Unit(benchmark::kMicrosecond);

// Plain expression over "市区" repeated; argument = characters.
void BM_AddressPlainExpression(benchmark::State& state)
{
    // The argument counts characters and the piece has two, so 40 gives 20 repeats. Keep the
    // arguments even, or the division drops a character.
    const QString line = repeated(QStringLiteral("市区"), int(state.range(0) / 2));
    UErrorCode status = U_ZERO_ERROR;
    UParseError pe;
    // Compiled once, outside the loop, so the timing holds matching without compilation. Pattern 0
    // alone runs here, while BM_AddressDirectScan runs indexes 0 and 1 and reports in
    // microseconds, not milliseconds.
    std::unique_ptr<icu::RegexPattern> p(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(rules::addressPatterns[0]), 0, pe, status));
    for (auto _ : state)
        benchmark::DoNotOptimize(rules::regexUtf16Ranges(*p, line));
}
BENCHMARK(BM_AddressPlainExpression)->Arg(40)->Arg(60)->Arg(120)->Unit(benchmark::kMillisecond);

void BM_AddressDirectScan(benchmark::State& state)
{
    const QString line = repeated(QStringLiteral("市区"), int(state.range(0) / 2));
    for (auto _ : state) {
        benchmark::DoNotOptimize(rules::chineseAddressRanges(0, line));
        benchmark::DoNotOptimize(rules::chineseAddressRanges(1, line));
    }
}
// The extra argument 200 gives the same line as BM_FindMatchesWorstAddressLine, so the bare scan
// can be set against the whole matcher.
BENCHMARK(BM_AddressDirectScan)->Arg(40)->Arg(60)->Arg(120)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace

// Expands to main(), so it has to stand outside the unnamed namespace: a main() inside it would
// not be the program's entry point.
BENCHMARK_MAIN();
