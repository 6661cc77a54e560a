/*
 * Pairs labels with values by the geometry of their rectangles. Label tests run on the output of
 * normalizedLabelText, so the tables hold their entries in that form. spatialLabelMatches visits
 * lines from top to bottom: an exact label looks for a value on its own row, while an address
 * label with text behind it asks the pattern matcher where the value starts. Both paths share one
 * Walk, whose used set keeps a line index from being reported twice.
 */
#include "SpatialLabelMatcher.h"

#include "TextOffsets.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <QHash>

#include <algorithm>
#include <cmath>
#include <set>

namespace pardella {

namespace {

// Looked up by exact match, so a new key must be lower case, without spaces if it holds non-ASCII
// text and with single spaces otherwise. A key written "Order No" would never be found.
const QHash<QString, SensitiveCategory>& labelCategoryTable()
{
    using C = SensitiveCategory;
    static const QHash<QString, SensitiveCategory> table = {
        {QStringLiteral("姓名"), C::contactAndOrder},        {QStringLiteral("真实姓名"), C::contactAndOrder},
        {QStringLiteral("收件人"), C::contactAndOrder},      {QStringLiteral("联系人"), C::contactAndOrder},
        {QStringLiteral("住址"), C::contactAndOrder},        {QStringLiteral("地址"), C::contactAndOrder},
        {QStringLiteral("收货地址"), C::contactAndOrder},    {QStringLiteral("家庭住址"), C::contactAndOrder},
        {QStringLiteral("联系地址"), C::contactAndOrder},    {QStringLiteral("出生"), C::contactAndOrder},
        {QStringLiteral("签发机关"), C::contactAndOrder},    {QStringLiteral("有效期限"), C::contactAndOrder},
        {QStringLiteral("微信号"), C::socialAccount},        {QStringLiteral("订单号"), C::contactAndOrder},
        {QStringLiteral("公民身份号码"), C::idCard},         {QStringLiteral("name"), C::contactAndOrder},
        {QStringLiteral("full name"), C::contactAndOrder},   {QStringLiteral("address"), C::contactAndOrder},
        {QStringLiteral("billing address"), C::contactAndOrder},
        {QStringLiteral("shipping address"), C::contactAndOrder},
        {QStringLiteral("recipient"), C::contactAndOrder},   {QStringLiteral("customer"), C::contactAndOrder},
        {QStringLiteral("cardholder"), C::contactAndOrder},  {QStringLiteral("dob"), C::contactAndOrder},
        {QStringLiteral("date of birth"), C::contactAndOrder}, {QStringLiteral("order no"), C::contactAndOrder},
        {QStringLiteral("order id"), C::contactAndOrder},    {QStringLiteral("invoice no"), C::contactAndOrder},
        {QStringLiteral("tracking no"), C::contactAndOrder}, {QStringLiteral("member id"), C::contactAndOrder},
        {QStringLiteral("account no"), C::contactAndOrder},  {QStringLiteral("account number"), C::contactAndOrder},
        {QStringLiteral("routing no"), C::contactAndOrder},  {QStringLiteral("routing"), C::contactAndOrder},
        {QStringLiteral("passport no"), C::idCard},          {QStringLiteral("passport number"), C::idCard},
        {QStringLiteral("license no"), C::idCard},           {QStringLiteral("dl"), C::idCard},
        {QStringLiteral("ssn"), C::idCard},                  {QStringLiteral("whatsapp"), C::socialAccount},
        {QStringLiteral("telegram"), C::socialAccount},      {QStringLiteral("discord"), C::socialAccount},
        {QStringLiteral("instagram"), C::socialAccount},     {QStringLiteral("twitter"), C::socialAccount},
        {QStringLiteral("username"), C::socialAccount},      {QStringLiteral("handle"), C::socialAccount},
    };
    return table;
}

// Labels whose value may run on over several lines. Each is also a key of the label table, because
// after an exact label the walk is reached only through a table entry.
const QStringList& multiLineLabels()
{
    static const QStringList labels = {
        QStringLiteral("住址"),     QStringLiteral("地址"),     QStringLiteral("收货地址"),
        QStringLiteral("家庭住址"), QStringLiteral("联系地址"), QStringLiteral("address"),
        QStringLiteral("billing address"), QStringLiteral("shipping address"),
    };
    return labels;
}

// The address labels by decreasing length in characters (stable).
const QStringList& multiLineLabelsLongestFirst()
{
    static const QStringList labels = [] {
        QStringList l = multiLineLabels();
        std::stable_sort(l.begin(), l.end(),
                         [](const QString& a, const QString& b) { return characterCount(a) > characterCount(b); });
        return l;
    }();
    return labels;
}

// Compared as prefixes, so a field printed together with its value also ends an address. 性别 and 民族
// stand only here, not in the label table.
const QStringList& stopLabels()
{
    static const QStringList labels = {
        QStringLiteral("公民身份号码"), QStringLiteral("性别"),     QStringLiteral("民族"),
        QStringLiteral("出生"),         QStringLiteral("签发机关"), QStringLiteral("有效期限"),
        QStringLiteral("姓名"),         QStringLiteral("住址"),     QStringLiteral("地址"),
        QStringLiteral("收货地址"),     QStringLiteral("家庭住址"), QStringLiteral("name"),
        QStringLiteral("address"),      QStringLiteral("dob"),      QStringLiteral("date of birth"),
    };
    return labels;
}

// `text` starts with `prefix` and the prefix ends on a character boundary.
bool startsWithCharacters(const GraphemeText& text, const QString& prefix)
{
    return text.text().startsWith(prefix) && text.characterAt(int(prefix.size())).has_value();
}

// A line that starts with a label ending a value. 民族 followed by a street word names a
// street (民族路, 民族大道), not the field, as in the label value expression.
bool startsWithStopLabel(const QString& text)
{
    const GraphemeText norm(normalizedLabelText(text));
    const QString& t = norm.text();
    static const QString streetWords = QStringLiteral("路街道巷弄村大");
    const QStringList& labels = stopLabels();
    return std::any_of(labels.begin(), labels.end(), [&](const QString& label) {
        if (!startsWithCharacters(norm, label))
            return false;
        // The size test guards t.at() when the line is the bare label. 民族路12号 has 路 at position 2
        // and is no stop; 民族汉 is one.
        return !(label == QStringLiteral("民族") && t.size() > label.size() && streetWords.contains(t.at(label.size())));
    });
}

bool isTrimmedScalar(char32_t c)
{
    return c == U':' || c == U'：' || u_hasBinaryProperty(UChar32(c), UCHAR_WHITE_SPACE);
}

// Shared by all labels of one call. An index enters used together with its entry in results, so a
// line claimed by an earlier label is not added again. observations is a reference and must
// outlive the walk.
struct Walk {
    const std::vector<SpatialTextObservation>& observations;
    std::set<int> used;
    std::vector<SpatialTextMatch> results;

    // Follows aligned lines below a value that starts at `startIndex` / `startRect`.
    void appendContinuationLines(int startIndex, const QRectF& startRect)
    {
        // Moves down with each accepted line, while left edges are compared with startRect
        // throughout, so small shifts cannot add up to a drift sideways.
        QRectF current = startRect;
        for (;;) {
            const SpatialTextObservation* next = nullptr;
            for (const SpatialTextObservation& c : observations) {
                // A line with an inline address is not in used, so the index test keeps it from
                // following itself.
                if (used.count(c.index) || c.index == startIndex)
                    continue;
                const double d = c.rect.top() - current.bottom();
                // The gap runs from the bottom of the previous line. With a bottom of 0.40 and a
                // height of 0.04, tops from 0.392 to 0.474 qualify; the negative limit admits
                // slightly overlapping boxes.
                if (d < -0.008 || d > 1.85 * current.height())
                    continue;
                if (std::abs(c.rect.left() - startRect.left()) > 0.12)
                    continue;
                if (!next || c.rect.top() < next->rect.top())
                    next = &c;
            }
            // Only the topmost candidate is judged: a new field or an ID number there ends the
            // address, and lines further down are not tried.
            if (!next || startsWithStopLabel(next->text) || looksLikeResidentIDNumber(next->text))
                return;
            used.insert(next->index);
            results.push_back({next->index, next->text, next->rect, SensitiveCategory::contactAndOrder});
            current = next->rect;
        }
    }
};

} // namespace

QString normalizedLabelText(const QString& text)
{
    // Trim whitespace and colons (scalar by scalar) off both ends.
    const QList<uint> scalars = text.toUcs4();
    qsizetype from = 0, to = scalars.size();
    while (from < to && isTrimmedScalar(scalars[from]))
        ++from;
    while (to > from && isTrimmedScalar(scalars[to - 1]))
        --to;
    const QString core = QString::fromUcs4(reinterpret_cast<const char32_t*>(scalars.constData()) + from, to - from);
    icu::UnicodeString lower(reinterpret_cast<const UChar*>(core.utf16()), int32_t(core.size()));
    lower.toLower(icu::Locale::getRoot());
    const QString lowered(reinterpret_cast<const QChar*>(lower.getBuffer()), lower.length());

    // Judged after trimming, so the full-width colon in "Name：" does not make the text non-ASCII
    // and the result is "name".
    const bool nonAscii = std::any_of(lowered.begin(), lowered.end(), [](QChar c) { return c.unicode() >= 0x80; });
    const GraphemeText chars(lowered);
    QString out;
    out.reserve(lowered.size());
    if (nonAscii) {
        for (int i = 0; i < chars.count(); ++i)
            if (!chars.isWhitespace(i))
                out += chars.character(i);
        return out;
    }
    bool pendingSpace = false;
    for (int i = 0; i < chars.count(); ++i) {
        if (chars.isWhitespace(i)) {
            // The space is written only once another character follows, so a run of several
            // between "Order" and "No" gives "order no".
            pendingSpace = !out.isEmpty();
            continue;
        }
        if (pendingSpace)
            out += QLatin1Char(' ');
        pendingSpace = false;
        out += chars.character(i);
    }
    return out;
}

// Only the text is normalized here; the labels must already be in normalized form.
bool hasLabelPrefix(const QString& text, const QStringList& labels)
{
    const GraphemeText norm(normalizedLabelText(text));
    return std::any_of(labels.begin(), labels.end(),
                       [&](const QString& label) { return startsWithCharacters(norm, label); });
}

bool looksLikeResidentIDNumber(const QString& text)
{
    QString compact = normalizedLabelText(text);
    const GraphemeText norm(compact);
    // ASCII text keeps single spaces after normalization, so a number printed in groups has to be
    // joined before its characters are counted.
    QString withoutSpaces;
    for (int i = 0; i < norm.count(); ++i)
        if (norm.character(i) != QLatin1String(" "))
            withoutSpaces += norm.character(i);
    const GraphemeText chars(withoutSpaces);
    if (chars.count() != 18)
        return false;
    for (int i = 0; i < 17; ++i)
        if (!chars.isNumeric(i))
            return false;
    return chars.isNumeric(17) || chars.character(17) == QLatin1String("x");
}

std::vector<SpatialTextMatch> spatialLabelMatches(const std::vector<SpatialTextObservation>& observations,
                                                  const CategorySet& enabled, const SensitivePatternMatcher& matcher)
{
    Walk walk{observations, {}, {}};
    if (observations.empty())
        return walk.results;
    const bool contactOn = enabled.count(SensitiveCategory::contactAndOrder) > 0;
    const auto& table = labelCategoryTable();

    std::vector<const SpatialTextObservation*> order;
    order.reserve(observations.size());
    for (const SpatialTextObservation& o : observations)
        order.push_back(&o);
    // Upper labels claim their values first; lines with equal tops keep their given order.
    std::stable_sort(order.begin(), order.end(), [](const SpatialTextObservation* a, const SpatialTextObservation* b) {
        return a->rect.top() < b->rect.top();
    });

    for (const SpatialTextObservation* label : order) {
        const QString norm = normalizedLabelText(label->text);
        const auto entry = table.constFind(norm);
        if (entry != table.constEnd() && enabled.count(entry.value())) {
            const SensitiveCategory category = entry.value();
            const QRectF& L = label->rect;
            const SpatialTextObservation* value = nullptr;
            for (const SpatialTextObservation& v : observations) {
                if (&v == label)
                    continue;
                const QRectF& V = v.rect;
                // Either test is enough: centres no further apart than 0.72 of the taller line's
                // height, or vertical extents that overlap, which pairs a small label with a tall
                // value.
                const bool sameRow = std::abs(V.center().y() - L.center().y()) <= 0.72 * std::max(V.height(), L.height()) ||
                                     (V.top() < L.bottom() && L.top() < V.bottom());
                const double gap = V.left() - L.right();
                // With a label ending at x = 0.20, a value may start from 0.175 to 0.55.
                if (!sameRow || gap < -0.025 || gap > 0.35)
                    continue;
                if (!value || V.left() < value->rect.left())
                    value = &v;
            }
            if (!value)
                continue;
            // The nearest line decides. If it is itself a label, this one gets no value, rather
            // than one from further along the row.
            if (table.contains(normalizedLabelText(value->text)) || startsWithStopLabel(value->text))
                continue;
            // A value already claimed keeps its first category, yet the lines below it are still
            // followed for an address label.
            if (!walk.used.count(value->index)) {
                walk.used.insert(value->index);
                walk.results.push_back({value->index, value->text, value->rect, category});
            }
            if (multiLineLabels().contains(norm))
                walk.appendContinuationLines(value->index, value->rect);
            continue;
        }
        if (!contactOn)
            continue;
        // A line that starts with an address label followed by more text.
        const GraphemeText normChars(norm);
        const auto& labels = multiLineLabelsLongestFirst();
        const bool inline_ = std::any_of(labels.begin(), labels.end(), [&](const QString& l) {
            return characterCount(l) < normChars.count() && startsWithCharacters(normChars, l);
        });
        if (!inline_)
            continue;
        const auto found = matcher.findMatches(label->text, {SensitiveCategory::contactAndOrder}, {});
        if (found.empty())
            continue;
        const SensitiveTextMatch& m = found.front();
        const QRectF& L = label->rect;
        // Counts the original text, since the match range refers to it and not to norm. The floor
        // of 1 avoids dividing by zero.
        const double n = std::max(1, characterCount(label->text));
        // Estimates where the value sits by treating all characters as equally wide. A line at
        // left 0.1 and width 0.5 with 20 characters and the range 4 to 20 gives left 0.2 and width
        // 0.4; continuation lines must align with that left edge.
        const QRectF start(L.left() + m.range.start * L.width() / n, L.top(), m.range.length() * L.width() / n,
                           L.height());
        walk.appendContinuationLines(label->index, start);
    }
    return walk.results;
}

} // namespace pardella
