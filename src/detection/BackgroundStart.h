// Engines and models are started on threads of their own so that the first pass does not
// wait for them. The process must not end while such a start is still running: the exit-time
// cleanup of the libraries it uses (the inference runtime, Tesseract) would run beside it and
// corrupt the heap. Every start therefore goes through here, and the process waits for the
// running ones when its application object is destroyed (or, without one, at exit).
#pragma once

#include <functional>

namespace pardella {

// Runs `work` on a new detached thread the process waits for at exit. False when no thread
// could be created (the caller then does the work itself when it needs it).
bool startInBackground(std::function<void()> work);

// Registers the wait at exit once more. Exit-time cleanup runs in the reverse order of
// registration, so a start that loads a library calls this after loading it, and the wait
// then comes before that library's cleanup too.
void waitForBackgroundStartsAtExit();

} // namespace pardella
