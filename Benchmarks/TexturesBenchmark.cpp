// The mip chain of a 1024x1024 RGBA32 texture built by our CreateMipMap against stb_image_resize
// and pixman doing the same halvings, and the padded upload of a texture whose device size
// differs from its image (scaled main copy plus padded copy) per megapixel of image.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include <pixman.h>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/Textures/Assets/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tests/TestSupport/RecordingGfxDevice.h"

namespace
{
const int kSide = 1024;

std::vector<uint8_t> MakeChain()
{
    std::vector<uint8_t> chain(CalculateImageMipMapSize(kSide, kSide, kTexFormatRGBA32));
    uint32_t noise = 987654321;
    for (size_t i = 0; i < size_t(kSide) * kSide * 4; ++i)
    {
        noise = noise * 1664525u + 1013904223u;
        chain[i] = uint8_t(noise >> 24);
    }
    return chain;
}

// Halves level after level down to 1x1, each level right behind the previous one.
template<class Halve>
void HalveChain(uint8_t* chain, Halve halve)
{
    int w = kSide, h = kSide;
    uint8_t* level = chain;
    while (w > 1 || h > 1)
    {
        const int nw = std::max(w / 2, 1), nh = std::max(h / 2, 1);
        uint8_t* next = level + size_t(w) * h * 4;
        halve(level, w, h, next, nw, nh);
        level = next;
        w = nw;
        h = nh;
    }
}

void MipChain_mirel(benchmark::State& state)
{
    std::vector<uint8_t> chain = MakeChain();
    for (auto _ : state)
    {
        CreateMipMap(chain.data(), kSide, kSide, 1, kTexFormatRGBA32);
        benchmark::DoNotOptimize(chain.data());
    }
}
BENCHMARK(MipChain_mirel)->Name("MipChain1024RGBA32@mirel");

void MipChain_stb(benchmark::State& state)
{
    std::vector<uint8_t> chain = MakeChain();
    for (auto _ : state)
    {
        HalveChain(chain.data(), [](uint8_t* level, int w, int h, uint8_t* next, int nw, int nh) {
            stbir_resize_uint8(level, w, h, 0, next, nw, nh, 0, 4);
        });
        benchmark::DoNotOptimize(chain.data());
    }
}
BENCHMARK(MipChain_stb)->Name("MipChain1024RGBA32@stb");

void MipChain_pixman(benchmark::State& state)
{
    std::vector<uint8_t> chain = MakeChain();
    for (auto _ : state)
    {
        HalveChain(chain.data(), [](uint8_t* level, int w, int h, uint8_t* next, int nw, int nh) {
            pixman_image_t* source =
                pixman_image_create_bits(PIXMAN_a8b8g8r8, w, h, reinterpret_cast<uint32_t*>(level), w * 4);
            pixman_image_t* target =
                pixman_image_create_bits(PIXMAN_a8b8g8r8, nw, nh, reinterpret_cast<uint32_t*>(next), nw * 4);
            pixman_transform_t scale;
            pixman_transform_init_scale(&scale, pixman_double_to_fixed(double(w) / nw),
                                        pixman_double_to_fixed(double(h) / nh));
            pixman_image_set_transform(source, &scale);
            pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
            pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, 0, 0, 0, 0, 0, 0, nw, nh);
            pixman_image_unref(source);
            pixman_image_unref(target);
        });
        benchmark::DoNotOptimize(chain.data());
    }
}
BENCHMARK(MipChain_pixman)->Name("MipChain1024RGBA32@pixman");

// A 1000x600 mip-mapped texture on a device with restricted NPOT support: the upload builds the
// 1024x1024 scaled chain and the padded chain; counters give megapixels of image per second.
void PaddedUpload_mirel(benchmark::State& state)
{
    static bool started = (StartObjectModel(ObjectModelHost()), true);
    (void)started;
    ScopedRecordingGfxDevice device;
    GetGraphicsCaps().npot = kNPOTRestricted;
    Texture2D* texture = static_cast<Texture2D*>(ProduceObjectOfClass<Texture2D>(kMemTexture, kCreateObjectDefault));
    Object::AssignRuntimeInstanceID(texture);
    texture->Reset();
    texture->InitTexture(1000, 600, kTexFormatRGBA32, Texture2D::kMipMapFlag);
    std::fill(texture->GetRawImageData(), texture->GetRawImageData() + texture->GetCompleteImageSize(), uint8_t(77));
    for (auto _ : state)
    {
        texture->UploadToDevice(true);
        device.device.uploads.clear();
    }
    state.counters["Mpixel/s"] =
        benchmark::Counter(1000.0 * 600.0 / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    DestroySingleObject(texture);
}
BENCHMARK(PaddedUpload_mirel)->Name("PaddedUpload1000x600@mirel")->Unit(benchmark::kMillisecond);
} // namespace
