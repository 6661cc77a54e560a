/*
 * Runs PostalAddressDetector over single lines and compares the exact pieces of text it reports.
 * The table tests go through runCases, which converts a row's line and passes it to found; found
 * cuts the reported ranges out of the line, so a row fails when an address is missing, split, too
 * short or too long. The tables cover addresses that must be found and similar lines that must
 * give nothing. The last test leaves the helpers aside and checks the raw offsets, which the text
 * comparison cannot show.
 */
#include "detection/AddressDetector.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace pardella;

namespace {

// Reads up to the terminating zero, so no length is passed. The literal is UTF-16 already, and its
// units keep their positions in the QString.
QString q(const char16_t* s) { return QString::fromUtf16(s); }

// The pieces come in the order the detector returns them, so the comparison also checks the order.
// A line without an address gives an empty list.
QStringList found(const QString& line)
{
    QStringList out;
    for (const TextRange& r : PostalAddressDetector().find(line))
        out << line.mid(r.start, r.length());
    return out;
}

// The line points to a literal, which lives as long as the program, so nothing is copied. The
// expected texts are narrow literals that Qt decodes as UTF-8, and {} means that nothing may be
// found.
struct Case {
    const char16_t* line;
    QStringList expected;
};

// EXPECT lets the remaining rows run after a wrong one. The line is printed because all rows fail
// at the same place in the source.
void runCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(found(q(c.line)), c.expected) << q(c.line).toStdString();
}

} // namespace

// The ends of a match matter as much as finding it. "Address:" and "(leave at door)" stay outside,
// while the full stop of "High St." belongs to the street and is kept.
TEST(AddressDetector, StreetAddressesWithUnitsAndLocalities)
{
    runCases({
        {u"742 Evergreen Terrace", {"742 Evergreen Terrace"}},
        {u"221B Baker Street", {"221B Baker Street"}},
        {u"12-14 High St. is closed", {"12-14 High St."}},
        {u"1585 Broadway", {"1585 Broadway"}},
        {u"742 EVERGREEN TERRACE", {"742 EVERGREEN TERRACE"}},
        {u"350 5th Ave", {"350 5th Ave"}},
        {u"88 Queen Street West", {"88 Queen Street West"}},
        {u"12 St. James Place", {"12 St. James Place"}},
        // Units after and before the street.
        {u"123 Main St Apt 4B", {"123 Main St Apt 4B"}},
        {u"350 Fifth Avenue, Suite 3300", {"350 Fifth Avenue, Suite 3300"}},
        {u"1 Market St #200", {"1 Market St #200"}},
        {u"500 Oak Rd, Building 2, 3rd Floor", {"500 Oak Rd, Building 2, 3rd Floor"}},
        {u"Flat 2, 10 Downing Street", {"Flat 2, 10 Downing Street"}},
        {u"Apt 4B, 350 5th Ave", {"Apt 4B, 350 5th Ave"}},
        // Town, state, postcode and country on the same line.
        {u"742 Evergreen Terrace, Austin, TX", {"742 Evergreen Terrace, Austin, TX"}},
        {u"Address: 742 Evergreen Terrace, Austin, TX 78701", {"742 Evergreen Terrace, Austin, TX 78701"}},
        {u"1600 Pennsylvania Avenue NW, Washington, DC 20500", {"1600 Pennsylvania Avenue NW, Washington, DC 20500"}},
        {u"123 Main St Springfield IL 62704-1234", {"123 Main St Springfield IL 62704-1234"}},
        {u"Flat 2, 10 Downing Street, London SW1A 2AA, United Kingdom",
         {"Flat 2, 10 Downing Street, London SW1A 2AA, United Kingdom"}},
        {u"1 Jianguomen Outer Street, Chaoyang District, Beijing 100020, China",
         {"1 Jianguomen Outer Street, Chaoyang District, Beijing 100020, China"}},
        {u"Ship to: 55 Oak Lane, Toronto, ON M5V 3L9 (leave at door)", {"55 Oak Lane, Toronto, ON M5V 3L9"}},
        // A town without a comma stays outside unless a postcode follows it.
        {u"742 Evergreen Terrace Springfield", {"742 Evergreen Terrace"}},
        {u"12 Baker Street London W1U 6TY", {"12 Baker Street London W1U 6TY"}},
    });
}

// Here the postcode carries the match, in front of the town or behind it. Without its space a
// British code still splits before its last three characters: BS65RA is BS6 5RA and M11AE is M1
// 1AE. In the Musterstraße row the match begins at the postcode, and the street before it is left
// out.
TEST(AddressDetector, TownsWithPostcodesOfKnownForms)
{
    runCases({
        {u"Austin, TX 78701", {"Austin, TX 78701"}},
        {u"New York, NY 10001-2345, USA", {"New York, NY 10001-2345, USA"}},
        {u"SAN FRANCISCO CA 94105", {"SAN FRANCISCO CA 94105"}},
        {u"Portland, OR 97201", {"Portland, OR 97201"}},
        {u"London SW1A 1AA", {"London SW1A 1AA"}},
        // Postcodes read without their space.
        {u"Bristol BS65RA", {"Bristol BS65RA"}},
        {u"London SW1A2AA", {"London SW1A2AA"}},
        {u"Leeds LS16DT", {"Leeds LS16DT"}},
        {u"Manchester M11AE", {"Manchester M11AE"}},
        {u"Guildford, Surrey GU1 1AA", {"Guildford, Surrey GU1 1AA"}},
        {u"Toronto, ON M5V 3L9", {"Toronto, ON M5V 3L9"}},
        {u"10115 Berlin", {"10115 Berlin"}},
        {u"D-80331 München, Deutschland", {"D-80331 München, Deutschland"}},
        {u"Musterstraße 12, 60311 Frankfurt am Main", {"60311 Frankfurt am Main"}},
        {u"75008 Paris, France", {"75008 Paris, France"}},
        {u"Beijing 100000, China", {"Beijing 100000, China"}},
        {u"100020 Beijing", {"100020 Beijing"}},
        {u"北京市 100000", {"北京市 100000"}},
        {u"北京市朝阳区 100020", {"北京市朝阳区 100020"}},
        {u"成都市，邮编：610000", {"成都市，邮编：610000"}},
    });
}

// Part numbers may be digits, Chinese numerals or a letter. A named estate in front joins the
// match even across a space, but the label before it and the remark after the comma do not.
TEST(AddressDetector, ChineseBuildingAndUnitParts)
{
    runCases({
        {u"3栋2单元502室", {"3栋2单元502室"}},
        {u"三栋二单元 502", {"三栋二单元 502"}},
        {u"5号楼1203室", {"5号楼1203室"}},
        {u"3号楼2单元", {"3号楼2单元"}},
        {u"A座1808室", {"A座1808室"}},
        {u"B座12层1203室", {"B座12层1203室"}},
        {u"阳光小区5栋", {"阳光小区5栋"}},
        {u"收货：阳光小区 5栋2单元301室，放门口", {"阳光小区 5栋2单元301室"}},
    });
}

// Lines of receipts, invoices, chats and forms that hold numbers but no address.
TEST(AddressDetector, NumbersThatAreNoAddress)
{
    // Many rows are near misses of lines found above. "Austin, TX 78701" is an address but "Card
    // TX 78701" is not, and 北京市 100000 is one while 城市 100000 is not. Loosening a rule for the
    // other tables is likely to show here first.
    runCases({
        {u"Service 1 250.00 250.00", {}},
        {u"2 Pizza Place 12.00", {}},
        {u"1 Drive Belt 45.00 45.00", {}},
        {u"Total 12345 Points", {}},
        {u"Order ID 12345", {}},
        {u"Order No. 5 Main Street", {}},
        {u"Invoice #12345 Park Lane Ltd", {}},
        {u"Table 12 Server Anna", {}},
        {u"TX 00123456 APPROVED", {}},
        {u"Card TX 78701", {}},
        {u"2023-05-17 14:30", {}},
        {u"Meeting at 10:30 Park Lane", {}},
        {u"March 5, 2024", {}},
        {u"Version 2.3.1 Build 10.0.19045", {}},
        {u"INV-2023-0517", {}},
        {u"I walked 5 miles down the road", {}},
        {u"see you at 3 The Long Way", {}},
        {u"It is a 5 Minute Walk from here", {}},
        {u"Top 10 Places To Visit", {}},
        {u"Zip code: 78701", {}},
        {u"10115", {}},
        {u"12345 Items in stock", {}},
        {u"Room 5", {}},
        {u"Beijing 2008", {}},
        {u"3室2厅 120平", {}},
        {u"5座SUV", {}},
        {u"第3单元 测验", {}},
        {u"2单元测试通过", {}},
        {u"12号楼下见", {}},
        {u"1号楼2层会议室", {}},
        {u"小区共5栋 120", {}},
        {u"超市 123456", {}},
        {u"城市 100000", {}},
        {u"公司上市 600519", {}},
        {u"今天天气不错", {}},
        {u"", {}},
    });
}

TEST(AddressDetector, RangesAreUtf16UnitsInOrder)
{
    const QString line = q(u"😀 742 Evergreen Terrace；3栋2单元502室");
    // The emoji takes two UTF-16 units and the space one, so the street starts at 3 and its 21
    // units end at 24. The semicolon is unit 24, and the nine units after it give 25 to 34. Ends
    // are exclusive.
    EXPECT_EQ(PostalAddressDetector().find(line), (std::vector<TextRange>{{3, 24}, {25, 34}}));
}
