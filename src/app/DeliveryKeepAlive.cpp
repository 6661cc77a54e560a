#include "DeliveryKeepAlive.h"

#include "model/PardellaViewModel.h"

namespace pardella {

DeliveryKeepAlive::DeliveryKeepAlive(PardellaViewModel* model, QObject* parent) : QObject(parent), model_(model)
{
    connect(model_, &PardellaViewModel::isWorkingOnExportChanged, this, &DeliveryKeepAlive::follow);
    follow();
}

// The model's busy flag stays up until the last copy or export in flight has finished.
void DeliveryKeepAlive::follow()
{
    if (model_->isWorkingOnExport()) {
        if (!lock_)
            lock_ = std::make_unique<QEventLoopLocker>();
    } else {
        lock_.reset();
    }
}

} // namespace pardella
