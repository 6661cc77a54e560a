#include "PhoneNumberDetector.h"

#include <QLocale>

#include <phonenumbers/phonenumbermatch.h>
#include <phonenumbers/phonenumbermatcher.h>
#include <phonenumbers/phonenumberutil.h>

#include <limits>
#include <set>
#include <string>

namespace pardella {

namespace pn = i18n::phonenumbers;

LibPhoneNumberDetector::LibPhoneNumberDetector(QString regionCode) : region_(std::move(regionCode)) {}

std::vector<TextRange> LibPhoneNumberDetector::find(const QString& line) const
{
    std::vector<TextRange> out;
    if (line.isEmpty())
        return out;
    const QByteArray utf8 = line.toUtf8();
    // The matcher reports UTF-8 byte offsets: map every byte offset that starts a code
    // point (or is the end) to its UTF-16 offset; others stay -1 and are skipped.
    std::vector<int> unitOfByte(size_t(utf8.size()) + 1, -1);
    int unit = 0;
    for (int b = 0; b < utf8.size();) {
        unitOfByte[size_t(b)] = unit;
        const unsigned char c = static_cast<unsigned char>(utf8[b]);
        const int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
        unit += len == 4 ? 2 : 1;
        b += len;
    }
    unitOfByte[size_t(utf8.size())] = unit;

    const std::string text(utf8.constData(), size_t(utf8.size()));
    pn::PhoneNumberMatcher matcher(*pn::PhoneNumberUtil::GetInstance(), text, region_.toStdString(),
                                   pn::PhoneNumberMatcher::VALID, std::numeric_limits<int>::max());
    pn::PhoneNumberMatch match;
    while (matcher.HasNext()) {
        if (!matcher.Next(&match))
            break;
        const long start = match.start();
        const long end = start + long(match.raw_string().size());
        if (start < 0 || end > long(utf8.size()) || start > end)
            continue;
        const int s = unitOfByte[size_t(start)];
        const int e = unitOfByte[size_t(end)];
        if (s < 0 || e < 0)
            continue;
        out.push_back({s, e});
    }
    return out;
}

QString defaultPhoneRegion()
{
    const QLocale::Territory territory = QLocale::system().territory();
    if (territory != QLocale::AnyTerritory) {
        const QString code = QLocale::territoryToCode(territory);
        std::set<std::string> supported;
        pn::PhoneNumberUtil::GetInstance()->GetSupportedRegions(&supported);
        if (supported.count(code.toStdString()))
            return code;
    }
    return QStringLiteral("CN");
}

std::shared_ptr<const PhoneNumberDetector> defaultPhoneNumberDetector()
{
    static const std::shared_ptr<const PhoneNumberDetector> detector =
        std::make_shared<LibPhoneNumberDetector>(defaultPhoneRegion());
    return detector;
}

} // namespace pardella
