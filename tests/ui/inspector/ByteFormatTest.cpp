/*
 * Checks formatFileByteCount() against a table of sizes and locales: units step by 1000, and the
 * unit is chosen after rounding.
 */
#include "ui/inspector/ByteFormat.h"

#include <gtest/gtest.h>

#include <limits>

using namespace pardella;

TEST(ByteFormat, DecimalUnitsInTheLocale)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    struct Case {
        qint64 bytes;
        QLocale locale;
        const char* expected;
    };
    // KB has no decimals, MB up to one and larger units up to two, without trailing zeros. So
    // 999,960,000 bytes is 999.96 MB, which rounds to 1000.0 and becomes 1 GB.
    const Case cases[] = {
        {0, us, "0 bytes"},
        {1, us, "1 byte"},
        {999, us, "999 bytes"},
        {1000, us, "1 KB"},
        {1499, us, "1 KB"},
        {1500, us, "2 KB"},
        {204800, us, "205 KB"},
        {999499, us, "999 KB"},
        {999500, us, "1 MB"}, // rounds up into the next unit
        {1000000, us, "1 MB"},
        {1234567, us, "1.2 MB"},
        {1250000, de, "1,3 MB"},
        {999960000, us, "1 GB"},
        {3456789012, us, "3.46 GB"},
        {2500000000000, us, "2.5 TB"},
        {-2048, us, "-2 KB"},
        {std::numeric_limits<qint64>::max(), us, "9.22 EB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatFileByteCount(c.bytes, c.locale), QString::fromUtf8(c.expected)) << c.bytes;
}
