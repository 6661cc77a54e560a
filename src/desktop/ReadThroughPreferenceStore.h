// A preference store that reads the user's values and keeps every change in memory, for
// models that must never write the user's preferences (the render mode's snapshots): a
// kill at any moment leaves the stored preferences as they were.
#pragma once

#include "model/Services.h"

#include <QHash>

#include <memory>
#include <variant>

namespace pardella {

class ReadThroughPreferenceStore final : public PreferenceStore {
public:
    // `underlying` is only ever read.
    explicit ReadThroughPreferenceStore(std::shared_ptr<PreferenceStore> underlying);

    std::optional<QByteArray> readBytes(const QString& key) override;
    std::optional<QStringList> readStringList(const QString& key) override;
    bool writeBytes(const QString& key, const QByteArray& value) override;
    bool writeStringList(const QString& key, const QStringList& value) override;
    bool remove(const QString& key) override;

private:
    // A key written or removed here: its value, or monostate once removed.
    using Change = std::variant<std::monostate, QByteArray, QStringList>;

    std::shared_ptr<PreferenceStore> underlying_;
    QHash<QString, Change> changes_;
};

} // namespace pardella
