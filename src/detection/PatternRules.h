// The built-in expressions of the pattern rules (ICU syntax), compiled once and shared
// read-only, and the direct scan that stands in for the two Chinese address expressions.
#pragma once

#include "TextOffsets.h"
#include "imaging/ValueTypes.h"

#include <QString>

#include <array>
#include <vector>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace pardella::rules {

// A character a rule cannot match without; a line lacking it skips the rule.
enum class RuleNeeds { nothing, decimalDigit, lessThan, at, digitAndFullStop };

struct PatternRule {
    SensitiveCategory category;
    const char* expression; // UTF-8, case-sensitive
    RuleNeeds needs;
};

extern const std::array<PatternRule, 18> patternRules;
extern const char* const socialAccountLabelPattern;
extern const char* const contactLabelPattern;
extern const char* const labelValueSuffix;
extern const std::array<const char*, 3> addressPatterns; // the third is case-insensitive
extern const char* const ibanPattern;
extern const char* const datePattern;
extern const char* const digitRunPattern;

// Every expression above compiled once (labels joined with the value suffix,
// case-insensitive). The objects are immutable; give each search its own matcher.
struct CompiledRules {
    std::array<const icu::RegexPattern*, 18> rules{};
    const icu::RegexPattern* socialAccountLabel = nullptr; // null when it failed to compile
    const icu::RegexPattern* contactLabel = nullptr;
    const icu::RegexPattern* westernAddress = nullptr;
    const icu::RegexPattern* iban = nullptr;
    const icu::RegexPattern* date = nullptr;
    const icu::RegexPattern* digitRun = nullptr;
};
const CompiledRules& compiledRules();

// The matches of addressPatterns[which] (which = 0 or 1) over `line`, as UTF-16 ranges,
// exactly as the expression finds them, in time linear in the line's length.
std::vector<TextRange> chineseAddressRanges(int which, QStringView line);

// UTF-16 ranges of all matches of `pattern` over `line`, left to right.
std::vector<TextRange> regexUtf16Ranges(const icu::RegexPattern& pattern, QStringView line, int group = 0);

} // namespace pardella::rules
