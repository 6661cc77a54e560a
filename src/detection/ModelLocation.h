// Where the program finds the data files it ships with: the face model today, and any
// further model or companion file (recognition models, their key lists) by the same rule.
#pragma once

#include <QString>

namespace pardella {

// The path of the data file `name` (a bare file name). Looked for in this order:
//   1. the environment variable `environmentVariable`, when one is named and set: its value
//      is the path, taken as it stands even when nothing is there, so a wrong override is
//      reported as a missing file rather than quietly replaced by another copy;
//   2. <folder of the running executable>/../share/pardella/<name>: an installed copy under
//      any prefix (the executable lives in <prefix>/bin);
//   3. <build tree>/share/pardella/<name>, the build tree being the nearest folder above the
//      executable that holds a CMakeCache.txt: the build copies every data file there, so
//      programs, tests and benchmarks run from a build tree, also one that was moved.
// When no place holds the file, the path of step 2 is returned, so a missing-file error
// names where the file belongs. A file chosen by a caller's own setting goes before all
// of this: call this only when no setting names one.
//
// A new data file is added to PARDELLA_DATA_FILES in the top CMakeLists.txt (which copies it
// into the build tree and installs it into share/pardella) and looked up here by its name.
QString findDataFile(const QString& name, const char* environmentVariable = nullptr);

// The same search from a given executable folder (steps 2 and 3 only).
QString findDataFileFrom(const QString& executableFolder, const QString& name);

} // namespace pardella
