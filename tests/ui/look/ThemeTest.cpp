// The look shared by the views: prominent buttons stay legible while disabled.
#include "ui/inspector/WatermarkControls.h"
#include "ui/look/Theme.h"
#include "ui/shell/Toolbar.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTest>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace pardella {
namespace {

double luminance(QRgb c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct ButtonPicture {
    QRgb fill;          // inside the button, away from its title
    double textContrast; // of the title's strongest ink against the fill
};

// Draws the button on the window background as the window shows it.
ButtonPicture picture(QAbstractButton* button)
{
    QWidget holder;
    holder.setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(&holder);
    layout->setContentsMargins(4, 4, 4, 4);
    button->setParent(&holder);
    button->resize(button->sizeHint());
    layout->addWidget(button);
    holder.adjustSize();
    const QImage image = holder.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect r = button->geometry();
    ButtonPicture result{image.pixel(r.right() - 5, r.center().y()), 0};
    for (int y = r.top() + 2; y < r.bottom() - 1; ++y)
        for (int x = r.left() + r.width() / 3; x < r.right() - r.width() / 3; ++x)
            result.textContrast = std::max(result.textContrast, contrast(image.pixel(x, y), result.fill));
    button->setParent(nullptr);
    return result;
}

// A busy or disabled prominent button keeps its title as readable as body text (contrast
// of at least 4.5 against its own fill) and still looks other than the pressable one.
TEST(Theme, DisabledProminentButtonsStayLegible)
{
    const std::pair<const char*, std::function<QAbstractButton*()>> buttons[] = {
        {"toolbar", [] { return new ToolbarButton(QStringLiteral("正在识别…"), QStringLiteral("wand.and.stars"), true); }},
        {"detection", [] { return new BorderedButton(QStringLiteral("正在本机识别…"), BorderedButton::Size::large, true); }},
        {"footer", [] {
             return new controls::PanelButton(QStringLiteral("导出保存…"), controls::ControlSize::regular, true);
         }},
    };
    for (const auto& [name, make] : buttons) {
        SCOPED_TRACE(name);
        std::unique_ptr<QAbstractButton> enabled(make());
        std::unique_ptr<QAbstractButton> disabled(make());
        disabled->setEnabled(false);
        const ButtonPicture on = picture(enabled.get());
        const ButtonPicture off = picture(disabled.get());
        EXPECT_GE(on.textContrast, 4.5);
        EXPECT_GE(off.textContrast, 4.5);
        EXPECT_GT(contrast(on.fill, off.fill), 2.0) << "the disabled button must not look pressable";
    }
}

// Counts and sizes keep their digits one width apart in the UI's own family, not in a
// monospaced one (whose zero is slashed and whose blanks are as wide as digits).
TEST(Theme, DigitsOfEqualWidthInTheUIFamily)
{
    for (const QFont::Weight weight : {QFont::Normal, QFont::DemiBold}) {
        const QFont font = theme::monospacedDigitFont(theme::captionSize, weight);
        const QFontInfo info(font);
        EXPECT_EQ(info.family(), theme::uiFamily);
        EXPECT_FALSE(info.fixedPitch());
        const QFontMetricsF metrics(theme::monospacedDigitFont(40, weight));
        const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
        for (char digit = '1'; digit <= '9'; ++digit)
            EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QLatin1Char(digit)), zero) << digit;
        EXPECT_LT(metrics.horizontalAdvance(QLatin1Char(' ')), zero);
    }
}

// Medium and semibold come out as real faces: Medium from fonts-noto-cjk-extra, and
// semibold, which Noto Sans CJK lacks, as Bold (the heavier neighbour, as CSS picks it).
// The monospaced CJK family has Regular and Bold only.
TEST(Theme, WeightsUseTheNearestInstalledFace)
{
    const QString mono = QStringLiteral("Noto Sans Mono CJK SC");
    ASSERT_TRUE(QFontDatabase::styles(theme::uiFamily).contains(QStringLiteral("Medium")));
    struct Case {
        QString family;
        QFont::Weight asked;
        QFont::Weight face;
        const char* style;
    };
    const Case cases[] = {
        {theme::uiFamily, QFont::Normal, QFont::Normal, "Regular"},
        {theme::uiFamily, QFont::Medium, QFont::Medium, "Medium"},
        {theme::uiFamily, QFont::DemiBold, QFont::Bold, "Bold"},
        {theme::uiFamily, QFont::Bold, QFont::Bold, "Bold"},
        {mono, QFont::Medium, QFont::Normal, "Regular"},
        {mono, QFont::DemiBold, QFont::Bold, "Bold"},
        {mono, QFont::Light, QFont::Normal, "Regular"},
        {QStringLiteral("No Such Family"), QFont::DemiBold, QFont::DemiBold, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family.toStdString() + " " + std::to_string(c.asked));
        EXPECT_EQ(theme::nearestInstalledWeight(c.family, c.asked), c.face);
        if (!c.style)
            continue;
        QFont font(c.family);
        font.setPixelSize(20);
        font.setWeight(theme::nearestInstalledWeight(c.family, c.asked));
        EXPECT_EQ(QFontInfo(font).styleName(), QString::fromLatin1(c.style));
    }
    EXPECT_EQ(QFontInfo(theme::font(12, QFont::DemiBold)).styleName(), QStringLiteral("Bold"));
}

// The dialogs Qt draws itself speak Chinese like the rest of the program: the save dialog,
// its question before a file is replaced and the buttons of message boxes.
TEST(Theme, QtsOwnDialogsAndButtonsAreInChinese)
{
    QDialogButtonBox buttons(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    EXPECT_TRUE(buttons.button(QDialogButtonBox::Yes)->text().startsWith(QStringLiteral("是")))
        << buttons.button(QDialogButtonBox::Yes)->text().toStdString();
    EXPECT_TRUE(buttons.button(QDialogButtonBox::No)->text().startsWith(QStringLiteral("否")))
        << buttons.button(QDialogButtonBox::No)->text().toStdString();

    QFileDialog save;
    save.setAcceptMode(QFileDialog::AcceptSave);
    save.setOption(QFileDialog::DontUseNativeDialog);
    EXPECT_TRUE(save.windowTitle().contains(QStringLiteral("存"))) << save.windowTitle().toStdString();
    const QString replace =
        QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?").arg("a.png");
    EXPECT_TRUE(replace.startsWith(QStringLiteral("a.png")) && replace.contains(QStringLiteral("替换")))
        << replace.toStdString();
}

// A button reached with Tab shows that it has the keyboard focus: the accent-filled ones
// (detection, export, the sheets' main buttons), the plain ones, the segments of the page
// and format switches and the preset chips.
TEST(Theme, FocusedButtonsShowTheirFocus)
{
    const std::pair<const char*, std::function<QAbstractButton*()>> buttons[] = {
        {"plain", [] { return new BorderedButton(QStringLiteral("添加"), BorderedButton::Size::small); }},
        {"detection", [] {
             return new BorderedButton(QStringLiteral("一键识别图中隐私信息"), BorderedButton::Size::large, true);
         }},
        {"footer", [] {
             return new controls::PanelButton(QStringLiteral("导出保存…"), controls::ControlSize::regular, true);
         }},
        {"segment", [] { return new controls::SegmentButton(QStringLiteral("JPEG 压缩")); }},
        {"chip", [] { return new controls::PresetChip(QStringLiteral("标准")); }},
    };
    for (const auto& [name, make] : buttons) {
        SCOPED_TRACE(name);
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        auto* other = new QPushButton(QStringLiteral("x"));
        QAbstractButton* button = make();
        button->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(other);
        layout->addWidget(button);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        other->setFocus(Qt::TabFocusReason);
        const QImage unfocused = button->grab().toImage();
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(button->hasFocus());
        const QImage focused = button->grab().toImage();
        EXPECT_NE(focused, unfocused);
    }
}

} // namespace
} // namespace pardella
