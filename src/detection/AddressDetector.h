// Finding postal addresses in free text. No address library is available on this
// platform, so the default detector finds nothing; the built-in address rules and the
// label rules still apply.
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

std::shared_ptr<const AddressDetector> defaultAddressDetector();

} // namespace pardella
