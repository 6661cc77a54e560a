// Where the program finds what it ships beside its executable rather than builds: the
// recognition models and their key list (data files), and the inference runtime it loads
// itself (private libraries). Every lookup goes through here.
#pragma once

#include <QString>

namespace pardella {

enum class BundledFile {
    data,    // a model or companion file: share/pardella
    library, // a shared library the program loads itself: lib/pardella
};

// The path of the bundled file `name` (a bare file name). Looked for in this order:
//   1. the environment variable `environmentVariable`, when one is named and set: its value
//      is the path, taken as it stands even when nothing is there, so a wrong override is
//      reported as a missing file rather than quietly replaced by another copy;
//   2. a folder named in the environment: PARDELLA_MODEL_DIR for data files; for libraries
//      PARDELLA_LIBRARY_DIR, else PARDELLA_MODEL_DIR/onnxruntime/lib (the install script's
//      layout); when set, the only folder searched;
//   3. <folder of the running executable>/../share/pardella (or ../lib/pardella): an
//      installed copy under any prefix (the executable lives in <prefix>/bin);
//   4. <build tree>/share/pardella (or lib/pardella), the build tree being the nearest folder
//      above the executable that holds a CMakeCache.txt: the build copies every bundled file
//      there, so programs, tests and benchmarks run from a build tree, also one that was moved.
// When no place holds the file, the path of step 2 or 3 is returned, so a missing-file error
// names where the file belongs. A file chosen by a caller's own setting goes before all of
// this: call this only when no setting names one.
//
// A new file is added to PARDELLA_DATA_FILES or PARDELLA_PRIVATE_LIBRARY_FILES in the top
// CMakeLists.txt (which copies it into the build tree and installs it) and looked up here.
QString findBundledFile(BundledFile kind, const QString& name, const char* environmentVariable = nullptr);

// Data files, the usual case.
inline QString findDataFile(const QString& name, const char* environmentVariable = nullptr)
{
    return findBundledFile(BundledFile::data, name, environmentVariable);
}

// Steps 3 and 4 only, from a given executable folder.
QString findBundledFileFrom(BundledFile kind, const QString& executableFolder, const QString& name);

} // namespace pardella
