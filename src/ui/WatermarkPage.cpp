// Placeholder until the real view lands.
#include "WatermarkPage.h"

namespace pardella {

WatermarkPage::WatermarkPage(PardellaViewModel* model, QWidget* parent) : QWidget(parent), model_(model) {}

} // namespace pardella
