// Preferences in QSettings.
#pragma once

#include "model/Services.h"

#include <QSettings>

#include <functional>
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
    bool writeBytes(const QString& key, const QByteArray& value) override;
    bool writeStringList(const QString& key, const QStringList& value) override;
    bool remove(const QString& key) override;

private:
    // QSettings keeps its first error for good: after a failed write the next change goes
    // through a fresh one, opened before the old one goes so that the change that failed
    // stays pending and is written with the next one that succeeds.
    void reopenAfterFailure();
    // Writes the pending change to the file; false when it could not be written.
    bool store();

    std::function<std::unique_ptr<QSettings>()> open_;
    std::unique_ptr<QSettings> settings_;
    bool failed_ = false;
};

} // namespace pardella
