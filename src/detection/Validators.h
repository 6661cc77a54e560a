// Check-digit validation of payment-card numbers (Luhn) and IBANs (ISO 7064 MOD 97-10).
// Texts with characters outside ASCII are invalid for both.
#pragma once

#include <QStringView>

namespace pardella {

struct LuhnValidator {
    // 13 to 19 ASCII digits once spaces, tabs and hyphens are removed, not all zero, and
    // the Luhn sum divisible by 10.
    static bool isValid(QStringView text);
};

struct IBANValidator {
    // 15 to 34 characters once spaces, tabs and hyphens are removed, two letters and two
    // digits first (either letter case), and the MOD 97 remainder 1.
    static bool isValid(QStringView text);
};

} // namespace pardella
