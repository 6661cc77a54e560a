// Finding postal addresses in free text, one recognised line at a time.
#pragma once

#include "TextOffsets.h"

#include <QString>

#include <memory>
#include <vector>

namespace pardella {

class AddressDetector {
public:
    virtual ~AddressDetector() = default;
    // Ranges in UTF-16 code units of `line`, in order of position. Must be safe to call
    // from several threads at once.
    virtual std::vector<TextRange> find(const QString& line) const = 0;
};

class NoAddressDetector final : public AddressDetector {
public:
    std::vector<TextRange> find(const QString&) const override { return {}; }
};

// The common written forms of a postal address on one line, and nothing that merely
// resembles one:
// - an English street address: house number, street name and street type ("742 Evergreen
//   Terrace", "221B Baker St."), with flat, suite, unit, room, building, floor or "#" parts
//   before or after it, then on the same line town, state or province, postcode and country;
// - a town with a postcode of a known form: US ZIP or ZIP+4 after a state, UK and Canadian
//   postcodes, a German or French five-digit code before the town (a line of its own or after
//   a comma), a Chinese six-digit code with a known city ("Beijing 100000, China",
//   "北京市 100000");
// - the building and unit part of a Chinese address: …栋…单元…室, …号楼…室, …座…室, …小区…栋.
// Dates, times, amounts, versions, order numbers, quantity columns and sentences that
// happen to hold a number are not addresses. Holds no state; safe on several threads.
class PostalAddressDetector final : public AddressDetector {
public:
    std::vector<TextRange> find(const QString& line) const override;
};

// The detector used by default, made once.
std::shared_ptr<const AddressDetector> defaultAddressDetector();

} // namespace pardella
