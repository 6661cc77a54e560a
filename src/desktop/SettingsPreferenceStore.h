// Preferences in QSettings.
#pragma once

#include "model/Services.h"

#include <QSettings>

#include <memory>

namespace pardella {

class SettingsPreferenceStore final : public PreferenceStore {
public:
    // The user's settings of this application.
    SettingsPreferenceStore();
    // An INI file, for tools and tests.
    explicit SettingsPreferenceStore(const QString& iniPath);

    std::optional<QByteArray> readBytes(const QString& key) override;
    std::optional<QStringList> readStringList(const QString& key) override;
    void writeBytes(const QString& key, const QByteArray& value) override;
    void writeStringList(const QString& key, const QStringList& value) override;
    void remove(const QString& key) override;

private:
    std::unique_ptr<QSettings> settings_;
};

} // namespace pardella
