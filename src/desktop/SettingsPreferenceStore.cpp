#include "SettingsPreferenceStore.h"

namespace pardella {

SettingsPreferenceStore::SettingsPreferenceStore()
    : settings_(std::make_unique<QSettings>(QStringLiteral("Pardella"), QStringLiteral("Pardella")))
{
}

SettingsPreferenceStore::SettingsPreferenceStore(const QString& iniPath)
    : settings_(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{
}

std::optional<QByteArray> SettingsPreferenceStore::readBytes(const QString& key)
{
    const QVariant value = settings_->value(key);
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

void SettingsPreferenceStore::writeBytes(const QString& key, const QByteArray& value)
{
    settings_->setValue(key, value);
    settings_->sync();
}

void SettingsPreferenceStore::writeStringList(const QString& key, const QStringList& value)
{
    settings_->setValue(key, value);
    settings_->sync();
}

void SettingsPreferenceStore::remove(const QString& key)
{
    settings_->remove(key);
    settings_->sync();
}

} // namespace pardella
