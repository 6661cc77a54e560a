// Placeholder until the real view lands.
#include "ExportFooter.h"

namespace pardella {

ExportFooter::ExportFooter(PardellaViewModel* model, QWidget* parent) : QWidget(parent), model_(model) {}

} // namespace pardella
