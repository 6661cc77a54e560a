// Finding phone numbers in free text, behind an interface so tests can inject results.
#pragma once

#include "TextOffsets.h"

#include <QString>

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

// libphonenumber's matcher at leniency VALID for one default region.
class LibPhoneNumberDetector final : public PhoneNumberDetector {
public:
    explicit LibPhoneNumberDetector(QString regionCode);
    std::vector<TextRange> find(const QString& line) const override;
    const QString& regionCode() const { return region_; }

private:
    QString region_;
};

// The two-letter territory of the system locale when libphonenumber knows it, else "CN".
QString defaultPhoneRegion();

// The detector used by default: libphonenumber for defaultPhoneRegion(), made once.
std::shared_ptr<const PhoneNumberDetector> defaultPhoneNumberDetector();

} // namespace pardella
