// Background jobs of the editor model that work on a very large image at full size (the
// detection pass, the size estimate's render and encode, copy and export) take turns: each
// holds several copies of the image at its peak, and two of them side by side would double
// that. Below `fullSizeWorkPixels` they run side by side as before.
#pragma once

#include <QImage>

#include <stop_token>

namespace pardella {

inline constexpr qint64 fullSizeWorkPixels = qint64(48) * 1000 * 1000;

class FullSizeWorkTurn {
public:
    // Waits until no other job on a large image holds its turn. A job whose stop is requested
    // while it waits gives up with CancellationError. Images up to `fullSizeWorkPixels` never
    // wait.
    explicit FullSizeWorkTurn(const QImage& image, std::stop_token stop = {});
    ~FullSizeWorkTurn();

    FullSizeWorkTurn(const FullSizeWorkTurn&) = delete;
    FullSizeWorkTurn& operator=(const FullSizeWorkTurn&) = delete;

    // True when this job took the shared turn (the image is large).
    bool holdsTurn() const { return held_; }

private:
    bool held_ = false;
};

} // namespace pardella
