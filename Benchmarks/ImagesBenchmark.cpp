// Image decoding through our PNG and JPEG paths against libpng and libjpeg-turbo called directly
// on the same 1024x1024 pictures, and the blitter's main conversions per megapixel against a
// plain per-pixel loop.
#include <benchmark/benchmark.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "Runtime/Textures/Blitter.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/ImageDecodeTarget.h"
#include "Runtime/Textures/JPEGImage.h"
#include "Runtime/Textures/PNGImage.h"

namespace
{
// Times the engine's image decoders and blitter beside direct library calls and hand-written loops
// on pictures of the same size. Both codecs get the same generated picture, encoded once on first
// use and cached, and the benchmarks fetch it before their timing loops so that encoding is not
// measured. The library decoders write their rows in reverse order, which makes the flip part of
// the measured work. The blit benchmarks count source pixels, so conversions and halvings report
// on the same scale.
const int kSide = 1024;

// A photo-like picture: smooth gradients with some texture, so both codecs have real work.
std::vector<uint8_t> MakePicture()
{
    std::vector<uint8_t> rgb(size_t(kSide) * kSide * 3);
    // A fixed start makes the picture the same on every run.
    uint32_t noise = 12345;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
        {
            // A linear congruential step that relies on unsigned arithmetic wrapping at 32 bits;
            // the top bits are the ones used below.
            noise = noise * 1664525u + 1013904223u;
            uint8_t* p = &rgb[(size_t(y) * kSide + x) * 3];
            // The gradient spans 0 to 255 across the width and the noise adds 0 to 15. The mask
            // wraps the sum, so 255 + 15 = 270 becomes 14.
            p[0] = uint8_t((x / 4 + (noise >> 28)) & 0xFF);
            p[1] = uint8_t((y / 4 + ((x * y) >> 12)) & 0xFF);
            p[2] = uint8_t(((x + y) / 8 + (noise >> 29)) & 0xFF);
        }
    return rgb;
}

const std::vector<uint8_t>& PngBytes()
{
    // The static is built on the first call and lives until the program ends, so the returned
    // reference stays valid.
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> picture = MakePicture(), out;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // A lambda can only become a libpng callback if it captures nothing, so the output vector
        // is handed over as the I/O pointer and fetched back inside.
        png_set_write_fn(
            png, &out,
            [](png_structp p, png_bytep d, png_size_t n) {
                auto* o = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
                o->insert(o->end(), d, d + n);
            },
            nullptr);
        png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < kSide; ++y)
            png_write_row(png, &picture[size_t(y) * kSide * 3]);
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        return out;
    }();
    return bytes;
}

const std::vector<uint8_t>& JpegBytes()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> picture = MakePicture();
        jpeg_compress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_compress(&cinfo);
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        // libjpeg allocates this buffer and may replace it as the data grows, so the pointer and
        // size are final only after jpeg_finish_compress.
        jpeg_mem_dest(&cinfo, &buffer, &size);
        cinfo.image_width = kSide;
        cinfo.image_height = kSide;
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        // The defaults depend on the input colour space, so that is set first; the quality comes
        // after because this call resets it.
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, 90, TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        // jpeg_write_scanlines advances next_scanline, which is what ends the loop.
        while (cinfo.next_scanline < cinfo.image_height)
        {
            JSAMPROW row = &picture[size_t(cinfo.next_scanline) * kSide * 3];
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
        // The bytes are copied out before the malloc-allocated buffer is freed; destroying the
        // compressor does not free it.
        std::vector<uint8_t> out(buffer, buffer + size);
        jpeg_destroy_compress(&cinfo);
        free(buffer);
        return out;
    }();
    return bytes;
}

void DecodePngOurs(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = PngBytes();
    Image image; // reused across iterations, as a texture reuses its pixel block
    for (auto _ : state)
    {
        if (!LoadPNGIntoImage(image, bytes.data(), bytes.size()))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image.GetImageData());
    }
}

// libpng with the same output: 8-bit A, R, G, B, rows bottom first, into a preallocated buffer.
void DecodePngLibpng(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = PngBytes();
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
    std::vector<png_bytep> rows(kSide);
    // The file's row 0 goes to buffer row 1023, at byte 1023 x 4096, and row 1023 goes to the
    // start, so libpng flips the picture as it decodes.
    for (int k = 0; k < kSide; ++k)
        rows[size_t(k)] = &pixels[size_t(kSide - 1 - k) * kSide * 4];
    // Read position in the encoded bytes, set back to the start for each decode.
    struct Cursor
    {
        const uint8_t* p;
        size_t left;
    };
    for (auto _ : state)
    {
        Cursor cursor = {bytes.data(), bytes.size()};
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // libpng reports errors by jumping back here with a nonzero value, so this must be set
        // before any call that may fail while reading.
        if (setjmp(png_jmpbuf(png)))
        {
            png_destroy_read_struct(&png, &info, nullptr);
            state.SkipWithError("libpng failed");
            break;
        }
        png_set_read_fn(png, &cursor, [](png_structp p, png_bytep out, png_size_t n) {
            Cursor* c = static_cast<Cursor*>(png_get_io_ptr(p));
            // png_error does not return, so a read past the end never reaches the copy.
            if (n > c->left)
                png_error(p, "short");
            std::memcpy(out, c->p, n);
            c->p += n;
            c->left -= n;
        });
        png_read_info(png, info);
        png_set_strip_16(png);
        png_set_packing(png);
        png_set_swap_alpha(png);
        // Puts an opaque byte before each R, G, B triple, giving the A, R, G, B order.
        png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
        // Must follow the transform settings and precede the read: it applies them to the row
        // layout, which grows from 3072 to 4096 bytes.
        png_read_update_info(png, info);
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void DecodeJpegOurs(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = JpegBytes();
    // Kept outside the loop so that later decodes can reuse the image object.
    Image image;
    for (auto _ : state)
    {
        if (!LoadJPEGIntoImage(image, bytes.data(), bytes.size()))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image.GetImageData());
    }
}

// libjpeg-turbo with its own memory source, R, G, B rows bottom first into a preallocated buffer.
void DecodeJpegLibjpeg(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = JpegBytes();
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 3);
    for (auto _ : state)
    {
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, bytes.data(), bytes.size());
        jpeg_read_header(&cinfo, TRUE);
        // Reading the header sets a default output colour space and starting the decompressor
        // fixes it, so the choice has to be made between the two.
        cinfo.out_color_space = JCS_EXT_RGB;
        jpeg_start_decompress(&cinfo);
        while (cinfo.output_scanline < cinfo.output_height)
        {
            JSAMPROW rows[4];
            const int first = int(cinfo.output_scanline);
            // Offers up to four rows per call but never beyond the picture: at scanline 1022 the
            // count would be 2. The library may return fewer rows than offered, so each pass
            // starts again from output_scanline.
            const int count = std::min(4, kSide - first);
            // Scanline 0 goes to buffer row 1023. The batch starting at 1020 fills rows 3 down to
            // 0.
            for (int i = 0; i < count; ++i)
                rows[i] = &pixels[size_t(kSide - 1 - first - i) * kSide * 3];
            jpeg_read_scanlines(&cinfo, rows, JDIMENSION(count));
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(pixels.data());
    }
}

// ---------------------------------------------------------------------------------------------
// Blitter: one megapixel per iteration.
struct BlitCase
{
    TextureFormat src, dst;
    // Side of the square destination: kSide for a plain conversion, half of it for a halving.
    int dstSide;
    BlitMode mode;
};

void BlitOurs(benchmark::State& state, BlitCase c)
{
    Image src(kSide, kSide, c.src), dst(c.dstSide, c.dstSide, c.dst);
    // Covers whole rows as the image stores them. The first term repeats every 256 bytes, and the
    // shifted one changes every 2048, so the rows are not all alike.
    for (int i = 0; i < src.GetRowBytes() * kSide; ++i)
        src.GetImageData()[i] = uint8_t(i * 31 + (i >> 11));
    for (auto _ : state)
    {
        dst.BlitImage(src, c.mode);
        benchmark::DoNotOptimize(dst.GetImageData());
        // Makes the compiler treat the written pixels as observed, so it cannot drop the stores of
        // one iteration because the next overwrites them.
        benchmark::ClobberMemory();
    }
    // Counts source pixels, 1048576 per iteration, even when the destination has only a quarter as
    // many.
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}

// Plain per-pixel loops of the same conversions, for orientation.
void BlitPlainRGB24ToRGBA32(benchmark::State& state)
{
    std::vector<uint8_t> src(size_t(kSide) * kSide * 3, 7), dst(size_t(kSide) * kSide * 4);
    for (auto _ : state)
    {
        for (size_t i = 0, n = size_t(kSide) * kSide; i < n; ++i)
        {
            dst[i * 4 + 0] = src[i * 3 + 0];
            dst[i * 4 + 1] = src[i * 3 + 1];
            dst[i * 4 + 2] = src[i * 3 + 2];
            dst[i * 4 + 3] = 255;
        }
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}

void BlitPlainBGRA32ToRGB565(benchmark::State& state)
{
    std::vector<uint32_t> src(size_t(kSide) * kSide, 0x12345678);
    std::vector<uint16_t> dst(size_t(kSide) * kSide);
    for (auto _ : state)
    {
        for (size_t i = 0, n = src.size(); i < n; ++i)
        {
            const uint32_t p = src[i];
            // Keeps the top 5, 6 and 5 bits of red, green and blue, drops alpha and truncates.
            // 0x12345678 gives 0x3000 | 0x02A0 | 0x000F = 0x32AF.
            dst[i] = uint16_t(((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x001F));
        }
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}

void BlitPlainRGB565ToBGRA32(benchmark::State& state)
{
    std::vector<uint16_t> src(size_t(kSide) * kSide, 0x1234);
    std::vector<uint32_t> dst(size_t(kSide) * kSide);
    for (auto _ : state)
    {
        for (size_t i = 0, n = src.size(); i < n; ++i)
        {
            const uint32_t p = src[i];
            // Moves each field to the top of its byte and leaves the low bits zero, so full red
            // becomes 0xF8, not 0xFF. 0x1234 gives 0xFF1044A0.
            dst[i] = ((p << 8) & 0xF80000) | ((p << 5) & 0xFC00) | ((p << 3) & 0xF8) | 0xFF000000;
        }
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}

void BlitPlainHalveBGRA32(benchmark::State& state)
{
    const int half = kSide / 2;
    std::vector<uint8_t> src(size_t(kSide) * kSide * 4, 9), dst(size_t(half) * half * 4);
    for (auto _ : state)
    {
        for (int y = 0; y < half; ++y)
            for (int x = 0; x < half; ++x)
                for (int c = 0; c < 4; ++c)
                {
                    // t is the upper left pixel of a 2 x 2 block and b the one below it; adding 4
                    // bytes reaches the same channel of the pixel to the right.
                    const uint8_t* t = &src[(size_t(2 * y) * kSide + 2 * x) * 4 + c];
                    const uint8_t* b = t + size_t(kSide) * 4;
                    // Averages each row's pair, then the two results, rounding down each time: 1,
                    // 2 above 3, 4 gives 1 and 3, then 2, where the exact mean is 2.5.
                    dst[(size_t(y) * half + x) * 4 + c] = uint8_t((((t[0] + t[4]) >> 1) + ((b[0] + b[4]) >> 1)) >> 1);
                }
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}
} // namespace

BENCHMARK(DecodePngOurs)->Name("DecodePng1024@mirel")->Unit(benchmark::kMillisecond);
BENCHMARK(DecodePngLibpng)->Name("DecodePng1024@libpng")->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeJpegOurs)->Name("DecodeJpeg1024@mirel")->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeJpegLibjpeg)->Name("DecodeJpeg1024@libjpeg")->Unit(benchmark::kMillisecond);

// The capture binds one BlitCase to BlitOurs, so each conversion is registered as its own
// benchmark. The name before the @ matches that of the plain loop it is compared with.
BENCHMARK_CAPTURE(BlitOurs, rgb24_rgba32, BlitCase{kTexFormatRGB24, kTexFormatRGBA32, kSide, kBlitNoScale})
    ->Name("BlitRGB24ToRGBA32PerMegapixel@mirel")->Unit(benchmark::kMicrosecond);
BENCHMARK(BlitPlainRGB24ToRGBA32)->Name("BlitRGB24ToRGBA32PerMegapixel@plainloop")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BlitOurs, bgra32_rgb565, BlitCase{kTexFormatBGRA32, kTexFormatRGB565, kSide, kBlitNoScale})
    ->Name("BlitBGRA32ToRGB565PerMegapixel@mirel")->Unit(benchmark::kMicrosecond);
BENCHMARK(BlitPlainBGRA32ToRGB565)->Name("BlitBGRA32ToRGB565PerMegapixel@plainloop")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BlitOurs, rgb565_bgra32, BlitCase{kTexFormatRGB565, kTexFormatBGRA32, kSide, kBlitNoScale})
    ->Name("BlitRGB565ToBGRA32PerMegapixel@mirel")->Unit(benchmark::kMicrosecond);
BENCHMARK(BlitPlainRGB565ToBGRA32)->Name("BlitRGB565ToBGRA32PerMegapixel@plainloop")->Unit(benchmark::kMicrosecond);
// The halved destination side needs a scaling mode; the conversions above keep the size and use
// kBlitNoScale.
BENCHMARK_CAPTURE(BlitOurs, halve_bgra32, BlitCase{kTexFormatBGRA32, kTexFormatBGRA32, kSide / 2, kBlitScaleBilinear})
    ->Name("BlitHalveBGRA32PerMegapixel@mirel")->Unit(benchmark::kMicrosecond);
BENCHMARK(BlitPlainHalveBGRA32)->Name("BlitHalveBGRA32PerMegapixel@plainloop")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BlitOurs, halve_rgba32, BlitCase{kTexFormatRGBA32, kTexFormatRGBA32, kSide / 2, kBlitScaleBilinear})
    ->Name("BlitHalveRGBA32GenericPerMegapixel@mirel")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BlitOurs, argb4444_bgra32, BlitCase{kTexFormatARGB4444, kTexFormatBGRA32, kSide, kBlitNoScale})
    ->Name("BlitARGB4444ToBGRA32PerMegapixel@mirel")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BlitOurs, rgba32_alpha8, BlitCase{kTexFormatRGBA32, kTexFormatAlpha8, kSide, kBlitNoScale})
    ->Name("BlitRGBA32ToAlpha8PerMegapixel@mirel")->Unit(benchmark::kMicrosecond);
