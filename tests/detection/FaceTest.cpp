/*
 * Checks face detection from the raw network numbers up to the regions that a whole page yields.
 * The decoding tests feed hand-made scores, boxes and sizes to the blazeface functions, while the
 * detector tests paint synthetic faces and QR codes and run a real model on them. Boxes reported
 * by the detectors count y upwards from the bottom edge, but snapshot regions count it downwards
 * from the top, so helpers and expected values flip y between the two. Tests that build a
 * FaceDetector without a path, or a snapshot with default model settings, need a working model at
 * the default location.
 */
#include "detection/BarcodeDetector.h"
#include "detection/FaceDetector.h"
#include "detection/SensitiveDetector.h"

#include "Fixtures.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <QFile>
#include <QPainter>
#include <QRegion>
#include <QRadialGradient>
#include <gtest/gtest.h>

#include <set>

using namespace pardella;

namespace {

// A plain drawn face (hair, shaded skin, brows, eyes, nose, mouth, neck) centred at `c`,
// `fw` wide; returns the face oval in pixels.
QRectF drawFace(QImage& img, QPointF c, double fw)
{
    const double fh = fw * 4 / 3;
    // The offsets below are meant for a face 150 pixels wide, and k scales them: a width of 90
    // gives k = 0.6 and puts the eyes 19.8 pixels from the middle.
    const double k = fw / 150;
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Later shapes cover earlier ones, so hair and neck come first, the skin oval hides their
    // inner parts, and the features must follow the skin.
    p.setBrush(QColor(40, 25, 15));
    p.drawEllipse(QRectF(c.x() - fw / 2 - 12 * k, c.y() - fh / 2 - 25 * k, fw + 24 * k, fh * 0.75));
    p.setBrush(QColor(200, 150, 120));
    p.drawRect(QRectF(c.x() - 35 * k, c.y() + fh / 2 - 20 * k, 70 * k, 90 * k));
    QRadialGradient skin(c - QPointF(20 * k, 30 * k), fw * 0.8);
    skin.setColorAt(0, QColor(240, 200, 170));
    skin.setColorAt(1, QColor(190, 135, 105));
    p.setBrush(skin);
    const QRectF oval(c.x() - fw / 2, c.y() - fh / 2, fw, fh);
    p.drawEllipse(oval);
    for (int s = -1; s <= 1; s += 2) {
        const QPointF e(c.x() + s * 33 * k, c.y() - 15 * k);
        p.setBrush(QColor(70, 45, 30));
        p.drawRoundedRect(QRectF(e.x() - 22 * k, e.y() - 24 * k, 44 * k, 7 * k), 3 * k, 3 * k);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(e.x() - 17 * k, e.y() - 7 * k, 34 * k, 14 * k));
        p.setBrush(QColor(60, 40, 30));
        p.drawEllipse(e, 7 * k, 7 * k);
    }
    p.setBrush(QColor(180, 120, 95));
    p.drawPolygon(QPolygonF{QPointF(c.x(), c.y() - 5 * k), QPointF(c.x() - 12 * k, c.y() + 30 * k),
                            QPointF(c.x() + 12 * k, c.y() + 30 * k)});
    p.setBrush(QColor(170, 60, 60));
    p.drawEllipse(QRectF(c.x() - 28 * k, c.y() + 48 * k, 56 * k, 16 * k));
    // Hair and neck reach outside this oval, so callers compare a detected width with the face
    // alone.
    return oval;
}

// Turns a normalized box with a bottom-left origin into top-left pixels. There bottom(), which is
// y + height, is the upper edge: y = 0.4 and height 0.2 on an image 500 high give a top of (1 -
// 0.6) * 500 = 200.
QRectF pixelsTL(const QRectF& recognition, const QImage& img)
{
    return QRectF(recognition.x() * img.width(), (1 - recognition.bottom()) * img.height(),
                  recognition.width() * img.width(), recognition.height() * img.height());
}

void expectRect(const QRectF& r, double x, double y, double w, double h)
{
    EXPECT_NEAR(r.x(), x, 1e-6);
    EXPECT_NEAR(r.y(), y, 1e-6);
    EXPECT_NEAR(r.width(), w, 1e-6);
    EXPECT_NEAR(r.height(), h, 1e-6);
}

} // namespace

TEST(FaceDecoding, AnchorsFollowTheTwoGrids)
{
    const auto& a = blazeface::anchors();
    // Two anchors for each cell of the 16x16 grid and six for each cell of the 8x8 grid: 512 + 384
    // = 896. Anchors of one cell share its centre, so the next column starts at index 2 in the
    // first grid and at 518 in the second.
    ASSERT_EQ(a.size(), 896u);
    EXPECT_EQ(a[0], QPointF(1.0 / 32, 1.0 / 32));
    EXPECT_EQ(a[1], a[0]);
    EXPECT_EQ(a[2], QPointF(3.0 / 32, 1.0 / 32));
    EXPECT_EQ(a[32], QPointF(1.0 / 32, 3.0 / 32)); // second row of the 16x16 grid
    EXPECT_EQ(a[512], QPointF(1.0 / 16, 1.0 / 16));
    EXPECT_EQ(a[517], a[512]);
    EXPECT_EQ(a[518], QPointF(3.0 / 16, 1.0 / 16));
    EXPECT_EQ(a[895], QPointF(15.0 / 16, 15.0 / 16));
}

TEST(FaceDecoding, ScoresAndBoxesDecodeAroundTheirAnchor)
{
    // Scores are raw values that a sigmoid maps to 0..1, so -8 becomes about 0.0003 and leaves
    // every anchor silent until a test raises it.
    std::vector<float> scores(896, -8.f);
    std::vector<float> boxes(896 * 16, 0.f);
    scores[40] = 2.f;   // 16x16 grid, row 1, column 4
    scores[600] = 0.1f; // just above 0.5
    scores[700] = -0.1f;
    // Each anchor owns 16 floats; the first four are the centre offset and the size, in units of
    // 1/256 of the input. The -25.6 below is thus an offset of -0.1, and 51.2 is a height of 0.2.
    float* b = &boxes[40 * 16];
    b[0] = 12.8f; // centre +0.05
    b[1] = -25.6f;
    b[2] = 64.f; // width 0.25
    b[3] = 51.2f;
    boxes[600 * 16 + 2] = boxes[600 * 16 + 3] = 25.6f;
    const auto c = blazeface::decode(scores.data(), boxes.data(), scores.size());
    // Sigmoid gives 0.88 for anchor 40, 0.525 for 600 and 0.475 for 700, so the last falls below
    // the 0.5 limit.
    ASSERT_EQ(c.size(), 2u);
    EXPECT_NEAR(c[0].score, 1 / (1 + std::exp(-2.f)), 1e-6);
    const QPointF anchor = blazeface::anchors()[40]; // (9/32, 3/32)
    // The expected top is 3/32 - 0.1 - 0.1 = -0.106: decoding does not cut boxes at the image
    // edge.
    expectRect(c[0].box, anchor.x() + 0.05 - 0.125, anchor.y() - 0.1 - 0.1, 0.25, 0.2);
    EXPECT_NEAR(c[1].box.center().x(), blazeface::anchors()[600].x(), 1e-6);

    // NaN compares false with everything, so a score test has to be written in a way that drops
    // it. Anchor 600 is the candidate that stays.
    scores[40] = std::numeric_limits<float>::quiet_NaN();
    b[2] = -5; // no size: dropped too
    EXPECT_EQ(blazeface::decode(scores.data(), boxes.data(), scores.size()).size(), 1u);
}

TEST(FaceDecoding, OverlappingCandidatesMergeWeightedByScore)
{
    using C = blazeface::Candidate;
    // The input is deliberately not sorted by score. The strongest box shares 0.04 of a 0.048
    // union with the second, about 83 percent, but only 0.018 of 0.07 with the last, about 26
    // percent, so only the former pair merges.
    const auto out = blazeface::suppress({
        C{QRectF(0.7, 0.7, 0.1, 0.1), 0.6f},  // alone
        C{QRectF(0.1, 0.1, 0.2, 0.2), 0.6f},  // overlaps the strongest
        C{QRectF(0.1, 0.1, 0.24, 0.2), 0.9f}, // strongest
        C{QRectF(0.25, 0.1, 0.2, 0.2), 0.8f}, // overlaps the strongest only a little
    });
    ASSERT_EQ(out.size(), 3u);
    EXPECT_FLOAT_EQ(out[0].score, 0.9f);
    // The merged width is (0.216 + 0.12) / 1.5 = 0.224, while the score stays that of the
    // strongest box and is not averaged.
    expectRect(out[0].box, 0.1, 0.1, (0.9 * 0.24 + 0.6 * 0.2) / 1.5, 0.2);
    EXPECT_FLOAT_EQ(out[1].score, 0.8f);
    expectRect(out[1].box, 0.25, 0.1, 0.2, 0.2);
    expectRect(out[2].box, 0.7, 0.7, 0.1, 0.1);
}

TEST(FaceDetector, FindsADrawnFaceWhereverItIsAndNothingOnEmptyPages)
{
    const FaceDetector detector;
    struct Case {
        QSize page;
        QPointF centre;
        double width;
    } cases[] = {
        {{640, 480}, {320, 250}, 150},
        {{1600, 600}, {250, 300}, 220}, // wide page: letterboxed input
        {{500, 1200}, {250, 900}, 200}, // tall page, face low
        {{4000, 3000}, {3100, 2300}, 150}, // small face on a big photo: found in a tile
        {{1170, 2532}, {160, 700}, 90},    // avatar-sized face on a phone screenshot
    };
    for (const Case& c : cases) {
        QImage img(c.page, QImage::Format_RGB888);
        img.fill(QColor(120, 150, 170));
        const QRectF oval = drawFace(img, c.centre, c.width);
        const auto faces = detector.detect(img);
        // Stops the test on a wrong count, since faces[0] is read next.
        ASSERT_EQ(faces.size(), 1u) << c.page.width() << "x" << c.page.height();
        const QRectF px = pixelsTL(faces[0].box, img);
        EXPECT_TRUE(oval.contains(px.center()));
        // The network's idea of a face box differs from the drawn oval, so the width may vary from
        // 0.7 to 1.4 times the oval's.
        EXPECT_GT(px.width(), 0.7 * oval.width());
        EXPECT_LT(px.width(), 1.4 * oval.width());
    }

    QImage blank(800, 600, QImage::Format_RGB888);
    blank.fill(Qt::white);
    EXPECT_TRUE(detector.detect(blank).empty());
    EXPECT_TRUE(detector.detect(pardella::testing::gradientImage(640, 480)).empty());
    EXPECT_TRUE(detector.detect(QImage()).empty());
}

TEST(FaceDecoding, TilesCoverBigImagesWithinTheBudget)
{
    EXPECT_EQ(blazeface::windows({640, 480}), std::vector<QRect>{QRect(0, 0, 640, 480)});
    EXPECT_EQ(blazeface::windows({1600, 1000}).size(), 1u);
    for (QSize size : {QSize(4032, 3024), QSize(1170, 2532), QSize(3024, 4032), QSize(8000, 1100)}) {
        const auto w = blazeface::windows(size);
        // The first window is the whole image and the rest are square tiles. A square inside
        // 8000x1100 has sides of at most 1100, so covering that image takes at least 8 tiles
        // within the maxTiles budget.
        ASSERT_GE(w.size(), 2u);
        EXPECT_LE(w.size(), size_t(1 + blazeface::maxTiles));
        EXPECT_EQ(w[0], QRect(QPoint(0, 0), size));
        QRegion covered;
        for (size_t i = 1; i < w.size(); ++i) {
            EXPECT_TRUE(QRect(QPoint(0, 0), size).contains(w[i]));
            EXPECT_EQ(w[i].width(), w[i].height());
            covered += w[i];
        }
        // QRegion unites overlapping tiles, so equality means that no pixel is left out, however
        // much the tiles overlap.
        EXPECT_EQ(covered, QRegion(QRect(QPoint(0, 0), size))) << size.width() << "x" << size.height();
    }
}

TEST(FaceDetector, MissingOrBrokenModelFailsWithADescription)
{
    pardella::testing::TempDir dir;
    ASSERT_TRUE(pardella::testing::writeFile(dir.file("broken.onnx"), QByteArray("not a model")));
    // A missing file, a file that is no model, a folder and an empty path must fail alike; an
    // empty path given explicitly does not fall back to the default model.
    for (const QString& path : {dir.file("absent.onnx"), dir.file("broken.onnx"), dir.path(), QString()}) {
        try {
            FaceDetector detector(path);
            ADD_FAILURE() << path.toStdString();
        } catch (const DetectionError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("缺少人脸检测模型。"));
        }
    }
    // The environment variable takes the place of the installed model.
    const QByteArray saved = qgetenv("PARDELLA_FACE_MODEL");
    qputenv("PARDELLA_FACE_MODEL", QFile::encodeName(dir.file("absent.onnx")));
    EXPECT_EQ(defaultFaceModelPath(), dir.file("absent.onnx"));
    EXPECT_THROW(FaceDetector(), DetectionError);
    // The variable belongs to the whole process, so it must be restored before the default model
    // is loaded below and before other tests run. The EXPECT checks above do not leave the
    // function, so this is reached even when they fail.
    if (saved.isEmpty())
        qunsetenv("PARDELLA_FACE_MODEL");
    else
        qputenv("PARDELLA_FACE_MODEL", saved);
    EXPECT_NO_THROW(FaceDetector());

    RecognitionSettings settings;
    settings.faceModelPath = dir.file("absent.onnx");
    QImage page(200, 100, QImage::Format_RGB888);
    page.fill(Qt::white);
    // A model that cannot be loaded must surface as an error even for a blank page, not as a page
    // without faces.
    EXPECT_THROW(SensitiveDetector::makeSnapshot(page, settings), DetectionError);
}

TEST(FaceDetector, PassKeepsFacesBesideCodesAndNoneInsideThem)
{
    // The QR code alone makes the network answer weakly; a decoded symbol holds no face.
    QImage page(1400, 700, QImage::Format_RGB888);
    page.fill(Qt::white);
    const auto bits = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(0).encode(
        std::string("https://example.com/p?id=42"), 240, 240);
    {
        // The block ends this painter before drawFace opens its own, as an image can be painted by
        // only one QPainter at a time.
        QPainter p(&page);
        for (int y = 0; y < bits.height(); ++y)
            for (int x = 0; x < bits.width(); ++x)
                if (bits.get(x, y))
                    p.fillRect(100 + x, 100 + y, 1, 1, Qt::black);
    }
    drawFace(page, {1000, 350}, 260);
    RecognitionSettings settings;
    settings.preferredLanguages = QStringList{QStringLiteral("en-US")};
    const DetectionSnapshot s = SensitiveDetector::makeSnapshot(page, settings);
    // Barcodes come before faces in the list. A third entry would mean a face reported inside the
    // code.
    ASSERT_EQ(s.nonText.size(), 2u);
    EXPECT_EQ(s.nonText[0].source.category, SensitiveCategory::barcode);
    EXPECT_EQ(s.nonText[1].source, RedactionSource::makeAuto(SensitiveCategory::face, QStringLiteral("人脸")));
    // The drawn face is centred at 1000 / 1400 = 0.71 and the code at about 0.16, so this tells
    // the two apart.
    EXPECT_GT(s.nonText[1].normalizedRect.center().x(), 0.6);
}

TEST(NonTextRegions, BarcodesPaddedThenFacesExpanded)
{
    // Recognition space: origin bottom left.
    const std::vector<DetectedBarcode> barcodes = {
        {QRectF(0, 0.5, 0.1, 0.2), std::nullopt},           // touches the left edge
        {QRectF(0.5, 0.1, 0.2, 0.2), QString()},            // empty payload stays empty
    };
    const std::vector<DetectedFace> faces = {
        {QRectF(0.4, 0.4, 0.2, 0.2), 0.9f}, // TL (0.4, 0.4, 0.2, 0.2)
        {QRectF(0.1, 0.75, 0.2, 0.2), 0.8f}, // TL y = 0.05: top clipped
    };
    const auto regions = SensitiveDetector::nonTextRegions(barcodes, faces);
    ASSERT_EQ(regions.size(), 4u);
    // The flip gives top 1 - 0.7 = 0.3, then 0.006 is added on each side; the left side is cut at
    // 0, so the width grows to 0.106 only.
    expectRect(regions[0].normalizedRect, 0, 0.3 - 0.006, 0.106, 0.212);
    EXPECT_EQ(regions[0].source, RedactionSource::makeAuto(SensitiveCategory::barcode, QStringLiteral("二维码/条码")));
    expectRect(regions[1].normalizedRect, 0.494, 0.694, 0.212, 0.212);
    EXPECT_EQ(regions[1].source, RedactionSource::makeAuto(SensitiveCategory::barcode, QString()));
    // A face grows by a quarter of its width on both sides, 0.45 of its height above and 0.22
    // below: 0.4 - 0.09 = 0.31 and 0.2 + 0.09 + 0.044 = 0.334.
    expectRect(regions[2].normalizedRect, 0.35, 0.31, 0.3, 0.334);
    EXPECT_EQ(regions[2].source, RedactionSource::makeAuto(SensitiveCategory::face, QStringLiteral("人脸")));
    expectRect(regions[3].normalizedRect, 0.05, 0, 0.3, 0.05 + 0.2 + 0.044);

    std::set<QUuid> ids;
    for (const auto& r : regions) {
        EXPECT_TRUE(r.isEnabled);
        EXPECT_FALSE(r.id.isNull());
        ids.insert(r.id);
    }
    EXPECT_EQ(ids.size(), 4u);
    // Ids are made anew on each call, so equal input does not give equal ids.
    EXPECT_NE(SensitiveDetector::nonTextRegions(barcodes, faces)[0].id, regions[0].id);
}

TEST(NonTextRegions, FaceExpansionStaysInTheUnitSquare)
{
    // Takes and returns top-left coordinates, so no flip is involved here.
    expectRect(SensitiveDetector::expandedFaceRect(QRectF(0.4, 0.4, 0.2, 0.2)), 0.35, 0.31, 0.3, 0.334);
    expectRect(SensitiveDetector::expandedFaceRect(QRectF(0, 0, 1, 1)), 0, 0, 1, 1);
    expectRect(SensitiveDetector::expandedFaceRect(QRectF(0.9, 0.9, 0.1, 0.1)), 0.875, 0.855, 0.125, 0.145);
}

TEST(FaceDetector, AStrongFaceInsideACodeIsKept)
{
    // Avatar contact codes: a real face drawn into the middle of a QR code that still reads.
    QImage page(800, 800, QImage::Format_RGB888);
    page.fill(Qt::white);
    const auto bits = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(0).setEccLevel(8).encode(
        std::string("https://u.example.com/contact/8f3a2c"), 600, 600);
    {
        QPainter p(&page);
        for (int y = 0; y < bits.height(); ++y)
            for (int x = 0; x < bits.width(); ++x)
                if (bits.get(x, y))
                    p.fillRect(100 + x, 100 + y, 1, 1, Qt::black);
        // The patch gives the face a plain background and hides about 19 percent of the 600x600
        // symbol, which the high error correction level has to make up for.
        p.fillRect(QRectF(400 - 118, 400 - 143, 236, 286), QColor(120, 150, 170));
    }
    const QRectF oval = drawFace(page, {400, 400}, 168);
    RecognitionSettings settings;
    settings.preferredLanguages = QStringList{QStringLiteral("en-US")};
    const DetectionSnapshot s = SensitiveDetector::makeSnapshot(page, settings);
    ASSERT_EQ(s.nonText.size(), 2u);
    EXPECT_EQ(s.nonText[0].source.category, SensitiveCategory::barcode);
    EXPECT_EQ(s.nonText[1].source.category, SensitiveCategory::face);
    // Region and drawing both count y from the top, so the pixel centre only needs scaling.
    EXPECT_TRUE(s.nonText[1].normalizedRect.contains(
        QPointF(oval.center().x() / page.width(), oval.center().y() / page.height())));
}
