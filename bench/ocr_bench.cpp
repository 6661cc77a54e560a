// Wall time of text recognition on generated images (a 1170x2532 phone chat screenshot, a
// 1600x1000 form, a 4032x3024 photo of a document), next to the tesseract command-line tool
// reading the same PNG with the same languages.
#include "detection/TextRecognizer.h"
#include "ocr_fixtures.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <map>

using namespace pardella;

namespace {

const QStringList kPreferred{"zh-CN"};

struct Images {
    QTemporaryDir dir;
    std::map<int, ocrfix::Fixture> fixtures;
    std::map<int, QString> files;

    static Images& get()
    {
        static Images images;
        return images;
    }

private:
    Images()
    {
        fixtures.emplace(0, ocrfix::lightChat(21));
        fixtures.emplace(1, ocrfix::form(21));
        fixtures.emplace(2, ocrfix::photo(21));
        for (auto& [k, fx] : fixtures) {
            files[k] = dir.filePath(fx.name + ".png");
            fx.image.save(files[k]);
        }
        recognizeText(fixtures.at(0).image, kPreferred); // load the models and engines
    }
};

const char* const kNames[] = {"chat_1170x2532", "form_1600x1000", "photo_4032x3024"};

void BM_Recognize(benchmark::State& state)
{
    const auto& fx = Images::get().fixtures.at(int(state.range(0)));
    size_t lines = 0;
    for (auto _ : state)
        lines = recognizeText(fx.image, kPreferred).size();
    state.SetLabel(kNames[state.range(0)]);
    state.counters["lines"] = double(lines);
}

void BM_TesseractCli(benchmark::State& state)
{
    const QString file = Images::get().files.at(int(state.range(0)));
    const QString languages = tesseractLanguagesFor(recognitionLanguagesFor(kPreferred), installedTesseractLanguages());
    for (auto _ : state) {
        QProcess proc;
        proc.start("tesseract", {file, "-", "-l", languages});
        proc.waitForFinished(600000);
        benchmark::DoNotOptimize(proc.readAllStandardOutput());
    }
    state.SetLabel(kNames[state.range(0)]);
}

BENCHMARK(BM_Recognize)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_TesseractCli)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

PARDELLA_BENCHMARK_MAIN()
