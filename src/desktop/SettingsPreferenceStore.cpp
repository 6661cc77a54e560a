/*
 * Stores preferences through a QSettings object that open_ can create again at will. Each change
 * follows the same path: reopenAfterFailure, the change itself, then store, which syncs and
 * records in failed_ whether the next change needs a fresh object.
 */
#include "SettingsPreferenceStore.h"

#include <utility>

namespace pardella {

SettingsPreferenceStore::SettingsPreferenceStore()
    : open_([] { return std::make_unique<QSettings>(QStringLiteral("Pardella"), QStringLiteral("Pardella")); }),
      settings_(open_())
{
}

SettingsPreferenceStore::SettingsPreferenceStore(const QString& iniPath)
    : open_([iniPath] { return std::make_unique<QSettings>(iniPath, QSettings::IniFormat); }), settings_(open_())
{
}

std::optional<QByteArray> SettingsPreferenceStore::readBytes(const QString& key)
{
    const QVariant value = settings_->value(key);
    // A missing key gives an invalid QVariant, so it ends here too, as does a value of another
    // type.
    if (value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return value.toByteArray();
}

std::optional<QStringList> SettingsPreferenceStore::readStringList(const QString& key)
{
    const QVariant value = settings_->value(key);
    switch (value.typeId()) {
    case QMetaType::QStringList:
        return value.toStringList();
    case QMetaType::QString:
        // An INI file keeps a list of one string as that plain string.
        return QStringList{value.toString()};
    case QMetaType::QVariantList: {
        QStringList out;
        for (const QVariant& item : value.toList()) {
            // One item that is not a string rejects the whole list, so no shortened list is
            // returned.
            if (item.typeId() != QMetaType::QString)
                return std::nullopt;
            out << item.toString();
        }
        return out;
    }
    default:
        return std::nullopt;
    }
}

void SettingsPreferenceStore::reopenAfterFailure()
{
    if (!failed_)
        return;
    // The old object lives until the end of this function, after open_() has made its replacement.
    const std::unique_ptr<QSettings> failed = std::exchange(settings_, open_());
    failed_ = false;
}

bool SettingsPreferenceStore::store()
{
    // Without the sync the write would happen later and status() could not tell whether this
    // change reached the file.
    settings_->sync();
    failed_ = settings_->status() != QSettings::NoError;
    return !failed_;
}

bool SettingsPreferenceStore::writeBytes(const QString& key, const QByteArray& value)
{
    reopenAfterFailure();
    settings_->setValue(key, value);
    return store();
}

bool SettingsPreferenceStore::writeStringList(const QString& key, const QStringList& value)
{
    reopenAfterFailure();
    settings_->setValue(key, value);
    return store();
}

bool SettingsPreferenceStore::remove(const QString& key)
{
    reopenAfterFailure();
    settings_->remove(key);
    return store();
}

} // namespace pardella
