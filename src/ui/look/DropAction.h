// Every drop on the window is taken as a copy. A source that proposes a move (a file
// manager on Shift-drag) deletes its original once the move is accepted, and the dropped
// file is read only after the drop has finished; a source that offers no copy at all is
// refused, so the user's file is never lost.
#pragma once

class QDropEvent;

namespace pardella {

// Whether the source lets the drop be a copy.
bool offersCopy(const QDropEvent* event);

// Accepts a drag entering or moving, or a drop, as a copy; refuses it and returns false
// when the source offers no copy.
bool acceptAsCopy(QDropEvent* event);

} // namespace pardella
