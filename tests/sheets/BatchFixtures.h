// Fixtures for the batch tests, all made at test time: a card with a planted phone number,
// camera metadata written by Exiv2, and walkers that list what an output file carries.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace pardella::testing {

// A white card with a title line (top half) and a labelled mobile number (bottom half);
// `phoneRect` is where the digits are, in pixels.
struct PhoneCard {
    QImage image;
    QRect phoneRect;
};
PhoneCard phoneCard();

// Every pixel random (fixed seed): an image that compresses badly.
QImage noiseImage(int width, int height);

QByteArray encodeWithQt(const QImage& image, const char* format);

// GPS position, camera make, capture time, an orientation code and a comment, written into
// a JPEG with Exiv2.
QByteArray withCameraMetadata(const QByteArray& jpeg, int orientation = 1);

// Exiv2 finds no EXIF, IPTC, XMP or comment, and the file holds only the PNG chunks /
// JPEG markers that carry pixels.
::testing::AssertionResult carriesNoMetadata(const QByteArray& file);

// Pixels in `rect` darker than mid grey.
int darkPixels(const QImage& image, const QRect& rect);

// Every entry of a folder, hidden ones too, sorted by name.
QStringList folderEntries(const QString& folder);

} // namespace pardella::testing
