#include "AddressDetector.h"

namespace pardella {

std::shared_ptr<const AddressDetector> defaultAddressDetector()
{
    static const std::shared_ptr<const AddressDetector> detector = std::make_shared<NoAddressDetector>();
    return detector;
}

} // namespace pardella
