// Finding phone numbers in free text, behind an interface so tests can inject results.
#pragma once

#include "TextOffsets.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace pardella {

class PhoneNumberDetector {
public:
    virtual ~PhoneNumberDetector() = default;
    // Ranges in UTF-16 code units of `line`, in order of position. Must be safe to call
    // from several threads at once.
    virtual std::vector<TextRange> find(const QString& line) const = 0;
};

// Numbers as people write them: in the national formats of the user's region and of
// mainland China, Hong Kong and Taiwan, and any number in international form ("+44 20 7946
// 0958", "0086 10 6234 5678"), each checked against libphonenumber's numbering plans.
// Runs of digits are read with their separators (spaces, hyphens, dots, brackets); amounts
// ("250.00", "1 250,00", "$1,248"), dates, times, IP addresses and numbers glued to words
// or codes ("INV-2023-0517", "SF1234567890") are never numbers. Results of the regions
// that overlap are merged. Holds no mutable state; safe on several threads.
class RegionalPhoneNumberDetector final : public PhoneNumberDetector {
public:
    explicit RegionalPhoneNumberDetector(QString userRegion);
    std::vector<TextRange> find(const QString& line) const override;

    // The regions whose national formats are read: the user's first, then CN, HK, TW.
    const QStringList& regions() const { return regions_; }

private:
    QStringList regions_;
    // The user's region when it is none of CN, HK, TW and libphonenumber knows it.
    std::string otherRegion_;
    int otherCountryCode_ = 0;
    std::string otherTrunk_;
};

// The two-letter territory of the system locale when libphonenumber knows it, else "CN".
QString defaultPhoneRegion();

// The detector used by default: the regional detector for defaultPhoneRegion(), made once.
std::shared_ptr<const PhoneNumberDetector> defaultPhoneNumberDetector();

} // namespace pardella
