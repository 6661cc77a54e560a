// The inspector column at the right of the window: a page switch (privacy, watermark), the
// scrolled page, and the export footer fixed at the bottom.
#pragma once

#include <QAbstractButton>
#include <QWidget>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace pardella {

class PardellaViewModel;
class DetectionSection;
class RegionListSection;
class StylePicker;
class WatermarkPage;
class ExportFooter;

// A titled section of an inspector page: an optional divider, the symbol and title, then
// the content.
class InspectorSection : public QWidget {
    Q_OBJECT
public:
    InspectorSection(const QString& title, const QString& icon, bool showDivider, QWidget* content,
                     QWidget* parent = nullptr);
    QString title() const { return title_; }

private:
    QString title_;
};

// Two segments in a track, one of them chosen.
class PageSwitch : public QWidget {
    Q_OBJECT
public:
    explicit PageSwitch(QWidget* parent = nullptr);
    void setTitles(const QString& first, const QString& second);
    QString title(int index) const { return titles_[index]; }
    int current() const { return current_; }
    void setCurrent(int index);
    // The segment's rectangle, for tests.
    QRect segmentRect(int index) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString titles_[2];
    int current_ = 0;
};

class InspectorSidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int fixedWidth = 336;

    explicit InspectorSidebar(PardellaViewModel* model, QWidget* parent = nullptr);

    PageSwitch* pageSwitch() const { return switch_; }
    QWidget* privacyPage() const { return privacyPage_; }
    WatermarkPage* watermarkPage() const { return watermarkPage_; }
    StylePicker* stylePicker() const { return stylePicker_; }
    DetectionSection* detectionSection() const { return detection_; }
    RegionListSection* regionList() const { return regionList_; }
    ExportFooter* exportFooter() const { return footer_; }
    QWidget* currentPage() const;

protected:
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshTabs();
    void refreshPage();

    PardellaViewModel* model_;
    PageSwitch* switch_;
    QStackedWidget* stack_;
    QScrollArea* privacyScroll_;
    QScrollArea* watermarkScroll_;
    QWidget* privacyPage_;
    WatermarkPage* watermarkPage_;
    StylePicker* stylePicker_;
    DetectionSection* detection_;
    RegionListSection* regionList_;
    ExportFooter* footer_;
};

} // namespace pardella
