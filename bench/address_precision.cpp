// Precision and recall of the postal-address and phone-number detectors on a table of lines
// of the kinds found on receipts, invoices, chats, forms and envelopes, most of them lines
// with numbers that are neither. A positive line names the text that must be covered; a
// finding counts when the detector's ranges cover all of it, and any range on a negative
// line (or outside the expected text) is a false finding.
//   address_precision [--misses]
// Addresses: the detector, the address expressions of the rules, and both together.
// Phone numbers: the detector for a user in CN and in US, and for comparison libphonenumber's
// matcher for one region (CN), each after the filters the rule engine applies to them.
#include "detection/AddressDetector.h"
#include "detection/PatternRules.h"
#include "detection/PhoneNumberDetector.h"
#include "detection/SensitivePatternMatcher.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

#include <phonenumbers/phonenumbermatch.h>
#include <phonenumbers/phonenumbermatcher.h>
#include <phonenumbers/phonenumberutil.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <vector>

using namespace pardella;

namespace {

// Runs each finder over a table of labelled lines and prints, per kind of line and in total, how
// many expected texts were covered and how many ranges hit nothing expected. Both tables go
// through measure, which sees a finder as a callable from a line to half-open ranges in UTF-16
// units, so detectors, rule expressions and unions of them are scored alike. main builds those
// callables; the phone ones are wrapped in a filter first. The flag for printing misses is shared
// state, and main sets it before the first table is measured.
struct Line {
    const char* kind;
    const char16_t* text;
    // Has to be an exact piece of text, since it is located by a plain search that takes the first
    // occurrence. A string that does not occur is located at -1, which no range from a real
    // position reaches, and the row is scored as a miss.
    const char16_t* expected; // nullptr: a line with nothing to find
};

// ---- addresses
const Line addressLines[] = {
    // English street addresses.
    {"street", u"Deliver to 4417 Maple Grove Drive", u"4417 Maple Grove Drive"},
    {"street", u"88 Queen Street West, Toronto, ON M5H 2N2", u"88 Queen Street West, Toronto, ON M5H 2N2"},
    {"street", u"1 Hacker Way, Menlo Park, CA 94025", u"1 Hacker Way, Menlo Park, CA 94025"},
    {"street", u"2300 N Lincoln Ave Apt 12, Chicago, IL 60614", u"2300 N Lincoln Ave Apt 12, Chicago, IL 60614"},
    {"street", u"Suite 410, 77 Massachusetts Ave, Cambridge, MA 02139",
     u"Suite 410, 77 Massachusetts Ave, Cambridge, MA 02139"},
    {"street", u"16 Rue Street, Dublin", u"16 Rue Street, Dublin"},
    {"street", u"10 Queen's Gardens, Bristol BS8 1RP", u"10 Queen's Gardens, Bristol BS8 1RP"},
    {"street", u"Flat 5B, 27 Kingsway, London WC2B 6UN", u"Flat 5B, 27 Kingsway, London WC2B 6UN"},
    {"street", u"45 Elm St., Springfield, Oregon", u"45 Elm St., Springfield, Oregon"},
    {"street", u"My new place is 19 Willow Court, Apt 3", u"19 Willow Court, Apt 3"},
    {"street", u"SHIP TO: 1200 MARKET ST STE 500 SAN FRANCISCO CA 94102",
     u"1200 MARKET ST STE 500 SAN FRANCISCO CA 94102"},
    {"street", u"Billing: 350 West 57th Street, New York, NY 10019", u"350 West 57th Street, New York, NY 10019"},
    {"street", u"Unit 3/45 George St, Sydney NSW 2000", u"45 George St"},
    {"street", u"742 Evergreen Terr.", u"742 Evergreen Terr."},
    {"street", u"3rd Floor, 20 Fenchurch Street, London EC3M 3BY", u"3rd Floor, 20 Fenchurch Street, London EC3M 3BY"},
    {"street", u"PO Box 1234, Austin, TX 78767", u"Austin, TX 78767"},
    {"street", u"501 S Congress Ave #200 Austin TX 78704", u"501 S Congress Ave #200 Austin TX 78704"},
    {"street", u"Meet me at 221 Baker Street at 5", u"221 Baker Street"},
    // Towns with postcodes.
    {"locality", u"Seattle, WA 98101", u"Seattle, WA 98101"},
    {"locality", u"Boston, Massachusetts 02108", u"Boston, Massachusetts 02108"},
    {"locality", u"Edinburgh EH1 1YZ", u"Edinburgh EH1 1YZ"},
    {"locality", u"Manchester, M1 1AE", u"Manchester, M1 1AE"},
    {"locality", u"Vancouver, BC V6B 1A1, Canada", u"Vancouver, BC V6B 1A1, Canada"},
    {"locality", u"80331 München", u"80331 München"},
    {"locality", u"69002 Lyon, France", u"69002 Lyon, France"},
    {"locality", u"F-13001 Marseille", u"F-13001 Marseille"},
    {"locality", u"Shanghai 200120, China", u"Shanghai 200120, China"},
    {"locality", u"Shenzhen, Guangdong 518000", u"Shenzhen, Guangdong 518000"},
    {"locality", u"上海市浦东新区 200120", u"上海市浦东新区 200120"},
    {"locality", u"广州市 510000", u"广州市 510000"},
    {"locality", u"Houston TX 77002", u"Houston TX 77002"},
    {"locality", u"Frankfurt am Main 60311", u"Frankfurt am Main 60311"},
    // Chinese building and unit parts.
    {"building", u"8栋3单元1102室", u"8栋3单元1102室"},
    {"building", u"12号楼3单元602", u"12号楼3单元602"},
    {"building", u"C座2305室", u"C座2305室"},
    {"building", u"翠苑小区12栋", u"翠苑小区12栋"},
    {"building", u"金地花园3栋1单元101室", u"金地花园3栋1单元101室"},
    {"building", u"2幢1单元", u"2幢1单元"},
    {"building", u"送到 7号楼 1802室 谢谢", u"7号楼 1802室"},
    {"building", u"万科城二期 6栋 2单元 1501", u"6栋 2单元 1501"},
    {"building", u"B座15层1503室", u"B座15层1503室"},
    {"building", u"华润大厦A座1201室", u"华润大厦A座1201室"},
    // Receipts.
    {"receipt", u"2 Latte Grande 4.50 9.00", nullptr},
    {"receipt", u"1 Chicken Wrap 7.95", nullptr},
    {"receipt", u"SUBTOTAL 24.15", nullptr},
    {"receipt", u"VISA ****1234 AUTH 004512", nullptr},
    {"receipt", u"TERMINAL 3 SEQ 0042 14:32", nullptr},
    {"receipt", u"Store #1043 Register 2", nullptr},
    {"receipt", u"Thank you! Visit us at 12 locations", nullptr},
    {"receipt", u"Points earned 150 Balance 2,340", nullptr},
    {"receipt", u"1 Park Place Coffee 3.25", nullptr},
    {"receipt", u"3 Garden Salad 18.00", nullptr},
    {"receipt", u"Qty 2 Main Course Special 25.00", nullptr},
    {"receipt", u"Order 58213 Pickup 12:15", nullptr},
    {"receipt", u"Table 7 Guests 4 Server Mike", nullptr},
    {"receipt", u"TX 000123 APPROVED CODE 58213", nullptr},
    {"receipt", u"05/17/2024 18:42 #0023", nullptr},
    {"receipt", u"Tip 15% 3.60", nullptr},
    {"receipt", u"CASH 50.00 CHANGE 25.85", nullptr},
    {"receipt", u"12 oz Drip Coffee 2.10", nullptr},
    {"receipt", u"Member 10024 Way Rewards", nullptr},
    {"receipt", u"Pump 4 Unleaded 12.345 gal", nullptr},
    // Invoices.
    {"invoice", u"Invoice No. 20240517 Date 2024-05-17", nullptr},
    {"invoice", u"Web Design 1 1,200.00 1,200.00", nullptr},
    {"invoice", u"Hosting (12 months) 12 25.00 300.00", nullptr},
    {"invoice", u"SKU 10234 Office Chair 2 149.99", nullptr},
    {"invoice", u"VAT 20% 249.80", nullptr},
    {"invoice", u"Payment due within 30 days", nullptr},
    {"invoice", u"PO Number 4500012345", nullptr},
    {"invoice", u"Account 12345678 Sort Code 20-00-00", nullptr},
    {"invoice", u"Item 3 Lane Divider Kit 45.00", nullptr},
    {"invoice", u"Page 1 of 2", nullptr},
    {"invoice", u"Tax ID 12-3456789", nullptr},
    {"invoice", u"Total due USD 1,548.00", nullptr},
    {"invoice", u"Terms: Net 30 Place of supply Texas", nullptr},
    {"invoice", u"Rechnung Nr. 10115 vom 17.05.2024", nullptr},
    {"invoice", u"Montant HT 75008 EUR", nullptr},
    {"invoice", u"Delivery 3 Street Signs 120.00", nullptr},
    // Chats.
    {"chat", u"running 10 minutes late, be there at 7", nullptr},
    {"chat", u"I have 2 kids and a dog", nullptr},
    {"chat", u"we drove 300 miles down the highway", nullptr},
    {"chat", u"see you at Gate 12 Terminal 2", nullptr},
    {"chat", u"lol 100 Way better than last time", nullptr},
    {"chat", u"my score was 9 Drive Safe", nullptr},
    {"chat", u"Room 404 at the Hilton", nullptr},
    {"chat", u"ok 5 Court Street people said hi", u"5 Court Street"},
    {"chat", u"Flight BA 117 lands 10:45", nullptr},
    {"chat", u"I owe you 20 bucks", nullptr},
    {"chat", u"Top 5 Places To Eat In Austin", nullptr},
    {"chat", u"Happy 30th Birthday!!", nullptr},
    {"chat", u"Call me at 3 Main points first", nullptr},
    {"chat", u"Only 2 Days Left", nullptr},
    {"chat", u"Season 2 Episode 5 The Long Road Home", nullptr},
    // Forms and screens.
    {"form", u"Version 14.2.1 (Build 23C71)", nullptr},
    {"form", u"Date of issue 12 MAR 2021", nullptr},
    {"form", u"Postcode: SW1A 1AA", nullptr},
    {"form", u"ZIP 78701", nullptr},
    {"form", u"Battery 85%", nullptr},
    {"form", u"Step 3 of 5 Review Order", nullptr},
    {"form", u"Policy No. 4821 Oak", nullptr},
    {"form", u"Model AB12 3CD", nullptr},
    {"form", u"Serial No. 10115 Berlin Edition", nullptr},
    {"form", u"Reference BJ 100000", nullptr},
    {"form", u"Code: TX 75001", nullptr},
    {"form", u"Wi-Fi 5 GHz Channel 36", nullptr},
    // Chinese lines.
    {"chinese", u"合计 ¥128.00 实收 ¥130.00", nullptr},
    {"chinese", u"订单号 202405171234 下单时间 2024-05-17 14:32", nullptr},
    {"chinese", u"3室2厅1卫 89平米", nullptr},
    {"chinese", u"五座轿车 1.5T", nullptr},
    {"chinese", u"第二单元 课后练习", nullptr},
    {"chinese", u"单元测试覆盖率 85%", nullptr},
    {"chinese", u"在3号楼下等你", nullptr},
    {"chinese", u"我们在超市 门口", nullptr},
    {"chinese", u"城市人口 1000000", nullptr},
    {"chinese", u"股票代码 600519 上市", nullptr},
    {"chinese", u"5栋楼都停电了", nullptr},
    {"chinese", u"座位 12排5座", nullptr},
    {"chinese", u"会议室 A座 3楼", nullptr},
    {"chinese", u"快递员电话 13800138000", nullptr},
    {"chinese", u"明天下午3点见", nullptr},
};

// ---- phone numbers
const Line phoneLines[] = {
    {"CN", u"手机：139 1234 5678", u"139 1234 5678"},
    {"CN", u"电话 021-6123 4567", u"021-6123 4567"},
    {"CN", u"座机(020)87654321", u"(020)87654321"},
    {"CN", u"服务热线 400 820 8820", u"400 820 8820"},
    {"CN", u"TEL: +86 755 8765 4321", u"+86 755 8765 4321"},
    {"HK", u"查詢請致電 2345 6789", u"2345 6789"},
    {"HK", u"WhatsApp 9876 5432 聯絡", u"9876 5432"},
    {"HK", u"+852 6123 4567", u"+852 6123 4567"},
    {"TW", u"我的手機是0933-456-789", u"0933-456-789"},
    {"TW", u"電話：(04)2234-5678", u"(04)2234-5678"},
    {"TW", u"打給我 0987 654 321 喔", u"0987 654 321"},
    {"TW", u"+886 2 2345 6789", u"+886 2 2345 6789"},
    {"intl", u"Call +44 161 496 0000", u"+44 161 496 0000"},
    {"intl", u"Tel. +49 30 901820", u"+49 30 901820"},
    {"intl", u"+1 (212) 555-0147", u"+1 (212) 555-0147"},
    {"intl", u"0081 3 1234 5678", u"0081 3 1234 5678"},
    {"US", u"Phone: (212) 555-0147", u"(212) 555-0147"},
    {"US", u"call 646-555-0199 after 5", u"646-555-0199"},
    {"amount", u"Web Design 1 1,200.00 1,200.00", nullptr},
    {"amount", u"Service 1 380.00 380.00", nullptr},
    {"amount", u"Consulting 1 150.00 150.00", nullptr},
    {"amount", u"Item 2 1 399.00 2 798.00", nullptr},
    {"amount", u"合计 13,900.00 元", nullptr},
    {"amount", u"Balance 1 234 567,89", nullptr},
    {"amount", u"Hosting 12 25.00 300.00", nullptr},
    {"date", u"2024-05-17 13:45:10", nullptr},
    {"date", u"17/05/2024 13:45", nullptr},
    {"date", u"2024 0517 1345", nullptr},
    {"code", u"Tracking 1Z999AA10123456784", nullptr},
    {"code", u"Invoice INV-2024-051701", nullptr},
    {"code", u"IP 10.120.33.254", nullptr},
    {"code", u"Build 10.0.22631.3527", nullptr},
    {"code", u"Card 4111 1111 1111 1111", nullptr},
    {"code", u"订单号 1380013800012345", nullptr},
    {"code", u"ISBN 978-0-306-40615-7", nullptr},
    {"code", u"Serial 2345-6789-1234", nullptr},
};

// A detector given libphonenumber's matcher for one region: the reading before the regional one.
class OneRegionMatcher final : public PhoneNumberDetector {
public:
    // The matcher gets UTF-8 and its offsets are taken as bytes, while callers expect UTF-16
    // units, so a byte-to-unit table is built first and each match is translated through it. In 电话
    // 021-6123 4567 the two Chinese characters take three bytes but one unit each: a match from
    // byte 7 to byte 20 becomes the range 3 to 16.
    std::vector<TextRange> find(const QString& line) const override
    {
        namespace pn = i18n::phonenumbers;
        std::vector<TextRange> out;
        const QByteArray utf8 = line.toUtf8();
        // One entry more than there are bytes, because a match that runs to the end of the line
        // looks up the offset just past the last byte. Entries left at -1 are bytes inside a
        // character; a match with such an offset is dropped below.
        std::vector<int> unitOfByte(size_t(utf8.size()) + 1, -1);
        int unit = 0;
        for (int b = 0; b < utf8.size();) {
            unitOfByte[size_t(b)] = unit;
            const unsigned char c = static_cast<unsigned char>(utf8[b]);
            // The lead byte tells the length of the sequence: 110 in the top bits means two bytes,
            // 1110 three, and what remains is four, as toUtf8 writes well-formed text. The first
            // byte of 电 is 0xE7, and 0xE7 >> 4 is 0xE, so the loop steps over three bytes.
            const int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
            // Four-byte sequences encode code points above U+FFFF, which QString holds as a
            // surrogate pair of two units. Counting them as one would shift every later range on
            // the line to the left.
            unit += len == 4 ? 2 : 1;
            b += len;
        }
        unitOfByte[size_t(utf8.size())] = unit;
        // CN is the region assumed for numbers written without a country code. The last argument
        // limits how many rejected candidates are tried before the matcher gives up; the largest
        // int keeps a line full of other digits from ending the search early.
        pn::PhoneNumberMatcher m(*pn::PhoneNumberUtil::GetInstance(), utf8.toStdString(), "CN",
                                 pn::PhoneNumberMatcher::VALID, std::numeric_limits<int>::max());
        pn::PhoneNumberMatch x;
        while (m.HasNext() && m.Next(&x)) {
            const int s = unitOfByte[size_t(x.start())];
            const int e = unitOfByte[size_t(x.start() + int(x.raw_string().size()))];
            if (s >= 0 && e >= 0)
                out.push_back({s, e});
        }
        return out;
    }
};

// One finder's counts for a kind or for the whole table. positives and found grow by at most one
// per line, so found cannot exceed positives; falseFindings counts ranges, and one line can add
// several.
struct Tally {
    int positives = 0, found = 0, falseFindings = 0;
};

using Finder = std::function<std::vector<TextRange>(const QString&)>;

bool showMisses = false;

// Scores each finder on the table and prints one column per finder. finders must not be empty: the
// number of expected texts is read from the first one, which serves for all because each line adds
// to positives for every finder.
void measure(const char* title, const Line* lines, size_t count,
             const std::vector<std::pair<const char*, Finder>>& finders)
{
    std::map<std::string, std::vector<Tally>> byKind;
    std::map<std::string, int> linesOfKind;
    // The maps iterate in alphabetical order, so the order of first appearance in the table is
    // kept separately for printing.
    std::vector<std::string> order;
    std::vector<Tally> total(finders.size());
    for (size_t i = 0; i < count; ++i) {
        const Line& l = lines[i];
        const QString text = QString::fromUtf16(l.text);
        // A kind has to get its vector of tallies here: operator[] alone would create an empty
        // vector, and the index by finder below would run past its end.
        if (!byKind.count(l.kind)) {
            byKind[l.kind] = std::vector<Tally>(finders.size());
            order.push_back(l.kind);
        }
        ++linesOfKind[l.kind];
        for (size_t f = 0; f < finders.size(); ++f) {
            const std::vector<TextRange> ranges = finders[f].second(text);
            Tally& k = byKind[l.kind][f];
            int expectedStart = -1, expectedEnd = -1;
            if (l.expected) {
                const QString e = QString::fromUtf16(l.expected);
                // Half-open, like the ranges. In the row Unit 3/45 George St, Sydney NSW 2000 the
                // expected 45 George St begins at 7 and has 12 units, which gives 7 to 19.
                expectedStart = int(text.indexOf(e));
                expectedEnd = expectedStart + int(e.size());
                ++k.positives;
                ++total[f].positives;
            }
            // Covered when the ranges together cover the expected text.
            bool covered = l.expected != nullptr;
            // Tests unit by unit, so several ranges can share the work: on 8栋3单元1102室, ranges 0 to
            // 5 and 5 to 10 cover all ten units. A space between two parts needs covering as well;
            // one unit left out ends the loop and makes the line a miss.
            for (int u = expectedStart; covered && u < expectedEnd; ++u)
                covered = std::any_of(ranges.begin(), ranges.end(),
                                      [&](const TextRange& r) { return r.start <= u && u < r.end; });
            int extra = 0;
            // One shared unit keeps a range from counting as false, so a range that reaches past
            // the expected text, or covers just part of it, adds nothing here. On a line with
            // nothing to find each range counts, even when two of them report the same text.
            for (const TextRange& r : ranges)
                extra += !(l.expected && r.start < expectedEnd && expectedStart < r.end);
            k.found += covered;
            total[f].found += covered;
            k.falseFindings += extra;
            total[f].falseFindings += extra;
            if (showMisses && ((l.expected && !covered) || extra)) {
                std::printf("  %-12s %-8s %s:", finders[f].first, l.kind, text.toUtf8().constData());
                for (const TextRange& r : ranges)
                    std::printf(" [%s]", text.mid(r.start, r.length()).toUtf8().constData());
                std::printf("\n");
            }
        }
    }
    std::printf("\n%s (%zu lines)\n%-10s %5s %5s", title, count, "kind", "lines", "pos.");
    for (const auto& f : finders)
        std::printf(" | %-22s", f.first);
    std::printf("\n");
    auto cell = [](const Tally& t) {
        char buf[64];
        if (t.positives)
            std::snprintf(buf, sizeof buf, "%2d/%-2d found, %d false", t.found, t.positives, t.falseFindings);
        else
            std::snprintf(buf, sizeof buf, "%d false", t.falseFindings);
        return std::string(buf);
    };
    for (const std::string& kind : order) {
        std::printf("%-10s %5d %5d", kind.c_str(), linesOfKind[kind], byKind[kind][0].positives);
        for (size_t f = 0; f < finders.size(); ++f)
            std::printf(" | %-22s", cell(byKind[kind][f]).c_str());
        std::printf("\n");
    }
    std::printf("%-10s %5zu %5d", "all", count, total[0].positives);
    for (size_t f = 0; f < finders.size(); ++f)
        std::printf(" | %-22s", cell(total[f]).c_str());
    std::printf("\n%-16s", "precision/recall");
    for (size_t f = 0; f < finders.size(); ++f) {
        const Tally& t = total[f];
        // Lines found are set against stray ranges: 45 found and 5 false give 90.0. A partly
        // covered text adds to neither number and lowers recall alone. When both are zero the
        // result is set to 100 instead of dividing by zero.
        const double precision = t.found + t.falseFindings ? 100.0 * t.found / (t.found + t.falseFindings) : 100.0;
        const double recall = t.positives ? 100.0 * t.found / t.positives : 100.0;
        std::printf(" | %5.1f %% / %5.1f %%       ", precision, recall);
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    showMisses = app.arguments().contains(QStringLiteral("--misses"));

    const PostalAddressDetector addresses;
    const rules::CompiledRules& compiled = rules::compiledRules();
    // Appends the results of the two Chinese calls and the western expression without merging
    // them. Overlaps do not matter for coverage, but a stray text found by two of them counts
    // twice.
    auto expressions = [&](const QString& line) {
        std::vector<TextRange> out = rules::chineseAddressRanges(0, line);
        for (const TextRange& r : rules::chineseAddressRanges(1, line))
            out.push_back(r);
        if (compiled.westernAddress)
            for (const TextRange& r : rules::regexUtf16Ranges(*compiled.westernAddress, line))
                out.push_back(r);
        return out;
    };
    measure("Postal addresses", addressLines, std::size(addressLines),
            {{"detector", [&](const QString& l) { return addresses.find(l); }},
             {"rule expressions", expressions},
             {"both", [&](const QString& l) {
                  // The union covers at least what either part covers, so its recall cannot be
                  // lower, while its false findings are the sum of both. Comparing the columns
                  // shows what combining them gains and costs.
                  std::vector<TextRange> out = expressions(l);
                  for (const TextRange& r : addresses.find(l))
                      out.push_back(r);
                  return out;
              }}});

    // Phone numbers after the filters the rule engine applies to a detector's results: 7 to 15
    // digits, not a whole date, a separator when fewer than 10 digits.
    auto throughEngine = [&](std::shared_ptr<const PhoneNumberDetector> d) {
        // d is captured by value because it is a parameter that ends when throughEngine returns;
        // the copied pointer keeps the detector alive inside the finder. compiled is a reference
        // that main holds until it ends, so it needs no copy.
        return [&compiled, d](const QString& line) {
            std::vector<TextRange> out;
            for (const TextRange& r : d->find(line)) {
                // Trimmed for the tests alone; the range passed on is the detector's own. Without
                // trimming, a space at either end would count as the separator that short numbers
                // need.
                const QString t = line.mid(r.start, r.length()).trimmed();
                int digits = 0;
                for (QChar c : t)
                    digits += c.isDigit();
                // A reported 4111 1111 1111 1111 has 16 digits and fails the upper limit. The
                // limits come first, so the date expression runs just on texts of plausible
                // length; any range it returns for the trimmed text is enough to reject it.
                if (digits < 7 || digits > 15 || (compiled.date && !rules::regexUtf16Ranges(*compiled.date, t).empty()))
                    continue;
                // 2345 6789 has eight digits and passes because of its space, while 23456789 would
                // be dropped. The leading hyphen inside the brackets is a literal one.
                if (digits < 10 && !t.contains(QRegularExpression(QStringLiteral("[-+ (.]"))))
                    continue;
                out.push_back(r);
            }
            return out;
        };
    };
    measure("Phone numbers (detector alone, through the engine's filters)", phoneLines, std::size(phoneLines),
            {{"regional, user CN", throughEngine(std::make_shared<RegionalPhoneNumberDetector>("CN"))},
             {"regional, user US", throughEngine(std::make_shared<RegionalPhoneNumberDetector>("US"))},
             {"one region CN", throughEngine(std::make_shared<OneRegionMatcher>())}});
    return 0;
}
