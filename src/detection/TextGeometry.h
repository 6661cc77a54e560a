// The geometry of neural text recognition, without the networks: where the detector looks
// (windows and tiles), its probability map turned into line quadrilaterals, lines put in a
// stable reading order, the recogniser's CTC output decoded into characters placed on the
// line, spaces between Latin words restored, and characters mapped back through the warp
// of the line's crop into recognition space.
#pragma once

#include "DetectionTypes.h"

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTransform>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace pardella::neural {

// A text line's quadrilateral in image pixels, corners in reading order: start of the line
// at the top of the glyphs, end at the top, end at the bottom, start at the bottom.
struct Quad {
    std::array<QPointF, 4> p;

    double length() const;  // along the text
    double height() const;  // across it
    QRectF bounds() const;  // axis-aligned
    QPointF centre() const;
    // The same quadrilateral read from another corner: each quarter turn moves the start one
    // corner clockwise (a line of a page turned by 90 degrees clockwise starts at its
    // top-right corner).
    Quad turned(int quarterTurns) const;
};

struct DetectedQuad {
    Quad quad; // corners as the image shows them: top-left, top-right, bottom-right, bottom-left
    float score = 0;
    int window = 0; // the detector window it was found in
};

// ----- the detector's view of the image --------------------------------------------------------

inline constexpr int detectorSide = 1280; // longest side the detector is given at once
inline constexpr int detectorOverlap = 256; // overlap of neighbouring windows, detector pixels

// A part of the image given to the detector at a scale (detector pixels per image pixel).
struct DetectorWindow {
    QRect area; // image pixels
    double scale = 1.0;
};

// The scale at which the whole image is read: the longer side limited to detectorSide, or
// for a strip (one side far longer than the other) the shorter side limited to 960, so
// that the text of a long screenshot keeps its size.
double baseScale(QSize image);

// Largest window the detector reads at once, in detector pixels (1280 x 720).
inline constexpr double maxWindowArea = 1280.0 * 720.0;

// Windows of at most side x side detector pixels, and at most maxWindowArea, covering `area`
// at `scale`, overlapping by detectorOverlap detector pixels.
std::vector<DetectorWindow> windowsCovering(const QRect& area, double scale, int side = detectorSide);

// Side of the tiles that read small text (smaller than the whole-image window, so that a
// tile needs no more of the runtime's memory than the whole image does).
inline constexpr int tileSide = 960;

// Lines lower than this at the detector's scale, in pixels, are read again on tiles.
inline constexpr double smallLineHeight = 14;

// Quadrilaterals of text lines in a probability map (detector pixels, row-major): pixels
// above 0.3, one minimum-area rectangle per connected shape, kept when its mean probability
// is at least 0.6 (a shape below that is looked at again above 0.6, which parts a short word
// from faint marks joined to it, and its parts kept from 0.5), grown by area x 1.5 / perimeter
// on every side.
std::vector<DetectedQuad> quadsFromProbability(const std::vector<float>& probability, int width, int height);

// Faint text in a probability map (detector pixels): connected areas above 0.15 that are
// at least 6 pixels large and that none of the `found` quadrilaterals (detector pixels)
// touches: text too small or too faint at this scale to give a line. Bounding boxes.
std::vector<QRect> faintText(const std::vector<float>& probability, int width, int height,
                             const std::vector<DetectedQuad>& found);

// Windows that read small text again at a larger scale. Evidence is lines found at
// `baseScale` whose height there is under 14 detector pixels, and faint text (image pixels);
// areas around the evidence are read at the scale that gives the small lines 24 detector
// pixels (at most 1, at least 1.5 times the base scale; three times the base scale for faint
// text alone), lowered while that takes more than maxSmallTextWindows windows.
inline constexpr int maxSmallTextWindows = 8;
std::vector<DetectorWindow> smallTextWindows(QSize image, double baseScale, const std::vector<DetectedQuad>& lines,
                                             const std::vector<QRectF>& faint);

// A few characters left alone on the row below a line's start, as a chat bubble or a narrow
// column wraps the last characters of a value: the detector finds a lone small glyph poorly.
// Bands (image pixels) under the start of each upright line where no line was found: from
// 0.3 line heights left of it to 3 line heights right of it, 1.4 line heights deep.
struct BandBelowLine {
    QRect band;
    double lineHeight = 0;
};
std::vector<BandBelowLine> bandsBelowLines(QSize image, const std::vector<DetectedQuad>& lines);
// The box of the text in such a band (8-bit gray pixels, `lineHeight` of the line above),
// relative to the band: ink that stands out from the band's background, 0.4 to 1.2 line
// heights high, clear of the band's top and bottom; nothing when there is none.
std::optional<QRect> strandedText(const uchar* gray, int width, int height, qsizetype bytesPerLine,
                                  double lineHeight);

// Merges the quads found in overlapping windows: a line seen twice is kept once, a line cut
// by a window's edge is joined to its other part.
std::vector<DetectedQuad> mergeQuads(std::vector<DetectedQuad> quads);

// ----- reading order ----------------------------------------------------------------------------

// Indexes of lines in reading order for quads already turned upright: rows of lines that
// overlap vertically (after removing the page's common tilt), top to bottom; in a row, left
// to right.
std::vector<size_t> readingOrder(const std::vector<Quad>& upright);

// ----- one recognised line ------------------------------------------------------------------------

// A recognised character on the crop of its line (crop pixels; the crop is 48 pixels high).
struct CropCharacter {
    QString text;
    double centre = 0;      // x of its CTC peak
    float probability = 0;  // of its peak
    double left = 0, right = 0; // its cell, set by placeCells
};

// Greedy CTC decoding of one crop: `classes` and `probabilities` per time step, `stepWidth`
// crop pixels per step. Class 0 is the blank; repeated classes merge.
std::vector<CropCharacter> decodeCtc(const std::vector<int>& classes, const std::vector<float>& probabilities,
                                     const std::vector<QString>& classText, double stepWidth);

// Ink per column of the crop (0 = blank), from its 8-bit gray pixels: pixels that differ
// from the crop's background by a good part of its contrast, counted in the middle rows.
std::vector<int> columnInk(const uchar* gray, int width, int height, qsizetype bytesPerLine);

// Sets each character's cell: boundaries between neighbours at the blank column nearest the
// midpoint of their centres (else the column of least ink), the first and last cells
// reaching the crop's ends.
void placeCells(std::vector<CropCharacter>& chars, const std::vector<int>& ink, double cropWidth);

// True for a Latin letter (A-Z, a-z).
bool isLatinLetter(const QString& character);

// Inserts a space between two narrow characters where the ink between them leaves a gap:
// beside a Latin letter at least 0.22 crop heights where the recogniser's own chance of a
// space there (`spaceProbability`, per crop column; none given: always) is at least 0.03,
// or 0.38 crop heights; between two digits 0.25 crop heights and twice the line's usual gap
// between digits. Spaces between two wide characters are removed. The cells of an inserted
// space span the gap.
void restoreSpaces(std::vector<CropCharacter>& chars, const std::vector<int>& ink, double cropHeight,
                   const std::vector<float>& spaceProbability = {});

// Parts of the crop (x ranges, crop pixels) holding ink that no recognised character
// accounts for: a glyph outside the recogniser's list (£, €, a rare or traditional
// character) read as nothing. In lines of narrow characters, a stretch of ink at least 0.2
// crop heights wide with no character centre on it; around wide characters, a space
// between two centres much wider than the line's usual spacing that holds ink away from
// both.
std::vector<std::pair<double, double>> unreadInk(const std::vector<CropCharacter>& chars, const std::vector<int>& ink,
                                                 double cropHeight);

// A symbol of a second reading of the same crop (crop pixels).
struct SecondSymbol {
    QString text;
    double left = 0, right = 0;
    float confidence = 0; // 0 to 100
};

// Takes what a second reading saw where the recogniser cannot read: its symbols inside
// unread ink are put in; a character the recogniser cannot produce replaces an unsure one
// (probability below 0.7) at its place; and when `alternativeForm` is given, a symbol that is
// another form of the recogniser's character at its place (a traditional character where
// the recogniser gave the simplified one) replaces it. Cells are placed again afterwards.
// Returns true when something changed.
bool mergeSecondReading(std::vector<CropCharacter>& chars, const std::vector<SecondSymbol>& symbols,
                        const std::vector<std::pair<double, double>>& unread, double cropHeight,
                        const std::function<bool(const QString&)>& recognizerCanRead,
                        const std::function<bool(const QString& symbol, const QString& read)>& alternativeForm);

// Ink right before a number that no character accounts for, where a currency sign the
// recogniser has no class for (€, £, ₩) stood before an amount: a range of `unread` that
// still holds no character and ends within 0.8 crop heights of a number's first digit, or
// the stretch of ink (0.2 to 0.8 crop heights wide, no character centre on it) next to that
// digit's own ink, or the part of the digit's run left of it when the sign touches the digit,
// clear of the character before it (from 0.2 crop heights past a narrow one's centre; from
// 0.25 past a wide one's and reaching beyond its right half, 0.55 past it).
std::vector<std::pair<double, double>> unreadBeforeNumbers(const std::vector<CropCharacter>& chars,
                                                           const std::vector<std::pair<double, double>>& unread,
                                                           const std::vector<int>& ink, double cropHeight);

// Mends what the recogniser reads in amounts of small text: the S of HK$, NT$, US$ (and AU$,
// NZ$, SG$, MOP$) before a digit becomes "$"; a full-width comma or full stop
// between two digits becomes "," or "." when the digits stand closer than a full-width
// sign would leave them (less than twice the line's usual step between digits, and less than
// 1.1 crop heights). Returns true when something changed.
bool mendAmountCharacters(std::vector<CropCharacter>& chars, double cropHeight);

// The recognised line in recognition space for an image of `imageSize`: per-character boxes
// are the character cells mapped through `cropToImage`, each grown by `margin` crop pixels
// on both sides so that no ink between neighbours is left outside both (the line's ends by
// 0.3 and the characters' top and bottom by 0.18 crop heights), and clipped to the image;
// word ranges and boxes; the line's box (its top and bottom 0.05 crop heights out). Nothing
// when no character is left.
std::optional<RecognizedLine> composeLine(const std::vector<CropCharacter>& chars, const QTransform& cropToImage,
                                          double cropHeight, double margin, QSizeF imageSize);

} // namespace pardella::neural
