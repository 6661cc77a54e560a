/*
 * Translates the enums to and from raw strings, supplies display titles, symbols, presets and
 * error texts, and converts watermark configs to and from JSON. Forward lookups index constant
 * tables by the enum's numeric value, while reverse lookups scan the same tables and give nullopt
 * for unknown text. The JSON code relies on those tables too, since a colour is stored as its raw
 * string. Reading is all or nothing: a syntax error, a missing key, a wrong type or an unknown
 * colour yields nullopt, not a partly filled config.
 */
#include "ValueTypes.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace pardella {

namespace {

struct CategoryRow {
    SensitiveCategory category;
    std::string_view raw;
    const char* title;
    std::string_view symbol;
};

// Row order must follow the enum's numeric values, because row() uses the value as an index. With
// face in the last of 11 rows, its value has to be 10; a row out of place would give a category
// another one's title and symbol.
constexpr std::array<CategoryRow, 11> categoryRows = {{
    {SensitiveCategory::socialAccount, "socialAccount", "社交账号", "bubble.left.and.bubble.right"},
    {SensitiveCategory::contactAndOrder, "contactAndOrder", "姓名/地址/单号", "person.text.rectangle"},
    {SensitiveCategory::phone, "phone", "手机号", "phone"},
    {SensitiveCategory::idCard, "idCard", "身份证/证件号", "person.crop.rectangle"},
    {SensitiveCategory::bankCard, "bankCard", "银行卡号", "creditcard"},
    {SensitiveCategory::email, "email", "电子邮箱", "envelope"},
    {SensitiveCategory::ipv4, "ipv4", "IP 地址", "network"},
    {SensitiveCategory::amount, "amount", "金额数字", "banknote"},
    {SensitiveCategory::customKeyword, "customKeyword", "自定义敏感词", "text.magnifyingglass"},
    {SensitiveCategory::barcode, "barcode", "二维码/条形码", "qrcode"},
    {SensitiveCategory::face, "face", "人脸", "face.smiling"},
}};

// Not bounds-checked, so c must be a declared enumerator with a row in the table.
const CategoryRow& row(SensitiveCategory c) { return categoryRows[size_t(c)]; }

// These strings are both the raw value and the visible title. Rewording one also changes what the
// FromRaw lookup accepts.
constexpr std::array<std::string_view, 3> styleRaw = {"智能融底色块", "高斯模糊", "像素马赛克"};
// Written into watermark JSON as the colour, so after a rewording, JSON holding the old text is
// rejected on reading.
constexpr std::array<std::string_view, 3> colorRaw = {"经典深灰", "警示印章红", "明亮纯白"};
// Parallel to colorRaw: the same index must mean the same colour in both tables. Components run
// from 0 to 1.
constexpr std::array<RGBComponents, 3> colorRGB = {{{0.18, 0.19, 0.22}, {0.78, 0.16, 0.18}, {1.0, 1.0, 1.0}}};
constexpr std::array<std::string_view, 2> pageRaw = {"隐私打码", "防盗水印"};

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Turns the matching index into the enumerator, so E must count from 0 in table order: the second
// entry of styleRaw gives RedactionStyle(1). The match is exact, byte for byte.
template <typename E, size_t N>
std::optional<E> fromTable(const std::array<std::string_view, N>& table, std::string_view raw)
{
    for (size_t i = 0; i < N; ++i)
        if (table[i] == raw)
            return E(i);
    return std::nullopt;
}

using ordered_json = nlohmann::ordered_json;

// JSON has no NaN or infinity; the library would write them as null, which fromJsonValue refuses
// as a non-number. Writing 0 keeps the config readable.
double finiteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }

// ordered_json keeps keys in insertion order, so the order of these assignments is the order in
// the output.
ordered_json toJsonValue(const WatermarkConfig& c)
{
    ordered_json j;
    j["isEnabled"] = c.isEnabled;
    j["text"] = c.text.toStdString();
    j["appendCurrentDate"] = c.appendCurrentDate;
    j["fontSize"] = finiteOrZero(c.fontSize);
    j["opacity"] = finiteOrZero(c.opacity);
    j["angleDegrees"] = finiteOrZero(c.angleDegrees);
    j["density"] = finiteOrZero(c.density);
    j["color"] = std::string(rawValue(c.color));
    return j;
}

std::optional<WatermarkConfig> fromJsonValue(const ordered_json& j)
{
    if (!j.is_object())
        return std::nullopt;
    // Looks the key up before testing its type, so a missing key counts as a failed check and
    // throws nothing.
    auto has = [&](const char* key, auto check) {
        auto it = j.find(key);
        return it != j.end() && check(*it);
    };
    auto isBool = [](const ordered_json& v) { return v.is_boolean(); };
    auto isString = [](const ordered_json& v) { return v.is_string(); };
    auto isNumber = [](const ordered_json& v) { return v.is_number(); };
    // All eight keys must be present with the right type, which is what lets the at() and get()
    // calls below run without throwing. Extra keys are ignored, and is_number also accepts
    // integers, so a fontSize of 64 reads as 64.0.
    if (!has("isEnabled", isBool) || !has("text", isString) || !has("appendCurrentDate", isBool) ||
        !has("fontSize", isNumber) || !has("opacity", isNumber) || !has("angleDegrees", isNumber) ||
        !has("density", isNumber) || !has("color", isString))
        return std::nullopt;
    auto color = watermarkColorFromRaw(j.at("color").get_ref<const std::string&>());
    if (!color)
        return std::nullopt;
    WatermarkConfig c;
    c.isEnabled = j.at("isEnabled").get<bool>();
    c.text = QString::fromStdString(j.at("text").get<std::string>());
    c.appendCurrentDate = j.at("appendCurrentDate").get<bool>();
    c.fontSize = j.at("fontSize").get<double>();
    c.opacity = j.at("opacity").get<double>();
    c.angleDegrees = j.at("angleDegrees").get<double>();
    c.density = j.at("density").get<double>();
    c.color = *color;
    return c;
}

std::optional<ordered_json> parse(std::string_view json)
{
    // With exceptions off, malformed text produces a discarded value, which the next check turns
    // into nullopt.
    ordered_json j = ordered_json::parse(json.begin(), json.end(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded())
        return std::nullopt;
    return j;
}

} // namespace

std::string_view rawValue(SensitiveCategory c) { return row(c).raw; }

std::optional<SensitiveCategory> sensitiveCategoryFromRaw(std::string_view raw)
{
    for (const auto& r : categoryRows)
        if (r.raw == raw)
            return r.category;
    return std::nullopt;
}

QString title(SensitiveCategory c) { return QString::fromUtf8(row(c).title); }
std::string_view systemImage(SensitiveCategory c) { return row(c).symbol; }

const CategorySet& defaultEnabledCategories()
{
    // The lambda runs once, on first use. Starting from the full list means a category added there
    // is enabled by default unless it is erased here.
    static const CategorySet set = [] {
        CategorySet s(allSensitiveCategories.begin(), allSensitiveCategories.end());
        s.erase(SensitiveCategory::amount);
        s.erase(SensitiveCategory::face);
        return s;
    }();
    return set;
}

std::string_view rawValue(RedactionStyle s) { return styleRaw[size_t(s)]; }
std::optional<RedactionStyle> redactionStyleFromRaw(std::string_view raw)
{
    return fromTable<RedactionStyle>(styleRaw, raw);
}
QString title(RedactionStyle s) { return qs(rawValue(s)); }

std::string_view rawValue(WatermarkColor c) { return colorRaw[size_t(c)]; }
std::optional<WatermarkColor> watermarkColorFromRaw(std::string_view raw)
{
    return fromTable<WatermarkColor>(colorRaw, raw);
}
QString title(WatermarkColor c) { return qs(rawValue(c)); }
RGBComponents components(WatermarkColor c) { return colorRGB[size_t(c)]; }

std::string_view rawValue(InspectorPage p) { return pageRaw[size_t(p)]; }
std::optional<InspectorPage> inspectorPageFromRaw(std::string_view raw)
{
    return fromTable<InspectorPage>(pageRaw, raw);
}
QString title(InspectorPage p) { return qs(rawValue(p)); }

const std::vector<WatermarkTextPreset>& watermarkTextPresets()
{
    static const std::vector<WatermarkTextPreset> presets = {
        {QStringLiteral("实名认证"), QStringLiteral("仅用于实名认证核验，他用无效")},
        {QStringLiteral("入职审核"), QStringLiteral("仅用于入职审核，他用无效")},
        {QStringLiteral("租房签约"), QStringLiteral("仅用于租房签约使用，他用无效")},
        {QStringLiteral("通用业务"), QStringLiteral("仅用于业务办理，他用无效")},
    };
    return presets;
}

const std::vector<WatermarkFontSizePreset>& watermarkFontSizePresets()
{
    static const std::vector<WatermarkFontSizePreset> presets = {
        {QStringLiteral("小"), 42}, {QStringLiteral("中"), 64}, {QStringLiteral("大"), 98}, {QStringLiteral("特大"), 148}};
    return presets;
}

std::string watermarkConfigToJson(const WatermarkConfig& config) { return toJsonValue(config).dump(); }

std::string watermarkConfigsToJson(const std::vector<WatermarkConfig>& configs)
{
    // Created explicitly as an array so that an empty list is written as [] and not null, which
    // watermarkConfigsFromJson would reject.
    ordered_json array = ordered_json::array();
    for (const auto& c : configs)
        array.push_back(toJsonValue(c));
    return array.dump();
}

std::optional<WatermarkConfig> watermarkConfigFromJson(std::string_view json)
{
    auto j = parse(json);
    if (!j)
        return std::nullopt;
    return fromJsonValue(*j);
}

std::optional<std::vector<WatermarkConfig>> watermarkConfigsFromJson(std::string_view json)
{
    auto j = parse(json);
    if (!j || !j->is_array())
        return std::nullopt;
    std::vector<WatermarkConfig> out;
    for (const auto& item : *j) {
        auto c = fromJsonValue(item);
        // One bad element rejects the whole list. An empty array is still a success and returns an
        // empty vector, distinct from nullopt.
        if (!c)
            return std::nullopt;
        out.push_back(*c);
    }
    return out;
}

const char* description(PardellaImageError e)
{
    // Without a default case, compilers that check enum switches can point out a new error that
    // has no text. The empty string after the switch covers values outside the enumerators.
    switch (e) {
    case PardellaImageError::invalidImage: return "The data is not a supported image.";
    case PardellaImageError::decodingFailed: return "The image could not be decoded.";
    case PardellaImageError::normalizationFailed: return "The image orientation could not be corrected.";
    case PardellaImageError::destinationFailed: return "The image encoder could not be created.";
    case PardellaImageError::finalizationFailed: return "The image could not be encoded.";
    // The limit is spelled out in the message, so it does not follow a change to jpegMaxDimension.
    case PardellaImageError::exceedsJpegLimit:
        return "图片的宽或高超过 JPEG 格式的上限 65500 像素，无法存为 JPEG；请改用 PNG 导出，或缩小尺寸后再导出。";
    }
    return "";
}

const char* description(RedactionRenderError) { return "无法安全生成打码图片，请重试。"; }

const char* description(TargetSizeError) { return "The image could not be encoded within the size limit."; }

} // namespace pardella
