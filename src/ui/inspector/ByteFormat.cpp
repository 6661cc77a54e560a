/*
 * Turns a byte count into a short localized text: plain bytes below 1000, otherwise the first
 * decimal unit whose rounded value stays below 1000. The sign is taken off first and put back at
 * the end.
 */
#include "ByteFormat.h"

#include <array>
#include <cmath>

namespace pardella {

namespace {

struct Unit {
    const char* name;
    int decimals;
};

constexpr std::array<Unit, 6> units = {{{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}}};

QString trimmedNumber(double value, int decimals, const QLocale& locale)
{
    QString text = locale.toString(value, 'f', decimals);
    if (decimals > 0) {
        const QString point = locale.decimalPoint();
        const QString zero = locale.zeroDigit();
        // Zeros are cut only behind a decimal point: "1.20" becomes "1.2" and "2.00" becomes "2",
        // while the zeros of a whole number stay.
        if (text.contains(point)) {
            while (text.endsWith(zero))
                text.chop(zero.size());
            if (text.endsWith(point))
                text.chop(point.size());
        }
    }
    return text;
}

} // namespace

QString formatFileByteCount(qint64 bytes, const QLocale& locale)
{
    const bool negative = bytes < 0;
    // Magnitude as a double: exact below 2^53, close enough for a display beyond.
    const double magnitude = negative ? -double(bytes) : double(bytes);
    QString text;
    if (magnitude < 1000) {
        // The magnitude is below 1000 here, so the negation cannot overflow.
        const qint64 whole = negative ? -bytes : bytes;
        text = locale.toString(whole) + (whole == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    } else {
        double value = magnitude / 1000;
        size_t unit = 0;
        for (;;) {
            const double factor = std::pow(10.0, units[unit].decimals);
            const double rounded = std::round(value * factor) / factor;
            // The rounded value decides: 999,600 bytes round to 1000 KB, so the loop moves on and
            // gives "1 MB". The unrounded value is what gets divided, so rounding errors do not
            // add up. The last unit is accepted whatever its value, which keeps the index in
            // range.
            if (rounded < 1000 || unit + 1 == units.size()) {
                text = trimmedNumber(rounded, units[unit].decimals, locale) + QLatin1Char(' ') +
                       QLatin1String(units[unit].name);
                break;
            }
            value /= 1000;
            ++unit;
        }
    }
    return negative ? locale.negativeSign() + text : text;
}

} // namespace pardella
