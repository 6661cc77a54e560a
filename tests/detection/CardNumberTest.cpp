/*
 * Checks the Luhn and IBAN validators and the search that joins the digit runs of a line into card
 * numbers. The validator tests build their boundary numbers with check digits worked out here, so
 * that only the length can decide those cases. The search tests go through cardsIn, which splits a
 * text into digit runs, hands them to bestCardNumberRuns with the excluded ranges and turns the
 * returned ranges back into text. Runs, exclusions and results all index the same GraphemeText, so
 * they count graphemes and not UTF-16 units.
 */
#include "detection/CardNumberRuns.h"
#include "detection/Validators.h"

#include <gtest/gtest.h>

using namespace pardella;

namespace {

// Appends the Luhn check digit to `body`.
QString withLuhnDigit(const QString& body)
{
    // The walk starts at the right with a doubled digit, because the check digit appended later
    // takes the undoubled place. The body must hold ASCII digits only. For 411111111111111 the
    // doubled digits add up to 8 + 7 * 2 = 22 and the others to 7; the sum 29 gives the check
    // digit 1.
    int sum = 0;
    bool doubled = true;
    for (qsizetype i = body.size() - 1; i >= 0; --i) {
        int d = body[i].unicode() - '0';
        // A doubled digit above 9 counts as the sum of its figures: 7 gives 14, then 1 + 4 = 5,
        // the same as 14 - 9.
        if (doubled)
            d = d >= 5 ? 2 * d - 9 : 2 * d;
        sum += d;
        doubled = !doubled;
    }
    // The outer remainder is for sums that are multiples of 10, where 10 - 0 would give 10 instead
    // of the digit 0.
    return body + QChar(u'0' + (10 - sum % 10) % 10);
}

// Country code, correct check digits and the account part.
QString makeIban(const QString& country, const QString& account)
{
    // The remainder is taken over the rearranged number: account first, then the country, then 00
    // in place of the check digits.
    const QString moved = account + country + QStringLiteral("00");
    int r = 0;
    // A letter counts as two digits, A as 10 up to Z as 35, hence the factor 100. Reducing at
    // every step keeps the value below 97, so a long account cannot overflow the int. Letters must
    // be upper-case ASCII.
    for (QChar c : moved)
        r = c.isDigit() ? (10 * r + (c.unicode() - '0')) % 97 : (100 * r + (c.unicode() - 'A' + 10)) % 97;
    // The remainder lies in 0..96, so the check digits lie in 98..2 and need padding: a remainder
    // of 93 gives 05.
    return country + QStringLiteral("%1").arg(98 - r, 2, 10, QLatin1Char('0')) + account;
}

// Finds the maximal runs of ASCII digits as half-open ranges: "12 345" gives 0..2 and 3..6. A
// full-width digit fails the 0x80 test and so ends a run.
std::vector<TextRange> runsOf(const GraphemeText& line)
{
    std::vector<TextRange> runs;
    for (int i = 0; i < line.count();) {
        auto digit = [&](int k) { return line.character(k).size() == 1 && line.character(k)[0].isDigit() &&
                                         line.character(k)[0].unicode() < 0x80; };
        if (!digit(i)) {
            ++i;
            continue;
        }
        int e = i;
        while (e < line.count() && digit(e))
            ++e;
        runs.push_back({i, e});
        i = e;
    }
    return runs;
}

// Separators stay in the returned text, so an expectation also pins where a card begins and ends.
std::vector<QString> cardsIn(const QString& text, const std::vector<TextRange>& excluded = {})
{
    const GraphemeText line(text);
    std::vector<QString> out;
    for (const TextRange& r : bestCardNumberRuns(runsOf(line), line, excluded))
        out.push_back(line.mid(r));
    return out;
}

const QString visa = QStringLiteral("4111111111111111");

} // namespace

TEST(Validators, Luhn)
{
    // The check digits are right in all four, so length alone decides: 13 and 19 digits are
    // accepted, 12 and 20 are not.
    const QString v13 = withLuhnDigit(QStringLiteral("422222222222"));
    const QString v19 = withLuhnDigit(QStringLiteral("601100000000000000"));
    const QString v12 = withLuhnDigit(QStringLiteral("42222222222"));
    const QString v20 = withLuhnDigit(QStringLiteral("6011000000000000000"));
    // Sixteen zeros have the Luhn sum 0, a multiple of 10, and must be rejected all the same.
    const struct {
        QString text;
        bool valid;
    } cases[] = {
        {visa, true},
        {v13, true},
        {v19, true},
        {v12, false},
        {v20, false},
        {QStringLiteral("4111111111111112"), false},
        {QStringLiteral("0000000000000000"), false},
        {QStringLiteral("4111 1111-1111\t1111"), true},
        {QStringLiteral("4111/1111/1111/1111"), false},
        {QStringLiteral("4111.1111.1111.1111"), false},
        {QStringLiteral("411111111111111１"), false}, // full-width digit
        {QString(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LuhnValidator::isValid(c.text), c.valid) << c.text.toStdString();
}

TEST(Validators, Iban)
{
    const QString gb = QStringLiteral("GB82WEST12345698765432");
    // Four leading characters and an account of 11 make 15, the shortest accepted length; an
    // account of 30 makes 34, the longest.
    const QString len15 = makeIban(QStringLiteral("NO"), QStringLiteral("86011117947"));
    const QString len14 = makeIban(QStringLiteral("NO"), QStringLiteral("8601111794"));
    const QString len34 = makeIban(QStringLiteral("MT"), QStringLiteral("ABCD123456789012345678901234AB"));
    const QString len35 = makeIban(QStringLiteral("MT"), QStringLiteral("ABCD123456789012345678901234ABC"));
    // An account mistyped by one character would move these cases off the boundary unnoticed.
    ASSERT_EQ(len15.size(), 15);
    ASSERT_EQ(len34.size(), 34);
    const struct {
        QString text;
        bool valid;
    } cases[] = {
        {gb, true},
        {QStringLiteral("GB82 WEST 1234 5698 7654 32"), true},
        {QStringLiteral("GB82\tWEST\t1234\t5698\t7654\t32"), true},
        {QStringLiteral("GB82-WEST-1234-5698-7654-32"), true},
        {QStringLiteral("gb82 west 1234 5698 7654 32"), true},
        {QStringLiteral("GB83 WEST 1234 5698 7654 32"), false}, // wrong check digits
        {QStringLiteral("DE89 3704 0044 0532 0130 00"), true},
        {len15, true},
        {len34, true},
        {len14, false},
        {len35, false},
        {QStringLiteral("12GB WEST 1234 5698 7654 32"), false},
        {QStringLiteral("GB82 WEST 1234 5698 7654 3É"), false},
        {QStringLiteral("GB82/WEST/1234/5698/7654/32"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IBANValidator::isValid(c.text), c.valid) << c.text.toStdString();
}

TEST(CardNumberRuns, JoinsAcrossSeparators)
{
    // The check digit comes out as 4, giving 5555555555554444.
    const QString second = withLuhnDigit(QStringLiteral("555555555555444"));
    const struct {
        QString line;
        std::vector<QString> cards;
    } cases[] = {
        {QStringLiteral("card 4111 1111 1111 1111 end"), {QStringLiteral("4111 1111 1111 1111")}},
        {QStringLiteral("4111-1111-1111-1111"), {QStringLiteral("4111-1111-1111-1111")}},
        {QStringLiteral("4111\t1111\t1111\t1111"), {QStringLiteral("4111\t1111\t1111\t1111")}},
        {QStringLiteral("4111 - 1111 - 1111 - 1111"), {QStringLiteral("4111 - 1111 - 1111 - 1111")}},
        {QStringLiteral("4111/1111/1111/1111"), {}},
        {QStringLiteral("4111.1111.1111.1111"), {}},
        {visa + QStringLiteral(" ") + second, {visa, second}},
        {visa + QStringLiteral("0"), {}},                    // 17 digits, Luhn-invalid
        {QStringLiteral("41111111111111110000"), {}},        // 20 unbroken digits: no part tried
        {QStringLiteral("411111111111"), {}},                // 12 digits
        {QStringLiteral("0000 0000 0000 0000"), {}},
        {QStringLiteral("卡号：4111 1111 1111 1111。"), {QStringLiteral("4111 1111 1111 1111")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cardsIn(c.line), c.cards) << c.line.toStdString();
}

TEST(CardNumberRuns, ExcludedRangesAndTies)
{
    // A 13-digit card that a 3-digit run extends into a longer valid card.
    const QString v13 = withLuhnDigit(QStringLiteral("400000000000"));
    QString suffix;
    // With the first digits fixed, one last digit in ten satisfies Luhn, so a suffix is found
    // within ten tries. Here it is 009, for the card 4000000000006.
    for (int d = 0; d < 1000 && suffix.isEmpty(); ++d)
        if (LuhnValidator::isValid(v13 + QStringLiteral("%1").arg(d, 3, 10, QLatin1Char('0'))))
            suffix = QStringLiteral("%1").arg(d, 3, 10, QLatin1Char('0'));
    // The card takes positions 0 to 12, the space 13 and the suffix 14 to 16, which is what the
    // excluded ranges below refer to.
    const QString line = v13 + QStringLiteral(" ") + suffix;
    EXPECT_EQ(cardsIn(line), std::vector<QString>{line});
    // Excluding the suffix blocks only the longer join; the shorter card stays.
    EXPECT_EQ(cardsIn(line, {{14, 15}}), std::vector<QString>{v13});
    // Excluding a piece of the shorter card blocks every candidate from that start.
    EXPECT_TRUE(cardsIn(line, {{3, 4}}).empty());

    // Runs 1+2 and 2+3 each form one valid card of 16 digits: the later one wins.
    QString r1, r2 = QStringLiteral("12345678"), r3;
    // Padding to eight digits makes each pair of runs 16 digits long. Both searches end at
    // 00000006.
    for (int d = 0; d < 1000 && (r1.isEmpty() || r3.isEmpty()); ++d) {
        const QString n = QStringLiteral("%1").arg(d, 8, 10, QLatin1Char('0'));
        if (r1.isEmpty() && LuhnValidator::isValid(n + r2))
            r1 = n;
        if (r3.isEmpty() && LuhnValidator::isValid(r2 + n))
            r3 = n;
    }
    // The two candidates share the middle run, so only one can be returned, and all three runs
    // together have 24 digits, too many for a card.
    const QString three = r1 + QStringLiteral(" ") + r2 + QStringLiteral(" ") + r3;
    EXPECT_EQ(cardsIn(three), std::vector<QString>{r2 + QStringLiteral(" ") + r3});
}

TEST(CardNumberRuns, ManyRunsDoNotExhaustTheStack)
{
    // A search that recursed once per run would go 200,000 calls deep here. The short runs add no
    // card of their own: seven, eight or nine of them have the Luhn sums 28, 32 and 36, and one of
    // them before the visa number gives 34.
    QString line;
    for (int i = 0; i < 200000; ++i)
        line += QStringLiteral("12 ");
    line += visa;
    const auto cards = cardsIn(line);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0], visa);
}
