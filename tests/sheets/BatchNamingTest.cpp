/*
 * Checks the output name with a table of source path, attempt number, format flag and expected
 * name.
 */
#include "sheets/BatchProcessor.h"

#include <gtest/gtest.h>

namespace pardella {
namespace {

TEST(BatchOutputName, KeepsTheBaseAndNumbersLaterAttempts)
{
    struct Case {
        const char* source;
        qint64 attempt;
        bool jpeg;
        const char* expected;
    };
    // The last extension is replaced and the suffix goes after the base. Attempt 1 adds no number,
    // while attempt 2 for photo.PNG gives photo-已保护-2.png. A base that already ends in the suffix
    // gets it a second time, and the flag alone picks .jpg or .png, whatever the source was.
    const Case cases[] = {
        {"/photos/IMG_0001.HEIC", 1, false, "IMG_0001-已保护.png"},
        {"/photos/IMG_0001.HEIC", 1, true, "IMG_0001-已保护.jpg"},
        {"/photos/scan.final.jpeg", 1, false, "scan.final-已保护.png"},
        {"/photos/scan", 1, false, "scan-已保护.png"},
        {"/photos/photo-已保护.png", 1, false, "photo-已保护-已保护.png"},
        {"/photos/photo.PNG", 2, false, "photo-已保护-2.png"},
        {"/photos/photo.png", 3, true, "photo-已保护-3.jpg"},
        {"/photos/photo.png", 12, false, "photo-已保护-12.png"},
        {"/photos/.scan", 1, false, ".scan-已保护.png"},        // a leading dot is part of the name
        {"/photos/..scan", 1, false, "..scan-已保护.png"},
        {"/photos/.scan.png", 1, false, ".scan-已保护.png"},
        {"/photos/name.", 1, false, "name-已保护.png"},
        {"/a.dir/scan", 1, false, "scan-已保护.png"},            // dots of folders do not count
        {"证件 正面.jpg", 1, true, "证件 正面-已保护.jpg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(batchOutputFileName(QString::fromUtf8(c.source), c.attempt, c.jpeg), QString::fromUtf8(c.expected))
            << c.source << " attempt " << c.attempt;
}

} // namespace
} // namespace pardella
