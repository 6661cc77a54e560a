// The small immutable values every subsystem passes around: categories of private
// information, regions, styles, watermark settings and their stored JSON form, export
// formats and the imaging core's error enumerations.
#pragma once

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <QUuid>

#include <array>
#include <exception>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pardella {

// ---------------------------------------------------------------------------
// Sensitive categories
enum class SensitiveCategory {
    socialAccount,
    contactAndOrder,
    phone,
    idCard,
    bankCard,
    email,
    ipv4,
    amount,
    customKeyword,
    barcode,
    face,
};

inline constexpr std::array<SensitiveCategory, 11> allSensitiveCategories = {
    SensitiveCategory::socialAccount, SensitiveCategory::contactAndOrder, SensitiveCategory::phone,
    SensitiveCategory::idCard,        SensitiveCategory::bankCard,        SensitiveCategory::email,
    SensitiveCategory::ipv4,          SensitiveCategory::amount,          SensitiveCategory::customKeyword,
    SensitiveCategory::barcode,       SensitiveCategory::face,
};

using CategorySet = std::set<SensitiveCategory>;

// Raw value (the case name, also the persisted form and the identity).
std::string_view rawValue(SensitiveCategory c);
std::optional<SensitiveCategory> sensitiveCategoryFromRaw(std::string_view raw);
QString title(SensitiveCategory c);
std::string_view systemImage(SensitiveCategory c);
// Every category except amount and face.
const CategorySet& defaultEnabledCategories();

// ---------------------------------------------------------------------------
// Where a region came from
struct RedactionSource {
    enum class Kind { automatic, manual };

    Kind kind = Kind::manual;
    SensitiveCategory category = SensitiveCategory::customKeyword; // meaningful for automatic only
    QString preview;                                              // meaningful for automatic only

    static RedactionSource makeAuto(SensitiveCategory category, QString preview)
    {
        return RedactionSource{Kind::automatic, category, std::move(preview)};
    }
    static RedactionSource makeManual() { return RedactionSource{}; }

    bool isAuto() const { return kind == Kind::automatic; }
    bool isManual() const { return kind == Kind::manual; }

    friend bool operator==(const RedactionSource& a, const RedactionSource& b)
    {
        if (a.kind != b.kind)
            return false;
        return a.kind == Kind::manual || (a.category == b.category && a.preview == b.preview);
    }
};

// Rectangles compare exactly, field by field (QRectF's own == is fuzzy).
inline bool sameRect(const QRectF& a, const QRectF& b)
{
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

// One rectangle to mask, in the image's unit square (origin top left, y down).
struct RedactionRegion {
    QUuid id;
    QRectF normalizedRect;
    RedactionSource source;
    bool isEnabled = true;

    friend bool operator==(const RedactionRegion& a, const RedactionRegion& b)
    {
        return a.id == b.id && sameRect(a.normalizedRect, b.normalizedRect) && a.source == b.source &&
               a.isEnabled == b.isEnabled;
    }
};

// ---------------------------------------------------------------------------
// Redaction styles: the raw value is the Chinese title.
enum class RedactionStyle { smartSolidFill, gaussianBlur, pixelate };

inline constexpr std::array<RedactionStyle, 3> allRedactionStyles = {
    RedactionStyle::smartSolidFill, RedactionStyle::gaussianBlur, RedactionStyle::pixelate};

std::string_view rawValue(RedactionStyle s);
std::optional<RedactionStyle> redactionStyleFromRaw(std::string_view raw);
QString title(RedactionStyle s);

// ---------------------------------------------------------------------------
// Watermark inks
enum class WatermarkColor { deepGray, warningRed, pureWhite };

inline constexpr std::array<WatermarkColor, 3> allWatermarkColors = {
    WatermarkColor::deepGray, WatermarkColor::warningRed, WatermarkColor::pureWhite};

struct RGBComponents {
    double red;
    double green;
    double blue;
};

std::string_view rawValue(WatermarkColor c);
std::optional<WatermarkColor> watermarkColorFromRaw(std::string_view raw);
QString title(WatermarkColor c);
RGBComponents components(WatermarkColor c);

// ---------------------------------------------------------------------------
// Watermark settings. Nothing is clamped or validated here; the renderer applies the
// limits it needs.
struct WatermarkConfig {
    bool isEnabled = false;
    QString text = QStringLiteral("仅用于业务办理，他用无效");
    bool appendCurrentDate = true;
    double fontSize = 60;
    double opacity = 0.26;
    double angleDegrees = -30;
    double density = 0.38;
    WatermarkColor color = WatermarkColor::deepGray;

    friend bool operator==(const WatermarkConfig&, const WatermarkConfig&) = default;
};

inline const WatermarkConfig defaultWatermarkConfig{};

// The stored JSON form: one object with exactly eight members in declared order.
// Non-finite numbers cannot be written as JSON; they are written as 0.
std::string watermarkConfigToJson(const WatermarkConfig& config);
std::string watermarkConfigsToJson(const std::vector<WatermarkConfig>& configs);
// Strict reading: all eight members with their JSON types, a known colour; other members
// are ignored. Returns nothing when the text is no readable object (or array of them).
std::optional<WatermarkConfig> watermarkConfigFromJson(std::string_view json);
std::optional<std::vector<WatermarkConfig>> watermarkConfigsFromJson(std::string_view json);

// ---------------------------------------------------------------------------
// Inspector pages
enum class InspectorPage { privacy, watermark };

inline constexpr std::array<InspectorPage, 2> allInspectorPages = {InspectorPage::privacy,
                                                                   InspectorPage::watermark};

std::string_view rawValue(InspectorPage p);
std::optional<InspectorPage> inspectorPageFromRaw(std::string_view raw);
QString title(InspectorPage p);

struct WatermarkTextPreset {
    QString label;
    QString text;
};
struct WatermarkFontSizePreset {
    QString label;
    double fontSize;
};

const std::vector<WatermarkTextPreset>& watermarkTextPresets();
const std::vector<WatermarkFontSizePreset>& watermarkFontSizePresets();

// ---------------------------------------------------------------------------
// Export format
struct ExportFormat {
    enum class Kind { png, jpeg };

    Kind kind = Kind::png;
    double quality = 0; // JPEG quality 0...1; meaningful for jpeg only

    static ExportFormat png() { return ExportFormat{Kind::png, 0}; }
    static ExportFormat jpeg(double quality) { return ExportFormat{Kind::jpeg, quality}; }

    bool isPNG() const { return kind == Kind::png; }
    bool isJPEG() const { return kind == Kind::jpeg; }

    friend bool operator==(const ExportFormat& a, const ExportFormat& b)
    {
        if (a.kind != b.kind)
            return false;
        return a.kind == Kind::png || a.quality == b.quality;
    }
};

struct TargetSizeResult {
    QByteArray data;
    double appliedScale = 1;
    double appliedQuality = 1;
    bool metTarget = false;

    friend bool operator==(const TargetSizeResult&, const TargetSizeResult&) = default;
};

// ---------------------------------------------------------------------------
// Errors. Each failing operation throws a `Failure<E>` carrying one of these codes;
// `what()` is the code's description.
enum class PardellaImageError {
    invalidImage,
    decodingFailed,
    normalizationFailed,
    destinationFailed,
    finalizationFailed,
    // The image is wider or taller than a JPEG file can hold (jpegMaxDimension).
    exceedsJpegLimit,
};

// Largest width or height a JPEG file holds (libjpeg's limit).
inline constexpr int jpegMaxDimension = 65500;

enum class RedactionRenderError {
    filterUnavailable,
    imageCreationFailed,
    contextCreationFailed,
};

enum class TargetSizeError { noEncoding };

const char* description(PardellaImageError e);
const char* description(RedactionRenderError e);
const char* description(TargetSizeError e);

template <typename Code>
class Failure : public std::exception {
public:
    explicit Failure(Code code) : code_(code) {}
    Code code() const { return code_; }
    const char* what() const noexcept override { return description(code_); }
    QString message() const { return QString::fromUtf8(description(code_)); }

private:
    Code code_;
};

using ImageFailure = Failure<PardellaImageError>;
using RenderFailure = Failure<RedactionRenderError>;
using TargetSizeFailure = Failure<TargetSizeError>;

// Thrown by long operations when their stop token is triggered; never a partial result.
class CancellationError : public std::exception {
public:
    const char* what() const noexcept override { return "The operation was cancelled."; }
};

} // namespace pardella

template <>
struct std::hash<pardella::RedactionSource> {
    size_t operator()(const pardella::RedactionSource& s) const noexcept
    {
        if (s.isManual())
            return 0x9e37;
        return qHash(s.preview) ^ (size_t(s.category) * 0x9e3779b97f4a7c15ULL);
    }
};
