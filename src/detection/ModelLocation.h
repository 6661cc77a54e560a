// Where the program finds the files it downloads at install time rather than builds: the
// recognition models and the inference runtime. Every lookup goes through here.
#pragma once

#include <QString>
#include <QStringList>

namespace pardella {

enum class BundledFile {
    model,   // a model or data file (share/pardella when installed)
    library, // a shared library the program loads itself (lib/pardella when installed)
};

// The folders searched for a kind of file, in order. When the environment names a folder
// (PARDELLA_MODEL_DIR for models; PARDELLA_LIBRARY_DIR, else PARDELLA_MODEL_DIR/onnxruntime/lib
// for libraries) only that one; otherwise the installed folder next to the executable
// (../share/pardella, ../lib/pardella), then the folder the build was configured with.
QStringList bundledFolders(BundledFile kind);

// The first searched path holding `name`, else its path in the first folder searched (so a
// message can say where it was expected).
QString locateBundledFile(BundledFile kind, const QString& name);

} // namespace pardella
