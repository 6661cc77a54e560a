// Byte counts as a file manager shows them: decimal units (1 KB = 1000 bytes) with a short
// unit name, the number in the user's locale.
#pragma once

#include <QLocale>
#include <QString>

namespace pardella {

// "0 bytes", "1 byte", "999 bytes", "205 KB", "1.2 MB", "3.46 GB". Kilobytes are whole,
// megabytes carry one decimal, larger units two; trailing zeros are dropped, and a value
// that rounds up to 1000 of its unit is shown in the next unit.
QString formatFileByteCount(qint64 bytes, const QLocale& locale = QLocale());

} // namespace pardella
