#include "AddressDetector.h"

#include <QStringView>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace pardella {

namespace {

using Words = std::initializer_list<std::u16string_view>;

// ---------------------------------------------------------------------------
// Word lists. Latin entries are compared ignoring ASCII case, but the text must write
// them with a capital first letter; multi-word entries match single spaces.

const Words streetTypes = {
    u"Street", u"St", u"Avenue", u"Ave", u"Av", u"Road", u"Rd", u"Boulevard", u"Blvd", u"Drive", u"Dr",
    u"Lane", u"Ln", u"Way", u"Court", u"Ct", u"Terrace", u"Ter", u"Terr", u"Place", u"Pl", u"Parkway",
    u"Pkwy", u"Circle", u"Cir", u"Highway", u"Hwy", u"Square", u"Sq", u"Crescent", u"Cres", u"Close",
    u"Grove", u"Gardens", u"Gdns", u"Mews", u"Alley", u"Plaza", u"Plz", u"Expressway", u"Expy",
    u"Freeway", u"Fwy", u"Trail", u"Trl", u"Loop", u"Pike", u"Parade", u"Esplanade", u"Quay", u"Wharf",
};
// Street names that carry no street type.
const Words typelessStreets = {u"Broadway"};

const Words unitWords = {
    u"Apt", u"Apartment", u"Flat", u"Suite", u"Ste", u"Unit", u"Room", u"Rm", u"Building", u"Bldg",
    u"Floor", u"Fl", u"Flr", u"Level", u"Lvl", u"Office", u"Block", u"Blk", u"Tower",
};
const Words floorWords = {u"Floor", u"Fl", u"Flr"};

const Words directions = {u"N", u"S", u"E", u"W", u"NE", u"NW", u"SE", u"SW", u"North", u"South", u"East", u"West"};

// Words that cannot start a street name: a number before them counts something else.
const Words nonStreetStarts = {
    u"The", u"A", u"An", u"And", u"Or", u"Of", u"For", u"To", u"In", u"On", u"At", u"By", u"With",
    u"From", u"Per", u"Your", u"My", u"Our", u"Their", u"His", u"Her", u"This", u"That", u"These",
    u"Those", u"All", u"Every", u"Each", u"Only", u"Just", u"Over", u"Under", u"About", u"Top", u"Best",
    u"More", u"Less", u"Days", u"Day", u"Hours", u"Hour", u"Minutes", u"Minute", u"Mins", u"Min",
    u"Weeks", u"Week", u"Months", u"Month", u"Years", u"Year", u"Times", u"Items", u"Pcs", u"Pieces",
};

// Words after which a number is a count, a code or an amount, never a house number.
const Words numberLabels = {
    u"No", u"Nr", u"Number", u"Num", u"Qty", u"Quantity", u"Order", u"Invoice", u"Inv", u"Ref",
    u"Reference", u"Item", u"Items", u"Version", u"Ver", u"V", u"Page", u"Pages", u"Step", u"Chapter",
    u"Table", u"Seat", u"Gate", u"Flight", u"Bus", u"Route", u"Platform", u"Track", u"Ticket", u"Receipt",
    u"Account", u"Acct", u"Tx", u"Transaction", u"Batch", u"Lot", u"Model", u"Serial", u"Part", u"Code",
    u"ID", u"Pin", u"Total", u"Subtotal", u"Tax", u"Price", u"Amount", u"Balance", u"Due", u"Paid",
    u"Card", u"Ext", u"Tel", u"Phone", u"Fax", u"Mobile", u"Level", u"Lvl", u"Score", u"Points", u"Pts",
    u"Season", u"Episode", u"Vol", u"Volume", u"Issue", u"Figure", u"Fig", u"Row", u"Line", u"x", u"X",
};

// Words that are not towns: labels and column heads of receipts, invoices and forms, units
// and months.
const Words nonTowns = {
    u"Total", u"Subtotal", u"Sub", u"Tax", u"Vat", u"Tip", u"Change", u"Cash", u"Card", u"Order", u"Invoice",
    u"Receipt", u"Ref", u"Reference", u"Transaction", u"Tx", u"Auth", u"Approval", u"Terminal",
    u"Merchant", u"Store", u"Shop", u"Register", u"Item", u"Items", u"Qty", u"Quantity", u"Amount",
    u"Balance", u"Due", u"Paid", u"Payment", u"Account", u"Acct", u"Batch", u"Code", u"Seq", u"Trace",
    u"Ticket", u"Table", u"Server", u"Guest", u"Check", u"Chk", u"Visa", u"Mastercard", u"Amex",
    u"Debit", u"Credit", u"Date", u"Time", u"Page", u"Version", u"Model", u"Serial", u"Part", u"No",
    u"Number", u"Phone", u"Tel", u"Fax", u"Mobile", u"Email", u"Mail", u"Name", u"Address", u"Ship",
    u"Bill", u"Sold", u"Deliver", u"Delivery", u"Customer", u"Client", u"Price", u"Unit", u"Units",
    u"Points", u"Pts", u"Steps", u"Miles", u"Km", u"Pieces", u"Pcs", u"Users", u"Views", u"Likes",
    u"Followers", u"Members", u"Downloads", u"Orders", u"Tickets", u"Votes", u"Coins", u"Credits",
    u"Stars", u"Reviews", u"Calories", u"Kcal", u"Words", u"Pages", u"Bytes", u"Files", u"Euro", u"Euros",
    u"Dollars", u"Yen", u"Yuan", u"Stück", u"Artikel", u"Summe", u"Punkte", u"Menge", u"Preis",
    u"Montant", u"Prix", u"Articles", u"Model", u"Flight", u"Seat", u"Gate", u"Room", u"Suite", u"Floor",
    u"Apt", u"Flat", u"Id", u"Pin", u"Step", u"Level", u"Score", u"Rank", u"Day", u"Days", u"Week",
    u"Month", u"Year", u"Years", u"Hours", u"Minutes", u"January", u"February", u"March", u"April",
    u"May", u"June", u"July", u"August", u"September", u"October", u"November", u"December", u"Jan",
    u"Feb", u"Mar", u"Apr", u"Jun", u"Jul", u"Aug", u"Sep", u"Sept", u"Oct", u"Nov", u"Dec",
    u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday", u"Sunday", u"Today",
    u"Tomorrow", u"Yesterday", u"Call", u"Text", u"Reply", u"Meet", u"See", u"Hi", u"Hello", u"Thanks",
    u"Thank", u"Please", u"Ok", u"Okay", u"Yes", u"The", u"A", u"An", u"And", u"Or", u"For", u"To",
    u"At", u"In", u"On", u"Of", u"We", u"I", u"You", u"It", u"My", u"Our", u"Your", u"Is", u"Are",
};

// Particles that may stand inside a town's name.
const Words townParticles = {u"de", u"la", u"le", u"les", u"du", u"des", u"sur", u"sous", u"en", u"am", u"an",
                             u"im", u"der", u"upon", u"on", u"of", u"the", u"and"};

struct Region {
    std::u16string_view code;
    std::u16string_view name;
};
const Region usStates[] = {
    {u"AL", u"Alabama"}, {u"AK", u"Alaska"}, {u"AZ", u"Arizona"}, {u"AR", u"Arkansas"},
    {u"CA", u"California"}, {u"CO", u"Colorado"}, {u"CT", u"Connecticut"}, {u"DE", u"Delaware"},
    {u"DC", u"District of Columbia"}, {u"FL", u"Florida"}, {u"GA", u"Georgia"}, {u"HI", u"Hawaii"},
    {u"ID", u"Idaho"}, {u"IL", u"Illinois"}, {u"IN", u"Indiana"}, {u"IA", u"Iowa"}, {u"KS", u"Kansas"},
    {u"KY", u"Kentucky"}, {u"LA", u"Louisiana"}, {u"ME", u"Maine"}, {u"MD", u"Maryland"},
    {u"MA", u"Massachusetts"}, {u"MI", u"Michigan"}, {u"MN", u"Minnesota"}, {u"MS", u"Mississippi"},
    {u"MO", u"Missouri"}, {u"MT", u"Montana"}, {u"NE", u"Nebraska"}, {u"NV", u"Nevada"},
    {u"NH", u"New Hampshire"}, {u"NJ", u"New Jersey"}, {u"NM", u"New Mexico"}, {u"NY", u"New York"},
    {u"NC", u"North Carolina"}, {u"ND", u"North Dakota"}, {u"OH", u"Ohio"}, {u"OK", u"Oklahoma"},
    {u"OR", u"Oregon"}, {u"PA", u"Pennsylvania"}, {u"PR", u"Puerto Rico"}, {u"RI", u"Rhode Island"},
    {u"SC", u"South Carolina"}, {u"SD", u"South Dakota"}, {u"TN", u"Tennessee"}, {u"TX", u"Texas"},
    {u"UT", u"Utah"}, {u"VT", u"Vermont"}, {u"VA", u"Virginia"}, {u"WA", u"Washington"},
    {u"WV", u"West Virginia"}, {u"WI", u"Wisconsin"}, {u"WY", u"Wyoming"},
};
// State codes that are also English words or common abbreviations: right after a town they
// count only behind a comma.
const Words ambiguousStateCodes = {u"AL", u"CO", u"DE", u"HI", u"ID", u"IN", u"LA", u"MA", u"ME",
                                   u"MS", u"OH", u"OK", u"OR", u"PA"};
const Region canadianProvinces[] = {
    {u"AB", u"Alberta"}, {u"BC", u"British Columbia"}, {u"MB", u"Manitoba"}, {u"NB", u"New Brunswick"},
    {u"NL", u"Newfoundland and Labrador"}, {u"NS", u"Nova Scotia"}, {u"NT", u"Northwest Territories"},
    {u"NU", u"Nunavut"}, {u"ON", u"Ontario"}, {u"PE", u"Prince Edward Island"}, {u"QC", u"Quebec"},
    {u"SK", u"Saskatchewan"}, {u"YT", u"Yukon"},
};

const Words countries = {
    u"United States of America", u"United States", u"USA", u"U.S.A.", u"U.S.", u"US", u"United Kingdom",
    u"Great Britain", u"UK", u"U.K.", u"England", u"Scotland", u"Wales", u"Northern Ireland", u"Canada",
    u"Germany", u"Deutschland", u"France", u"People's Republic of China", u"P.R. China", u"P.R.C.",
    u"PRC", u"China", u"Hong Kong", u"Taiwan",
};

// Chinese cities and provinces in their romanised and their Chinese names.
const Words chineseCities = {
    u"Beijing", u"Shanghai", u"Tianjin", u"Chongqing", u"Guangzhou", u"Shenzhen", u"Hangzhou", u"Nanjing",
    u"Wuhan", u"Chengdu", u"Xi'an", u"Xian", u"Suzhou", u"Qingdao", u"Dalian", u"Xiamen", u"Shenyang",
    u"Harbin", u"Changsha", u"Zhengzhou", u"Jinan", u"Kunming", u"Fuzhou", u"Hefei", u"Nanchang", u"Ningbo",
    u"Wuxi", u"Dongguan", u"Foshan", u"Changchun", u"Shijiazhuang", u"Taiyuan", u"Nanning", u"Guiyang",
    u"Lanzhou", u"Urumqi", u"Hohhot", u"Haikou", u"Sanya", u"Lhasa", u"Xining", u"Yinchuan", u"Zhuhai",
    u"Shantou", u"Wenzhou", u"Yantai", u"Tangshan", u"Baoding", u"Luoyang", u"Guangdong", u"Zhejiang",
    u"Jiangsu", u"Shandong", u"Henan", u"Hebei", u"Hubei", u"Hunan", u"Sichuan", u"Fujian", u"Anhui",
    u"Jiangxi", u"Liaoning", u"Jilin", u"Heilongjiang", u"Shanxi", u"Shaanxi", u"Yunnan", u"Guizhou",
    u"Gansu", u"Qinghai", u"Hainan", u"Guangxi", u"Inner Mongolia", u"Ningxia", u"Xinjiang", u"Tibet",
};
const Words chineseCitiesHan = {
    u"北京", u"上海", u"天津", u"重庆", u"广州", u"深圳", u"杭州", u"南京", u"武汉", u"成都", u"西安",
    u"苏州", u"青岛", u"大连", u"厦门", u"沈阳", u"哈尔滨", u"长沙", u"郑州", u"济南", u"昆明", u"福州",
    u"合肥", u"南昌", u"宁波", u"无锡", u"东莞", u"佛山", u"长春", u"石家庄", u"太原", u"南宁", u"贵阳",
    u"兰州", u"乌鲁木齐", u"呼和浩特", u"海口", u"三亚", u"拉萨", u"西宁", u"银川", u"珠海", u"汕头",
    u"温州", u"烟台",
};
// Words ending in 市 that name no city (market, supermarket, listing, …).
const Words nonCityWords = {u"城市", u"都市", u"超市", u"门市", u"上市", u"股市", u"夜市", u"开市", u"收市",
                            u"闭市", u"早市", u"菜市", u"黑市", u"集市", u"街市", u"花市", u"灯市", u"市"};
// Words before a Chinese postcode.
const Words postcodeLabels = {u"邮政编码", u"邮编"};

// Chinese building and unit parts.
const Words estateWords = {u"小区", u"花园", u"家园", u"公寓", u"大厦"};
constexpr std::u16string_view chineseNumerals = u"一二三四五六七八九十百零〇两";

// ---------------------------------------------------------------------------
// Characters.

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool isWideDigit(QChar c) { return c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19; }
bool isAnyDigit(QChar c) { return isDigit(c) || isWideDigit(c); }
bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}
bool isLatinLetter(QChar c)
{
    const char16_t u = c.unicode();
    return isAsciiLetter(c) || (u >= 0xC0 && u < 0x250 && u != 0xD7 && u != 0xF7);
}
bool isUpperAscii(QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); }
bool isAlnum(QChar c) { return isLatinLetter(c) || isAnyDigit(c); }
bool isSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == 0xA0 || u == 0x2009 || u == 0x202F || u == 0x3000;
}
bool isHan(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x3400 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF);
}
char16_t asciiLower(char16_t c) { return (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c; }

// ---------------------------------------------------------------------------
// The line being read.

class Line {
public:
    explicit Line(QStringView s) : s_(s), n_(int(s.size())) {}

    int size() const { return n_; }
    QChar at(int p) const { return p >= 0 && p < n_ ? s_[p] : QChar(); }
    bool is(int p, char16_t c) const { return at(p).unicode() == c && p < n_; }

    // End of a run of 0 to `most` spaces at p.
    int spaces(int p, int most = 2) const
    {
        int q = p;
        while (q < n_ && q - p < most && isSpace(s_[q]))
            ++q;
        return q;
    }
    // After a separation of 1 to 2 spaces at p, or -1.
    int gap(int p) const
    {
        const int q = spaces(p);
        return q > p && !(q < n_ && isSpace(s_[q])) ? q : -1;
    }
    bool atEnd(int p) const { return spaces(p, n_) >= n_; }

    // End of a Latin word at p (letters, with inner apostrophes and hyphens), or -1.
    int word(int p) const
    {
        if (!isLatinLetter(at(p)) || isAlnum(at(p - 1)))
            return -1;
        int q = p + 1;
        while (q < n_) {
            if (isLatinLetter(s_[q]))
                ++q;
            else if ((s_[q] == QLatin1Char('\'') || s_[q].unicode() == 0x2019 || s_[q] == QLatin1Char('-')) &&
                     isLatinLetter(at(q + 1)))
                q += 2;
            else
                break;
        }
        return isAnyDigit(at(q)) ? -1 : q;
    }
    // End of a run of ASCII digits at p, or -1.
    int digits(int p) const
    {
        if (!isDigit(at(p)))
            return -1;
        int q = p;
        while (q < n_ && isDigit(s_[q]))
            ++q;
        return q;
    }
    bool boundaryAfter(int p) const { return !isAlnum(at(p)); }

    // The phrase at p, ignoring ASCII case except that the first letter must be a capital;
    // a space of the phrase matches one or two spaces. End, or -1.
    int phrase(int p, std::u16string_view w) const
    {
        if (w.empty() || at(p).unicode() != w[0] || isAlnum(at(p - 1)))
            return -1;
        int q = p;
        for (char16_t c : w) {
            if (c == u' ') {
                const int g = gap(q);
                if (g < 0)
                    return -1;
                q = g;
                continue;
            }
            if (q >= n_ || asciiLower(s_[q].unicode()) != asciiLower(c))
                return -1;
            ++q;
        }
        const QChar last = QChar(w.back());
        return (isAlnum(last) && isAlnum(at(q))) ? -1 : q;
    }
    // The longest phrase of the list at p: end, or -1.
    int anyOf(int p, const Words& list) const
    {
        int best = -1;
        for (std::u16string_view w : list)
            best = std::max(best, phrase(p, w));
        return best;
    }
    // The word [p, e) equals an entry of the list (ASCII case ignored).
    bool wordIn(int p, int e, const Words& list) const
    {
        for (std::u16string_view w : list)
            if (int(w.size()) == e - p && phraseEquals(p, w))
                return true;
        return false;
    }
    // Exact (case-sensitive) text at p, with a boundary after it.
    int exact(int p, std::u16string_view w) const
    {
        if (p + int(w.size()) > n_)
            return -1;
        for (size_t i = 0; i < w.size(); ++i)
            if (s_[p + int(i)].unicode() != w[i])
                return -1;
        return p + int(w.size());
    }

private:
    bool phraseEquals(int p, std::u16string_view w) const
    {
        for (size_t i = 0; i < w.size(); ++i)
            if (asciiLower(s_[p + int(i)].unicode()) != asciiLower(w[i]))
                return false;
        return true;
    }

    QStringView s_;
    int n_;
};

// ---------------------------------------------------------------------------
// English addresses.

class LatinReader {
public:
    explicit LatinReader(const Line& l) : l_(l) {}

    // A capitalised word at p that is not a number: end, or -1.
    int capitalWord(int p) const
    {
        const int e = l_.word(p);
        return e > 0 && l_.at(p).isUpper() ? e : -1;
    }
    // An ordinal ("5th", "42nd") at p: end, or -1.
    int ordinal(int p) const
    {
        const int d = l_.digits(p);
        if (d < 0 || d - p > 4 || isAlnum(l_.at(p - 1)))
            return -1;
        static const Words suffixes = {u"st", u"nd", u"rd", u"th"};
        for (std::u16string_view s : suffixes)
            if (d + 2 <= l_.size() && asciiLower(l_.at(d).unicode()) == s[0] &&
                asciiLower(l_.at(d + 1).unicode()) == s[1] && l_.boundaryAfter(d + 2))
                return d + 2;
        return -1;
    }

    // A house number at p ("742", "221B", "12-14"): end, or -1.
    int houseNumber(int p) const
    {
        const int d = l_.digits(p);
        if (d < 0 || d - p > 5 || l_.at(p) == QLatin1Char('0'))
            return -1;
        const QChar before = l_.at(p - 1);
        if (isAlnum(before) || QStringView(u"#$€£¥￥./-+*%№@&=×_~").contains(before) ||
            ((before == QLatin1Char(':') || before == QLatin1Char(',')) && isDigit(l_.at(p - 2))))
            return -1;
        int q = d;
        if (isLatinLetter(l_.at(q)) && !isLatinLetter(l_.at(q + 1)))
            ++q;
        else if (l_.is(q, u'-') && l_.digits(q + 1) > 0 && l_.digits(q + 1) - (q + 1) <= 5)
            q = l_.digits(q + 1);
        if (!isSpace(l_.at(q)))
            return -1;
        // The word before must not make the number a count, a code or an amount.
        int b = p;
        while (b > 0 && isSpace(l_.at(b - 1)))
            --b;
        if (b < p) {
            QChar c = l_.at(b - 1);
            if (c == QLatin1Char('#') || c == QLatin1Char('x') || c.unicode() == 0xD7)
                if (!isLatinLetter(l_.at(b - 2)))
                    return -1;
            int ws = b;
            if (c == QLatin1Char('.') || c == QLatin1Char(':'))
                --ws;
            const int we = ws;
            while (ws > 0 && isLatinLetter(l_.at(ws - 1)))
                --ws;
            if (ws < we && l_.wordIn(ws, we, numberLabels))
                return -1;
        }
        return q;
    }

    // A flat, suite, unit, room, building or floor part at p: end, or -1.
    int unit(int p) const
    {
        if (l_.is(p, u'#'))
            return unitId(l_.spaces(p + 1, 1));
        if (const int o = ordinal(p); o > 0) {
            const int g = l_.gap(o);
            const int f = g > 0 ? l_.word(g) : -1;
            return f > 0 && l_.at(g).isUpper() && l_.wordIn(g, f, floorWords) ? f : -1;
        }
        const int e = capitalWord(p);
        if (e < 0 || !l_.wordIn(p, e, unitWords))
            return -1;
        int q = e;
        if (l_.is(q, u'.'))
            ++q;
        q = l_.spaces(q);
        if (l_.is(q, u'#'))
            q = l_.spaces(q + 1, 1);
        return q > e ? unitId(q) : -1;
    }
    // A unit number ("4B", "200", "B2", "A", "12-3"): end, or -1.
    int unitId(int p) const
    {
        auto run = [&](int q) {
            int e = q;
            while (e < l_.size() && (isDigit(l_.at(e)) || isAsciiLetter(l_.at(e))) && e - q < 6)
                ++e;
            return e;
        };
        if (isAlnum(l_.at(p - 1)))
            return -1;
        int e = run(p);
        if (e == p)
            return -1;
        bool digit = false;
        for (int i = p; i < e; ++i)
            digit = digit || isDigit(l_.at(i));
        if (!digit && !(e - p == 1 && isUpperAscii(l_.at(p))))
            return -1;
        if (l_.is(e, u'-') && run(e + 1) > e + 1)
            e = run(e + 1);
        if (isAlnum(l_.at(e)) || ((l_.is(e, u'.') || l_.is(e, u',')) && isDigit(l_.at(e + 1))))
            return -1;
        return e;
    }

    // A street at p, starting at its house number: the end of its street type (with a
    // direction after it), or -1.
    int street(int p) const
    {
        const int h = houseNumber(p);
        if (h < 0)
            return -1;
        int pos = l_.gap(h);
        struct Piece {
            int end;
            bool name;
            bool type;
        };
        Piece pieces[6];
        int count = 0;
        while (pos > 0 && count < 6) {
            int e = ordinal(pos);
            bool name = e > 0;
            bool type = false;
            if (e < 0) {
                e = capitalWord(pos);
                if (e < 0)
                    break;
                type = l_.wordIn(pos, e, streetTypes);
                name = !(count == 0 && l_.wordIn(pos, e, nonStreetStarts));
                if (count == 0 && l_.wordIn(pos, e, typelessStreets))
                    return e;
                // An abbreviation's full stop ("St.", "Mt.").
                if (l_.is(e, u'.') && e - pos <= 4)
                    ++e;
            }
            pieces[count++] = {e, name, type};
            if (l_.is(e, u',') || l_.is(e, u'.'))
                break;
            pos = l_.gap(e);
        }
        for (int k = std::min(count - 1, 4); k >= 1; --k) {
            if (!pieces[k].type)
                continue;
            bool names = true;
            for (int i = 0; i < k; ++i)
                names = names && pieces[i].name;
            if (!names)
                continue;
            int e = pieces[k].end;
            if (l_.is(e, u'.') && !isDigit(l_.at(e + 1)))
                ++e;
            if (const int g = l_.gap(e); g > 0) {
                if (const int d = l_.anyOf(g, directions); d > 0)
                    e = d;
            }
            return e;
        }
        return -1;
    }

    // ---- localities

    enum class Kind { town, usState, caProvince, country, usZip, caPostcode, ukPostcode, fiveDigits, sixDigits };
    struct Element {
        Kind kind;
        int start;
        int end;
        bool chineseCity = false;  // a town that is a known Chinese city or province
        bool ambiguous = false;    // a state code that is also a word
        bool commaBefore = false;  // first element of a group behind a comma
    };

    int usZip(int p) const
    {
        const int d = l_.digits(p);
        if (d - p != 5 || isAlnum(l_.at(p - 1)))
            return -1;
        if (l_.is(d, u'-') && l_.digits(d + 1) - (d + 1) == 4 && l_.boundaryAfter(d + 5))
            return d + 5;
        return l_.boundaryAfter(d) && !l_.is(d, u'-') ? d : -1;
    }
    int caPostcode(int p) const
    {
        static constexpr std::u16string_view first = u"ABCEGHJKLMNPRSTVXY";
        static constexpr std::u16string_view other = u"ABCEGHJKLMNPRSTVWXYZ";
        auto in = [&](int q, std::u16string_view set) { return set.find(l_.at(q).unicode()) != set.npos; };
        if (isAlnum(l_.at(p - 1)) || !in(p, first) || !isDigit(l_.at(p + 1)) || !in(p + 2, other))
            return -1;
        int q = p + 3;
        if (isSpace(l_.at(q)))
            ++q;
        if (!isDigit(l_.at(q)) || !in(q + 1, other) || !isDigit(l_.at(q + 2)) || !l_.boundaryAfter(q + 3))
            return -1;
        return q + 3;
    }
    int ukPostcode(int p) const
    {
        static constexpr std::u16string_view inwardLetters = u"ABDEFGHJLNPQRSTUWXYZ";
        if (isAlnum(l_.at(p - 1)) || !isUpperAscii(l_.at(p)) || QStringView(u"QVX").contains(l_.at(p)))
            return -1;
        int q = p + 1;
        if (isUpperAscii(l_.at(q))) {
            if (QStringView(u"IJZ").contains(l_.at(q)))
                return -1;
            ++q;
        }
        if (!isDigit(l_.at(q)))
            return -1;
        ++q;
        // The inward code: a digit and two letters, after one space or none (text readers
        // often lose the space: "BS65RA" is BS6 5RA). An outward code may end in one more
        // digit or letter, so both ends of it are tried.
        auto inward = [&](int r) {
            if (isSpace(l_.at(r)))
                ++r;
            if (!isDigit(l_.at(r)))
                return -1;
            for (int i = 1; i <= 2; ++i)
                if (inwardLetters.find(l_.at(r + i).unicode()) == inwardLetters.npos)
                    return -1;
            return l_.boundaryAfter(r + 3) ? r + 3 : -1;
        };
        if (isDigit(l_.at(q)) || isUpperAscii(l_.at(q)))
            if (const int e = inward(q + 1); e > 0)
                return e;
        return inward(q);
    }
    // A German or French code, also written "D-10115" or "F-75008": end, or -1.
    int fiveDigits(int p) const
    {
        int q = p;
        for (std::u16string_view prefix : {u"DE-", u"FR-", u"D-", u"F-"})
            if (!isAlnum(l_.at(p - 1)) && l_.exact(p, prefix) > 0) {
                q = p + int(prefix.size());
                break;
            }
        const int d = l_.digits(q);
        const bool leadingZeros = l_.at(q) == QLatin1Char('0') && l_.at(q + 1) == QLatin1Char('0');
        if (d - q != 5 || (q == p && isAlnum(l_.at(p - 1))) || leadingZeros)
            return -1;
        return l_.boundaryAfter(d) && !l_.is(d, u'-') && !l_.is(d, u'.') ? d : -1;
    }
    int sixDigits(int p) const
    {
        const int d = l_.digits(p);
        if (d - p != 6 || isAlnum(l_.at(p - 1)) || l_.at(p) == QLatin1Char('9'))
            return -1;
        return l_.boundaryAfter(d) && !l_.is(d, u'-') && !l_.is(d, u'.') ? d : -1;
    }

    std::optional<Element> region(int p) const
    {
        if (!isUpperAscii(l_.at(p)) || isAlnum(l_.at(p - 1)))
            return std::nullopt;
        const bool asCode = isUpperAscii(l_.at(p + 1)) && !isAlnum(l_.at(p + 2));
        auto code = [&](const auto& table, Kind kind) -> std::optional<Element> {
            for (const Region& r : table) {
                if (asCode && l_.exact(p, r.code) > 0)
                    return Element{kind, p, p + 2, false, kind == Kind::usState && ambiguous(p)};
                if (const int e = l_.phrase(p, r.name); e > 0 && !isLatinLetter(l_.at(e)))
                    return Element{kind, p, e};
            }
            return std::nullopt;
        };
        if (auto e = code(usStates, Kind::usState))
            return e;
        return code(canadianProvinces, Kind::caProvince);
    }
    bool ambiguous(int p) const
    {
        for (std::u16string_view c : ambiguousStateCodes)
            if (l_.exact(p, c) > 0)
                return true;
        return false;
    }
    std::optional<Element> postcode(int p) const
    {
        if (const int e = caPostcode(p); e > 0)
            return Element{Kind::caPostcode, p, e};
        if (const int e = ukPostcode(p); e > 0)
            return Element{Kind::ukPostcode, p, e};
        if (const int e = usZip(p); e > 0)
            return Element{Kind::usZip, p, e};
        if (const int e = fiveDigits(p); e > 0)
            return Element{Kind::fiveDigits, p, e};
        if (const int e = sixDigits(p); e > 0)
            return Element{Kind::sixDigits, p, e};
        return std::nullopt;
    }
    // A town of one to three words (particles inside allowed) at p, stopping before a
    // region, a country or a postcode.
    std::optional<Element> town(int p) const
    {
        int e = capitalWord(p);
        if (e < 0 || l_.wordIn(p, e, nonTowns) || l_.wordIn(p, e, streetTypes) || l_.wordIn(p, e, unitWords))
            return std::nullopt;
        if (l_.is(e, u'.') && e - p <= 3) // "St. Louis"
            ++e;
        int words = 1;
        while (words < 3) {
            const int g = l_.gap(e);
            if (g < 0)
                break;
            if (region(g) || l_.anyOf(g, countries) > 0 || postcode(g))
                break;
            int w = capitalWord(g);
            if (w > 0 && !l_.wordIn(g, w, nonTowns)) {
                e = w;
                ++words;
                continue;
            }
            w = l_.word(g);
            if (w > 0 && l_.wordIn(g, w, townParticles)) {
                const int g2 = l_.gap(w);
                const int w2 = g2 > 0 ? capitalWord(g2) : -1;
                if (w2 > 0) {
                    e = w2;
                    ++words;
                    continue;
                }
            }
            break;
        }
        Element t{Kind::town, p, e};
        for (std::u16string_view c : chineseCities)
            if (l_.phrase(p, c) == e)
                t.chineseCity = true;
        return t;
    }

    // The elements of one comma-separated group at p, in order; empty when the group is
    // not a locality.
    std::vector<Element> group(int p) const
    {
        std::vector<Element> out;
        int pos = p;
        auto has = [&](Kind k) {
            return std::any_of(out.begin(), out.end(), [&](const Element& e) { return e.kind == k; });
        };
        while (pos >= 0 && out.size() < 4) {
            std::optional<Element> e;
            if (auto pc = postcode(pos))
                e = pc;
            else if (const int c = l_.anyOf(pos, countries); c > 0)
                e = Element{Kind::country, pos, c};
            else if (auto r = region(pos))
                e = r;
            else if (!has(Kind::town))
                e = town(pos);
            if (!e || (e->kind == Kind::country && has(Kind::country)))
                break;
            auto isPostcode = [](const Element& x) { return x.kind >= Kind::usZip; };
            if (isPostcode(*e) && std::any_of(out.begin(), out.end(), isPostcode))
                break;
            out.push_back(*e);
            pos = l_.gap(e->end);
        }
        return out;
    }

    // Comma-separated groups from p on; each group's first element notes the comma before it.
    std::vector<Element> locality(int p, bool firstAfterComma, int* end) const
    {
        std::vector<Element> all;
        int pos = p;
        bool comma = firstAfterComma;
        *end = p;
        for (int groups = 0; groups < 4; ++groups) {
            std::vector<Element> g = group(pos);
            if (g.empty())
                break;
            // A group ends at a comma, the end of the line or a break in the text.
            const int e = g.back().end;
            const int after = l_.spaces(e);
            const bool clean = l_.atEnd(e) || l_.is(after, u',') || l_.is(after, u';') || l_.is(e, u'.') ||
                               l_.is(e, u')') || l_.is(e, u'|') || (after > e && !isLatinLetter(l_.at(after)));
            if (!clean)
                break;
            g.front().commaBefore = comma;
            all.insert(all.end(), g.begin(), g.end());
            *end = e;
            if (!l_.is(after, u','))
                break;
            pos = l_.spaces(after + 1);
            comma = true;
        }
        return all;
    }

    // Whether the elements hold a town with a postcode of a known form.
    bool knownPostalForm(const std::vector<Element>& e, bool wholeLine) const
    {
        auto townLike = [](const Element& x) {
            return x.kind == Kind::town ||
                   ((x.kind == Kind::usState || x.kind == Kind::caProvince) && x.end - x.start > 2);
        };
        for (size_t i = 0; i < e.size(); ++i) {
            const auto before = e.begin() + long(i);
            switch (e[i].kind) {
            case Kind::usZip:
            case Kind::fiveDigits:
                // "10115 Berlin", "F-75008 Paris": the code first, the town right after it.
                if (i == 0) {
                    const int d = isDigit(l_.at(e[0].start)) ? e[0].start : e[0].end - 5;
                    if (wholeLine && e.size() > 1 && e[1].kind == Kind::town && !e[1].commaBefore &&
                        !(l_.at(d) == QLatin1Char('0') && l_.at(d + 1) == QLatin1Char('0')))
                        return true;
                    break;
                }
                // "Austin, TX 78701": a state right before the ZIP, and a town before both
                // (or the state written out). A state code that is also a word needs a comma.
                if (e[i].kind == Kind::usZip && !e[i].commaBefore && e[i - 1].kind == Kind::usState) {
                    const Element& state = e[i - 1];
                    const bool named = state.end - state.start > 2;
                    if ((named || std::any_of(e.begin(), before - 1, townLike)) &&
                        !(state.ambiguous && !state.commaBefore))
                        return true;
                }
                break;
            case Kind::caPostcode:
            case Kind::ukPostcode:
                if (std::any_of(e.begin(), before, townLike))
                    return true;
                break;
            case Kind::sixDigits: {
                auto city = [&](size_t j) { return j < e.size() && e[j].chineseCity; };
                if ((i > 0 && city(i - 1)) || city(i + 1) || (i > 1 && e[i - 1].kind == Kind::country && city(i - 2)))
                    return true;
                break;
            }
            default:
                break;
            }
        }
        return false;
    }

    // A town with a postcode at p (no street): end, or -1. `wholeLine` says that nothing
    // but the locality stands between p and the line's start or a comma before it.
    int postalLocality(int p, bool wholeLine) const
    {
        int end = p;
        const std::vector<Element> e = locality(p, false, &end);
        if (e.empty())
            return -1;
        // Five digits before a town stand only as a line of their own or behind a comma,
        // with at most a country after them.
        const bool fiveFirst = e.front().kind == Kind::fiveDigits || e.front().kind == Kind::usZip;
        if (fiveFirst && !(wholeLine && l_.atEnd(end)))
            return -1;
        return knownPostalForm(e, wholeLine) ? end : -1;
    }

    // The parts after a street: units, then towns, states, postcodes and countries.
    int tail(int e) const
    {
        for (int i = 0; i < 3; ++i) {
            int q = e;
            const bool comma = l_.is(q, u',');
            if (comma)
                ++q;
            const int s = l_.spaces(q);
            if (s == q && !comma)
                break;
            const int u = unit(s);
            if (u < 0)
                break;
            e = u;
        }
        int q = e;
        const bool comma = l_.is(q, u',');
        if (comma)
            ++q;
        const int s = l_.spaces(q);
        if (s == q && !comma)
            return e;
        int end = e;
        const std::vector<Element> loc = locality(s, comma, &end);
        if (loc.empty())
            return e;
        // Without a comma only a town with a postcode belongs to the street.
        const bool postcode =
            std::any_of(loc.begin(), loc.end(), [](const Element& x) { return x.kind >= Kind::usZip; });
        return comma || postcode ? end : e;
    }

private:
    const Line& l_;
};

// Whether a decimal amount ("12.50", "1,250.00") stands on the line from p on.
bool amountIn(const Line& l, int p)
{
    for (int q = p; q < l.size(); ++q) {
        if (!isDigit(l.at(q)) || isDigit(l.at(q - 1)))
            continue;
        int d = l.digits(q);
        while ((l.is(d, u',') || l.is(d, u'.')) && l.digits(d + 1) - (d + 1) == 3)
            d = l.digits(d + 1);
        if ((l.is(d, u'.') || l.is(d, u',')) && l.digits(d + 1) - (d + 1) == 2 && !isDigit(l.at(d + 3)))
            return true;
    }
    return false;
}

void findLatin(const Line& l, std::vector<TextRange>& out)
{
    const LatinReader r(l);
    const int n = l.size();
    // A town needs a postcode after it; where none can start further on, no town is tried.
    // nextPostcode[p]: the first place at or after p where a postcode may start.
    std::vector<int> nextPostcode(size_t(n) + 1, n);
    for (int p = n - 1; p >= 0; --p) {
        const bool digits = isDigit(l.at(p)) && !isDigit(l.at(p - 1)) &&
                            (l.digits(p) - p == 5 || l.digits(p) - p == 6);
        const bool letters = isUpperAscii(l.at(p)) && !isAlnum(l.at(p - 1)) &&
                             (isDigit(l.at(p + 1)) || (isUpperAscii(l.at(p + 1)) && isDigit(l.at(p + 2))));
        nextPostcode[size_t(p)] = digits || letters || (p + 1 < n && l.is(p + 1, u'-') && isUpperAscii(l.at(p)))
                                      ? p
                                      : nextPostcode[size_t(p) + 1];
    }
    constexpr int townReach = 80; // characters from a town's start to its postcode
    for (int p = 0; p < n;) {
        const QChar c = l.at(p);
        const bool starts = (isDigit(c) || isLatinLetter(c) || c == QLatin1Char('#')) && !isAlnum(l.at(p - 1));
        if (!starts) {
            ++p;
            continue;
        }
        // A street, with unit parts before it.
        const int start = p;
        int q = p;
        for (int i = 0; i < 2; ++i) {
            const int u = r.unit(q);
            if (u < 0)
                break;
            int g = u;
            if (l.is(g, u','))
                ++g;
            g = l.spaces(g);
            if (g == u)
                break;
            q = g;
        }
        int e = r.street(q);
        if (e < 0 && q != p) {
            q = p;
            e = r.street(p);
        }
        if (e > 0) {
            e = r.tail(e);
            // A street followed by a price is an item on a bill.
            if (!amountIn(l, e))
                out.push_back({start, e});
            p = e;
            continue;
        }
        // A town with a postcode.
        int b = p;
        while (b > 0 && isSpace(l.at(b - 1)))
            --b;
        const bool wholeLine = b == 0 || l.is(b - 1, u',') || l.is(b - 1, u':') || l.is(b - 1, u'：');
        const int t = nextPostcode[size_t(p)] - p <= townReach ? r.postalLocality(p, wholeLine) : -1;
        if (t > 0) {
            out.push_back({p, t});
            p = t;
            continue;
        }
        // Skip the rest of this word or number.
        ++p;
        while (p < n && isAlnum(l.at(p)))
            ++p;
    }
}

// ---------------------------------------------------------------------------
// Chinese addresses.

bool isChineseNumeral(QChar c) { return chineseNumerals.find(c.unicode()) != chineseNumerals.npos; }

// A Chinese city (or a city with a district) directly before a six-digit postcode.
void findChinesePostcodes(const Line& l, std::vector<TextRange>& out)
{
    const LatinReader r(l);
    for (int p = 0; p < l.size(); ++p) {
        if (!isDigit(l.at(p)) || isAlnum(l.at(p - 1)) || r.sixDigits(p) < 0)
            continue;
        int q = p;
        while (q > 0 && (isSpace(l.at(q - 1)) || QStringView(u",，:：").contains(l.at(q - 1))))
            --q;
        for (std::u16string_view label : postcodeLabels)
            if (q >= int(label.size()) && l.exact(q - int(label.size()), label) == q) {
                q -= int(label.size());
                while (q > 0 && (isSpace(l.at(q - 1)) || QStringView(u",，").contains(l.at(q - 1))))
                    --q;
                break;
            }
        int a = q;
        while (a > 0 && isHan(l.at(a - 1)) && q - a < 12)
            --a;
        if (a == q)
            continue;
        // The run must end with a city: a known one, or a word ending in 市 that is a city,
        // optionally followed by its district or county.
        auto endsWithWord = [&](int end, std::u16string_view w) {
            return end - a >= int(w.size()) && l.exact(end - int(w.size()), w) == end;
        };
        auto cityEndsAt = [&](int end) {
            for (std::u16string_view c : chineseCitiesHan)
                if (endsWithWord(end, c))
                    return true;
            if (end - a >= 2 && l.at(end - 1).unicode() == u'市') {
                for (std::u16string_view w : nonCityWords)
                    if (endsWithWord(end, w) && (end - int(w.size()) == a || w.size() > 1))
                        return false;
                return true;
            }
            return false;
        };
        bool city = cityEndsAt(q) || (q - 1 > a && l.at(q - 1).unicode() == u'市' && cityEndsAt(q - 1));
        if (!city && (l.at(q - 1).unicode() == u'区' || l.at(q - 1).unicode() == u'县'))
            for (int m = q - 2; m > a && !city; --m)
                city = cityEndsAt(m) || (l.at(m - 1).unicode() == u'市' && cityEndsAt(m - 1) && m - 1 > a);
        if (city)
            out.push_back({a, r.sixDigits(p)});
    }
}

// The building, unit, floor and room parts of a Chinese address.
void findChineseBuildings(const Line& l, std::vector<TextRange>& out)
{
    enum class Part { none, building, tower, unit, floor, room };
    struct Piece {
        Part part;
        int start;
        int end;
    };
    // A number at p: digits, one or two Latin capitals, or Chinese numerals.
    auto number = [&](int p) {
        int q = p;
        if (isAnyDigit(l.at(q))) {
            while (isAnyDigit(l.at(q)) && q - p < 5)
                ++q;
            if (isUpperAscii(l.at(q)) && !isLatinLetter(l.at(q + 1)))
                ++q;
        } else if (isUpperAscii(l.at(q))) {
            ++q;
            if (isUpperAscii(l.at(q)) || isDigit(l.at(q)))
                ++q;
        } else {
            while (isChineseNumeral(l.at(q)) && q - p < 3)
                ++q;
        }
        return (q > p && !isAnyDigit(l.at(q)) && !(isLatinLetter(l.at(p - 1)) && !isAnyDigit(l.at(p)))) ? q : -1;
    };
    // A piece at p: a number with its marker.
    auto piece = [&](int p) -> Piece {
        const int e = number(p);
        if (e < 0 || (isAnyDigit(l.at(p)) && isAnyDigit(l.at(p - 1))))
            return {Part::none, p, p};
        const int m = l.spaces(e, 1);
        static const std::pair<std::u16string_view, Part> markers[] = {
            {u"号楼", Part::building}, {u"栋", Part::building}, {u"幢", Part::building}, {u"座", Part::tower},
            {u"单元", Part::unit},     {u"层", Part::floor},    {u"楼", Part::floor},    {u"室", Part::room},
            {u"房", Part::room},       {u"号", Part::room},
        };
        for (const auto& [marker, part] : markers)
            if (l.exact(m, marker) > 0)
                return {part, p, m + int(marker.size())};
        // A bare room number of two to five digits.
        if (isAnyDigit(l.at(p)) && e - p >= 2 && !isLatinLetter(l.at(e)) && !isHan(l.at(e)))
            return {Part::room, p, e};
        return {Part::none, p, p};
    };

    for (int p = 0; p < l.size(); ++p) {
        Piece first = piece(p);
        if (first.part != Part::building && first.part != Part::tower)
            continue;
        std::vector<Piece> chain{first};
        int q = first.end;
        while (chain.size() < 5) {
            const int s = l.spaces(q, 1);
            const Piece next = piece(s);
            if (next.part == Part::none || next.part == Part::building || next.part == Part::tower)
                break;
            // A bare number counts as a room only after a unit or a floor.
            const bool bare = isAnyDigit(l.at(next.end - 1));
            if (next.part == Part::room && bare && chain.back().part != Part::unit && chain.back().part != Part::floor)
                break;
            chain.push_back(next);
            q = next.end;
        }
        auto has = [&](Part part) {
            return std::any_of(chain.begin(), chain.end(), [&](const Piece& x) { return x.part == part; });
        };
        bool roomWithMarker = false;
        for (const Piece& x : chain)
            roomWithMarker = roomWithMarker || (x.part == Part::room && l.exact(x.end - 1, u"室") > 0);
        int start = first.start;
        // An estate name before the building: up to eight Chinese characters and the word.
        bool estate = false;
        const int at = isSpace(l.at(first.start - 1)) ? first.start - 1 : first.start;
        for (std::u16string_view w : estateWords)
            if (at >= int(w.size()) && l.exact(at - int(w.size()), w) == at) {
                int a = at - int(w.size());
                const int wordStart = a;
                while (a > 0 && isHan(l.at(a - 1)) && wordStart - a < 8)
                    --a;
                if (a < wordStart) {
                    estate = true;
                    start = a;
                }
                break;
            }
        const bool accepted = first.part == Part::building ? (has(Part::unit) || has(Part::room) || estate)
                                                           : (roomWithMarker || (estate && has(Part::room)));
        if (!accepted) {
            p = first.end - 1;
            continue;
        }
        out.push_back({start, chain.back().end});
        p = chain.back().end - 1;
    }
}

bool mayHoldAddress(QStringView line)
{
    for (QChar c : line)
        if (isAnyDigit(c) || isChineseNumeral(c))
            return true;
    return false;
}

} // namespace

std::vector<TextRange> PostalAddressDetector::find(const QString& text) const
{
    std::vector<TextRange> found;
    if (!mayHoldAddress(text))
        return found;
    const Line line(text);
    findLatin(line, found);
    findChinesePostcodes(line, found);
    findChineseBuildings(line, found);
    // In order of position, overlapping finds joined.
    std::sort(found.begin(), found.end(), [](const TextRange& a, const TextRange& b) {
        return a.start != b.start ? a.start < b.start : a.end > b.end;
    });
    std::vector<TextRange> out;
    for (const TextRange& r : found) {
        if (r.isEmpty())
            continue;
        if (!out.empty() && r.start < out.back().end)
            out.back().end = std::max(out.back().end, r.end);
        else
            out.push_back(r);
    }
    return out;
}

std::shared_ptr<const AddressDetector> defaultAddressDetector()
{
    static const std::shared_ptr<const AddressDetector> detector = std::make_shared<PostalAddressDetector>();
    return detector;
}

} // namespace pardella
