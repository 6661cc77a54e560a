// findMatches over typical recognised lines, the worst address line, and the address
// expressions run plainly versus the direct scan.
#include "detection/PatternRules.h"
#include "detection/SensitivePatternMatcher.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <benchmark/benchmark.h>

#include <QStringList>

#include <memory>

using namespace pardella;

namespace {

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
    const SensitivePatternMatcher matcher(nullptr, nullptr);
    const CategorySet all = allCategories();
    const QStringList keywords = {QStringLiteral("项目"), QStringLiteral("budget")};
    for (auto _ : state)
        for (const QString& l : lines)
            benchmark::DoNotOptimize(matcher.findMatches(l, all, keywords));
}
BENCHMARK(BM_FindMatches500LinesRulesOnly)->Unit(benchmark::kMillisecond);

void BM_FindMatchesWorstAddressLine(benchmark::State& state)
{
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
    const QString line = repeated(QStringLiteral("市区"), int(state.range(0) / 2));
    UErrorCode status = U_ZERO_ERROR;
    UParseError pe;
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
BENCHMARK(BM_AddressDirectScan)->Arg(40)->Arg(60)->Arg(120)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
