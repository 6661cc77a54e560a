/*
 * Overlays in-memory changes on another store: a read looks in changes_ first and asks the
 * underlying store only for keys without an entry. Writes and removals touch changes_ alone, so
 * they report success.
 */
#include "ReadThroughPreferenceStore.h"

#include <stdexcept>

namespace pardella {

ReadThroughPreferenceStore::ReadThroughPreferenceStore(std::shared_ptr<PreferenceStore> underlying)
    : underlying_(std::move(underlying))
{
    if (!underlying_)
        throw std::invalid_argument("ReadThroughPreferenceStore needs a store to read");
}

std::optional<QByteArray> ReadThroughPreferenceStore::readBytes(const QString& key)
{
    const auto change = changes_.constFind(key);
    if (change == changes_.constEnd())
        return underlying_->readBytes(key);
    // An entry of the other type yields nothing rather than falling back to the underlying value.
    if (const auto* bytes = std::get_if<QByteArray>(&*change))
        return *bytes;
    return std::nullopt;
}

std::optional<QStringList> ReadThroughPreferenceStore::readStringList(const QString& key)
{
    const auto change = changes_.constFind(key);
    if (change == changes_.constEnd())
        return underlying_->readStringList(key);
    if (const auto* list = std::get_if<QStringList>(&*change))
        return *list;
    return std::nullopt;
}

bool ReadThroughPreferenceStore::writeBytes(const QString& key, const QByteArray& value)
{
    changes_[key] = value;
    return true;
}

bool ReadThroughPreferenceStore::writeStringList(const QString& key, const QStringList& value)
{
    changes_[key] = value;
    return true;
}

bool ReadThroughPreferenceStore::remove(const QString& key)
{
    // The marker must stay in the hash: erasing the entry would let the underlying value show
    // through again.
    changes_[key] = std::monostate{};
    return true;
}

} // namespace pardella
