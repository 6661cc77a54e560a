/*
 * Checks whether the source allows copying, then either forces the drop to a copy and accepts it
 * or ignores the event.
 */
#include "DropAction.h"

#include <QDropEvent>

namespace pardella {

bool offersCopy(const QDropEvent* event) { return event && event->possibleActions().testFlag(Qt::CopyAction); }

bool acceptAsCopy(QDropEvent* event)
{
    if (!offersCopy(event)) {
        if (event)
            event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

} // namespace pardella
