// The three networks of text recognition (text detector, 180-degree classifier, recogniser)
// on the ONNX Runtime, which is loaded at run time so that a missing runtime fails a
// recognition pass with a description instead of stopping the program from starting.
// One shared inference session per network, created once off the calling thread and used
// by every pass at the same time.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

struct OrtApi;

namespace pardella::neural {

// File names of the networks and the recogniser's character list in the model folder.
inline constexpr const char* detectorFile = "ch_PP-OCRv4_det_infer.onnx";
inline constexpr const char* classifierFile = "ch_ppocr_mobile_v2.0_cls_infer.onnx";
inline constexpr const char* recognizerFile = "ch_PP-OCRv4_rec_infer.onnx";
inline constexpr const char* charactersFile = "ppocr_keys_v1.txt";
// The runtime library, as the folder of libraries holds it.
inline constexpr const char* runtimeFile = "libonnxruntime.so.1";

// Recogniser input height and classifier input size.
inline constexpr int lineHeight = 48;
inline constexpr int classifierWidth = 192;

class TextModels {
public:
    ~TextModels();
    TextModels(const TextModels&) = delete;
    TextModels& operator=(const TextModels&) = delete;

    // Text probability per pixel for a normalised [1, 3, height, width] image (height and
    // width multiples of 32): a height x width row-major map.
    std::vector<float> detect(const std::vector<float>& input, int height, int width) const;

    // For n crops [n, 3, 48, 192]: the probability that each one is turned by 180 degrees.
    std::vector<float> turnedProbability(const std::vector<float>& input, int n) const;

    // The recogniser's best class at one time step and its probability.
    struct Step {
        int cls = 0;
        float probability = 0;
        float space = 0; // probability of the space class
    };
    // For n crops [n, 3, 48, width]: the best class of every time step, [n, steps]; `steps`
    // is set to the number of steps per crop.
    std::vector<Step> recognize(const std::vector<float>& input, int n, int width, int* steps) const;

    // The text of each recogniser class: class 0 is the CTC blank (empty), the last one a space.
    const std::vector<QString>& classes() const;
    // True when a character is one the recogniser can produce.
    bool canRead(char32_t c) const;

    struct Impl;

private:
    explicit TextModels(std::unique_ptr<Impl> impl);
    friend std::shared_ptr<const TextModels> loadTextModels(const QString&);
    std::unique_ptr<Impl> impl_;
};

// Starts creating the shared sessions for the model folder (empty = the installed one) on a
// background thread, unless they exist or are being created; returns at once.
void prepareTextModels(const QString& folder = {});

// The shared sessions for the model folder (empty = the installed one), waiting for them
// when they are still being created. Throws DetectionError with a description naming what
// is missing and how to install it when the runtime or a network cannot be loaded; a later
// call tries again.
std::shared_ptr<const TextModels> textModels(const QString& folder = {});

// Loads the runtime library at `path` once per process; throws DetectionError when it is
// missing or unusable. textModels() calls it with the installed library.
void loadRuntime(const QString& path);

// Opens the runtime library at `path` and checks that it offers the interface this program
// was built for, without making it the one in use; throws DetectionError naming the file
// and how to install it when it is missing or unusable.
const OrtApi* openRuntime(const QString& path);

// Processor cores this process may run on (its affinity mask), at least 1.
int availableCores();

// Number of threads one inference uses.
int inferenceThreads();

} // namespace pardella::neural
