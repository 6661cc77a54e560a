// What the fuzz targets share: Qt on the offscreen platform (fonts and QPainter need a
// QGuiApplication) and a reader that takes values from the front of the input.
#pragma once

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace pardella::fuzz {

inline void startQt()
{
    static int argc = 1;
    static char name[] = "fuzzer";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static std::unique_ptr<QGuiApplication> app(new QGuiApplication(argc, argv));
    }
}

// Values taken from the front of the input; zeros once it is used up.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    template <typename T>
    T take()
    {
        T value{};
        const size_t n = std::min(sizeof(T), size_);
        std::memcpy(&value, data_, n);
        data_ += n;
        size_ -= n;
        return value;
    }
    QByteArray takeBytes(size_t n)
    {
        n = std::min(n, size_);
        QByteArray out(reinterpret_cast<const char*>(data_), qsizetype(n));
        data_ += n;
        size_ -= n;
        return out;
    }
    const uint8_t* rest() const { return data_; }
    size_t restSize() const { return size_; }

private:
    const uint8_t* data_;
    size_t size_;
};

// A small image of the format and size the input asks for, filled with the input's bytes.
inline QImage imageFrom(Input& in)
{
    static const QImage::Format formats[] = {QImage::Format_RGBA8888_Premultiplied, QImage::Format_ARGB32,
                                             QImage::Format_RGB888, QImage::Format_Grayscale8,
                                             QImage::Format_RGBA8888, QImage::Format_Mono};
    const auto format = formats[in.take<uint8_t>() % (sizeof formats / sizeof formats[0])];
    const int w = 1 + in.take<uint8_t>() % 200;
    const int h = 1 + in.take<uint8_t>() % 200;
    QImage image(w, h, format);
    if (image.isNull())
        return image;
    uchar* bits = image.bits();
    const size_t total = size_t(image.sizeInBytes());
    for (size_t i = 0; i < total; ++i)
        bits[i] = in.restSize() ? in.take<uint8_t>() : uint8_t(i * 31);
    return image;
}

} // namespace pardella::fuzz
