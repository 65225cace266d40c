// The PNG path: fixtures of every colour type and bit depth are written here with libpng itself,
// decoded through our path and compared with pixels worked out from the samples; encoding is read
// back with libpng. Broken inputs must fail with one logged error and no stray writes.
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/ImageDecodeTarget.h"
#include "Runtime/Textures/PNGImage.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "Tests/TestSupport/UniqueTempPath.h"

namespace
{
// Checks PNG decoding and encoding against libpng as an independent second opinion. WriteFixture
// and ExpectedARGB compute their pixels from the same Sample, PaletteIndex and PaletteEntry
// formulas, so no reference images are stored and a change to a formula moves both sides together.
// Decoder tests feed those bytes to LoadPNGIntoImage, or to DecodePNG with a FixedViewTarget when
// the destination itself is under test. Encoder tests go the other way, and ReadWithLibpng returns
// the raw rows. PNG stores the top row first and the engine's images the bottom row first, so
// pixel comparisons have to flip y.
struct PngFixture
{
    // Becomes the suffix of the generated test name, so it must be unique in the list and hold
    // only letters, digits and underscores.
    const char* name;
    int colorType;
    int bitDepth;
    bool interlaced;
    bool transparency; // palette only: a tRNS chunk for the first three entries
};

const int kWidth = 13, kHeight = 7; // odd sizes leave the interlace passes partly filled

// Samples stored per pixel, which sets the row size and the bit offsets in WriteFixture. A palette
// pixel stores one index, however many channels its colour has.
int ChannelCount(int colorType)
{
    switch (colorType)
    {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1; // palette index
    }
}

// A repeatable pattern that fits the bit depth: Sample(1, 0, 0, 4) is 3180 % 16 = 12. All the
// factors are odd, so even at 1 bit neighbouring pixels differ, giving a checkerboard.
int Sample(int x, int y, int c, int bitDepth)
{
    return (x * 3109 + y * 1733 + c * 5923 + 71) % (1 << bitDepth);
}

const int kPaletteSize = 6;
// The casts wrap on purpose-neutral terms for both sides: entry 5 has blue 17 * 25 = 425, which is
// stored as 169. Writer and expectation call this same function, so they agree on the wrapped
// value.
png_color PaletteEntry(int i) { return {png_byte(40 * i + 5), png_byte(255 - 30 * i), png_byte(17 * i * i)}; }
// Stays below the number of entries WriteFixture puts in the palette. At 8 bits pixel (5, 2) gives
// 11 % 6 = 5; at 2 bits the modulus drops to 4.
int PaletteIndex(int x, int y, int bitDepth) { return (x + 3 * y) % std::min(kPaletteSize, 1 << bitDepth); }
// Fully clear, half and mostly opaque. Entries from the fourth on have no value here and count as
// opaque.
const png_byte kTransparency[3] = {0, 128, 200};

// Writes the fixture with libpng's own writer, top row first as PNG stores it.
std::vector<uint8_t> WriteFixture(const PngFixture& f)
{
    std::vector<uint8_t> bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here with a non-zero value, so this must be set up
    // before the calls below that can fail.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng failed to write the fixture";
        // The empty result is what the decode test checks for, so a broken fixture is not blamed
        // on the decoder.
        return {};
    }
    // Sends the output to memory: libpng hands the vector's address back through png_get_io_ptr
    // for each piece it writes.
    png_set_write_fn(
        png, &bytes,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            out->insert(out->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, kWidth, kHeight, f.bitDepth, f.colorType,
                 f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (f.colorType == PNG_COLOR_TYPE_PALETTE)
    {
        // A palette may not hold more entries than the bit depth can index.
        const int entries = std::min(kPaletteSize, 1 << f.bitDepth);
        // Sized for the largest case; at lower depths only the first entries are filled, and only
        // those are passed on. At 1 bit that is two.
        png_color palette[kPaletteSize];
        for (int i = 0; i < entries; ++i)
            palette[i] = PaletteEntry(i);
        png_set_PLTE(png, info, palette, entries);
        // The three alpha values need at least three palette entries, so a transparent fixture
        // needs a depth of 2 bits or more.
        if (f.transparency)
            png_set_tRNS(png, info, kTransparency, 3, nullptr);
    }
    // Writes the signature and the header chunks, so the palette and its transparency must already
    // be set.
    png_write_info(png, info);

    const int channels = ChannelCount(f.colorType);
    // Rows are padded to whole bytes: 13 pixels at 1 bit take (13 + 7) / 8 = 2 bytes, at 4 bits 7,
    // and 16-bit RGB takes 78.
    const size_t rowBytes = (size_t(kWidth) * channels * f.bitDepth + 7) / 8;
    // The zero fill matters because samples narrower than a byte are ORed into place.
    std::vector<std::vector<uint8_t>> rows(kHeight, std::vector<uint8_t>(rowBytes, 0));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < channels; ++c)
            {
                const int v = f.colorType == PNG_COLOR_TYPE_PALETTE ? PaletteIndex(x, y, f.bitDepth)
                                                                    : Sample(x, y, c, f.bitDepth);
                // Position of the sample from the start of the row, with the leftmost pixel in the
                // high bits. At 2 bits, grey pixel 5 starts at bit 10: byte 1, shifted left by 8 -
                // 2 - 2 = 4. At 8 bits the shift is 0.
                const size_t bit = size_t(x * channels + c) * f.bitDepth;
                if (f.bitDepth == 16)
                {
                    // PNG stores 16-bit samples high byte first.
                    rows[y][bit / 8] = uint8_t(v >> 8);
                    rows[y][bit / 8 + 1] = uint8_t(v);
                }
                else
                    rows[y][bit / 8] |= uint8_t(v << (8 - f.bitDepth - bit % 8));
            }
    // png_write_image wants every row at once, because an interlaced image is written in several
    // passes over the same rows.
    std::vector<png_bytep> pointers;
    for (auto& row : rows)
        pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

// The ARGB32 bytes the decoder must give for pixel (x, y) of the fixture.
std::vector<uint8_t> ExpectedARGB(const PngFixture& f, int x, int y)
{
    // Stretches a sample to 0-255. A 4-bit 12 becomes 12 * 255 / 15 = 204 and a 2-bit 2 becomes
    // 170. The division is exact for 1, 2 and 4 bits, and 8-bit values pass unchanged.
    auto to8 = [&](int v) {
        if (f.bitDepth == 16)
            return v >> 8; // 16-bit channels keep their high byte
        return v * 255 / ((1 << f.bitDepth) - 1);
    };
    switch (f.colorType)
    {
    case PNG_COLOR_TYPE_GRAY:
    {
        const int g = to8(Sample(x, y, 0, f.bitDepth));
        return {255, uint8_t(g), uint8_t(g), uint8_t(g)};
    }
    case PNG_COLOR_TYPE_GRAY_ALPHA:
    {
        // PNG puts alpha after the grey sample, while ARGB32 wants it first.
        const int g = to8(Sample(x, y, 0, f.bitDepth)), a = to8(Sample(x, y, 1, f.bitDepth));
        return {uint8_t(a), uint8_t(g), uint8_t(g), uint8_t(g)};
    }
    case PNG_COLOR_TYPE_RGB:
        return {255, uint8_t(to8(Sample(x, y, 0, f.bitDepth))), uint8_t(to8(Sample(x, y, 1, f.bitDepth))),
                uint8_t(to8(Sample(x, y, 2, f.bitDepth)))};
    case PNG_COLOR_TYPE_RGB_ALPHA:
        // Alpha is sample 3 in the file but byte 0 in the result.
        return {uint8_t(to8(Sample(x, y, 3, f.bitDepth))), uint8_t(to8(Sample(x, y, 0, f.bitDepth))),
                uint8_t(to8(Sample(x, y, 1, f.bitDepth))), uint8_t(to8(Sample(x, y, 2, f.bitDepth)))};
    default:
    {
        const int i = PaletteIndex(x, y, f.bitDepth);
        const png_color c = PaletteEntry(i);
        // Only the alpha changes; a fully clear entry keeps its red, green and blue, so the
        // decoder must not blank or premultiply them.
        const uint8_t a = (f.transparency && i < 3) ? kTransparency[i] : 255;
        return {a, c.red, c.green, c.blue};
    }
    }
}

// Reads a PNG with libpng directly: IHDR fields and 8-bit rows, top row first.
struct DecodedPng
{
    png_uint_32 width = 0, height = 0;
    // No PNG has colour type -1, so a failed read also fails the comparisons made by the caller.
    int colorType = -1, bitDepth = 0;
    std::vector<std::vector<uint8_t>> rows;
};

// Asks libpng for no conversions, so the rows hold the samples exactly as the file orders them.
// That is what lets the encoder tests check the byte order.
DecodedPng ReadWithLibpng(const std::vector<uint8_t>& bytes)
{
    // libpng keeps only a pointer to this cursor, which in turn points into the caller's bytes, so
    // both must last until the read struct is destroyed.
    struct Cursor
    {
        const uint8_t* p;
        size_t left;
    } cursor = {bytes.data(), bytes.size()};
    DecodedPng out;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        ADD_FAILURE() << "libpng could not read our PNG";
        // Returns a fresh record, not the partly filled one.
        return DecodedPng();
    }
    png_set_read_fn(png, &cursor, [](png_structp p, png_bytep data, png_size_t n) {
        Cursor* c = static_cast<Cursor*>(png_get_io_ptr(p));
        // png_error does not return, so the copy below cannot run past the end of the input.
        if (n > c->left)
            png_error(p, "short");
        std::memcpy(data, c->p, n);
        c->p += n;
        c->left -= n;
    });
    png_read_info(png, info);
    png_get_IHDR(png, info, &out.width, &out.height, &out.bitDepth, &out.colorType, nullptr, nullptr, nullptr);
    // Height and row size are known only once png_read_info has run. A 2x2 RGB image gives two
    // rows of 6 bytes.
    out.rows.assign(out.height, std::vector<uint8_t>(png_get_rowbytes(png, info)));
    std::vector<png_bytep> pointers;
    for (auto& row : out.rows)
        pointers.push_back(row.data());
    png_read_image(png, pointers.data());
    // Reads on to the end chunk, so a file that stops after its pixels is reported as an error.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return out;
}

// The base for the broken-input cases, which rely on its layout: 8 signature bytes, a 25-byte
// header chunk, image data, then a 12-byte end chunk.
std::vector<uint8_t> SmallRGBPng()
{
    return WriteFixture({"rgb8", PNG_COLOR_TYPE_RGB, 8, false, false});
}

// A target that hands back a fixed view, to exercise the decoders' checks of the destination.
class FixedViewTarget : public ImageDecodeTarget
{
public:
    // The view points at the test's own buffer, which must outlive the target.
    explicit FixedViewTarget(ImageReference view) : m_View(view) {}
    // Ignores the requested size and format, so a mismatch can be noticed only if the decoder
    // inspects the view it gets back.
    ImageReference Prepare(int, int, TextureFormat) override
    {
        ++prepared;
        return m_View;
    }
    int prepared = 0;

private:
    ImageReference m_View;
};
} // namespace

class PNGDecodeFixtures : public ::testing::TestWithParam<PngFixture>
{
};

TEST_P(PNGDecodeFixtures, DecodesToARGB32BottomRowFirst)
{
    const PngFixture& f = GetParam();
    const std::vector<uint8_t> bytes = WriteFixture(f);
    ASSERT_FALSE(bytes.empty());
    LogCapture log;
    Image image;
    ASSERT_TRUE(LoadPNGIntoImage(image, bytes.data(), bytes.size()));
    EXPECT_TRUE(log.NothingLogged());
    ASSERT_EQ(image.GetWidth(), kWidth);
    ASSERT_EQ(image.GetHeight(), kHeight);
    ASSERT_EQ(image.GetFormat(), kTexFormatARGB32);
    // Counts wrong pixels so that only the first three are printed.
    int mismatches = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            // PNG row 0 is the image's last row: with a height of 7, y = 0 reads row 6.
            const uint8_t* p = image.GetRowPtr(kHeight - 1 - y) + x * 4;
            const std::vector<uint8_t> want = ExpectedARGB(f, x, y);
            if (std::vector<uint8_t>(p, p + 4) != want && mismatches++ < 3)
                ADD_FAILURE() << "pixel " << x << "," << y << ": got " << int(p[0]) << " " << int(p[1]) << " "
                              << int(p[2]) << " " << int(p[3]) << ", want " << int(want[0]) << " " << int(want[1])
                              << " " << int(want[2]) << " " << int(want[3]);
        }
}

// Covers sub-byte, 8-bit and 16-bit samples, then repeats several layouts interlaced. The
// interlaced palette case also carries transparency.
INSTANTIATE_TEST_SUITE_P(
    EveryColourTypeAndDepth, PNGDecodeFixtures,
    ::testing::Values(PngFixture{"grey1", PNG_COLOR_TYPE_GRAY, 1, false, false},
                      PngFixture{"grey2", PNG_COLOR_TYPE_GRAY, 2, false, false},
                      PngFixture{"grey4", PNG_COLOR_TYPE_GRAY, 4, false, false},
                      PngFixture{"grey8", PNG_COLOR_TYPE_GRAY, 8, false, false},
                      PngFixture{"grey16", PNG_COLOR_TYPE_GRAY, 16, false, false},
                      PngFixture{"greyAlpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false},
                      PngFixture{"greyAlpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false},
                      PngFixture{"palette1", PNG_COLOR_TYPE_PALETTE, 1, false, false},
                      PngFixture{"palette4", PNG_COLOR_TYPE_PALETTE, 4, false, false},
                      PngFixture{"palette8", PNG_COLOR_TYPE_PALETTE, 8, false, false},
                      PngFixture{"palette8Transparent", PNG_COLOR_TYPE_PALETTE, 8, false, true},
                      PngFixture{"palette2Transparent", PNG_COLOR_TYPE_PALETTE, 2, false, true},
                      PngFixture{"rgb8", PNG_COLOR_TYPE_RGB, 8, false, false},
                      PngFixture{"rgb16", PNG_COLOR_TYPE_RGB, 16, false, false},
                      PngFixture{"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false},
                      PngFixture{"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false},
                      PngFixture{"interlacedGrey4", PNG_COLOR_TYPE_GRAY, 4, true, false},
                      PngFixture{"interlacedPalette8", PNG_COLOR_TYPE_PALETTE, 8, true, true},
                      PngFixture{"interlacedRgb16", PNG_COLOR_TYPE_RGB, 16, true, false},
                      PngFixture{"interlacedRgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, true, false},
                      PngFixture{"interlacedGreyAlpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, true, false}),
    [](const ::testing::TestParamInfo<PngFixture>& info) { return std::string(info.param.name); });

TEST(PNGDecode, BrokenDataFailsWithOneLoggedError)
{
    const std::vector<uint8_t> good = SmallRGBPng();
    std::vector<uint8_t> badCrc = good;
    // The last 12 bytes are the end chunk and the 4 before them the data checksum, so this hits
    // the last four bytes of the compressed data.
    badCrc[good.size() - 20] ^= 0x5A; // inside the image data, past the header chunks
    // The first byte comes out as 7, which cannot start a PNG signature.
    std::vector<uint8_t> random(200);
    for (size_t i = 0; i < random.size(); ++i)
        random[i] = uint8_t(i * 131 + 7);
    // A header that claims 20000 x 20000 pixels, with a correct checksum.
    std::vector<uint8_t> huge = good;
    const uint8_t size[8] = {0, 0, 0x4E, 0x20, 0, 0, 0x4E, 0x20};
    // Width and height sit at bytes 16-23, big-endian, after the signature, the chunk length and
    // the chunk type.
    std::memcpy(&huge[16], size, 8);
    // A chunk's checksum covers its type and data: 4 + 13 = 17 bytes from offset 12. Left stale,
    // it would make the header fail as corrupt before its size was looked at.
    const uLong crc = crc32(0, &huge[12], 17);
    huge[29] = uint8_t(crc >> 24);
    huge[30] = uint8_t(crc >> 16);
    huge[31] = uint8_t(crc >> 8);
    huge[32] = uint8_t(crc);

    // The signature is 8 bytes long, so 7 bytes are not a PNG at all, while exactly 8 pass that
    // test and fail later. Dropping only the last 12 bytes leaves all the pixels intact, yet the
    // load must still fail.
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"empty", {}, "not a PNG image"},
        {"seven signature bytes", std::vector<uint8_t>(good.begin(), good.begin() + 7), "not a PNG image"},
        {"random bytes", random, "not a PNG image"},
        {"signature only", std::vector<uint8_t>(good.begin(), good.begin() + 8), "decoding failed"},
        {"cut in the image data", std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2)),
         "decoding failed"},
        {"cut before the end chunk", std::vector<uint8_t>(good.begin(), good.end() - 12), "decoding failed"},
        {"corrupt image data", badCrc, "decoding failed"},
        {"oversized header", huge, "out of range"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Image image;
        // The empty case passes a null pointer with size 0.
        EXPECT_FALSE(LoadPNGIntoImage(image, c.bytes.empty() ? nullptr : c.bytes.data(), c.bytes.size()));
        EXPECT_TRUE(log.ExactlyOneError(c.message));
        EXPECT_EQ(image.GetWidth() > kMaxDecodedImageSize, false);
    }
}

TEST(PNGDecode, DestinationIsCheckedBeforeAnyRowIsWritten)
{
    const std::vector<uint8_t> good = SmallRGBPng();
    // Big enough for the full picture, so a wrongly accepted view would overwrite 0xEE bytes here
    // instead of unrelated memory.
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4, 0xEE);
    // Apart from the null view, each case spoils one property. The last one has the right size and
    // format but 39 bytes per row where 13 ARGB32 pixels need 52.
    struct Case
    {
        const char* name;
        ImageReference view;
        const char* message;
    } cases[] = {
        {"no pixels", ImageReference(), "could not allocate"},
        {"too narrow", ImageReference(kWidth - 1, kHeight, (kWidth - 1) * 4, kTexFormatARGB32, pixels.data()),
         "does not match"},
        {"too short", ImageReference(kWidth, kHeight - 1, kWidth * 4, kTexFormatARGB32, pixels.data()), "does not match"},
        {"wrong format", ImageReference(kWidth, kHeight, kWidth * 4, kTexFormatRGBA32, pixels.data()), "does not match"},
        {"rows too short", ImageReference(kWidth, kHeight, kWidth * 3, kTexFormatARGB32, pixels.data()),
         "does not match"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        FixedViewTarget target(c.view);
        EXPECT_FALSE(DecodePNG(good.data(), good.size(), target));
        // The target is asked exactly once; a rejected view does not lead to a second request.
        EXPECT_EQ(target.prepared, 1);
        EXPECT_TRUE(log.ExactlyOneError(c.message));
        for (uint8_t b : pixels)
            ASSERT_EQ(b, 0xEE);
    }
}

TEST(PNGEncode, WritesRGBOrRGBATopRowFirst)
{
    // Expected rows list the second source row first. Formats without alpha become RGB; Alpha8
    // becomes RGBA with black colour and the byte as alpha.
    struct Case
    {
        const char* name;
        TextureFormat format;
        std::vector<uint8_t> pixels; // 2x2, bottom row first
        int colorType;
        std::vector<std::vector<uint8_t>> rows; // PNG rows, top first
    } cases[] = {
        {"RGB24", kTexFormatRGB24, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, PNG_COLOR_TYPE_RGB,
         {{7, 8, 9, 10, 11, 12}, {1, 2, 3, 4, 5, 6}}},
        // 0xFFFF -> F8 FC F8; 0x0821 -> R 1 -> 0x08, G 1 -> 0x04, B 1 -> 0x08.
        {"RGB565", kTexFormatRGB565, {0xFF, 0xFF, 0x21, 0x08, 0, 0, 0x00, 0xF8}, PNG_COLOR_TYPE_RGB,
         {{0, 0, 0, 0xF8, 0, 0}, {0xF8, 0xFC, 0xF8, 0x08, 0x04, 0x08}}},
        {"ARGB32 puts alpha last", kTexFormatARGB32, {10, 1, 2, 3, 20, 4, 5, 6, 30, 7, 8, 9, 40, 10, 11, 12},
         PNG_COLOR_TYPE_RGB_ALPHA, {{7, 8, 9, 30, 10, 11, 12, 40}, {1, 2, 3, 10, 4, 5, 6, 20}}},
        {"Alpha8", kTexFormatAlpha8, {1, 2, 3, 4}, PNG_COLOR_TYPE_RGB_ALPHA,
         {{0, 0, 0, 3, 0, 0, 0, 4}, {0, 0, 0, 1, 0, 0, 0, 2}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Two rows, so half the bytes is the row size: 6 for RGB24, 4 for RGB565, 2 for Alpha8.
        ImageReference view(2, 2, int(c.pixels.size() / 2), c.format, const_cast<uint8_t*>(c.pixels.data()));
        dynamic_array<uint8_t> buffer(kMemDynamicArray);
        ASSERT_TRUE(ConvertImageToPNGBuffer(view, buffer));
        const DecodedPng png = ReadWithLibpng(std::vector<uint8_t>(buffer.begin(), buffer.end()));
        EXPECT_EQ(png.width, 2u);
        EXPECT_EQ(png.height, 2u);
        EXPECT_EQ(png.bitDepth, 8);
        EXPECT_EQ(png.colorType, c.colorType);
        EXPECT_EQ(png.rows, c.rows);
    }
}

TEST(PNGEncode, RoundTripsThroughTheDecoderAndSavesFiles)
{
    // ARGB32 is what the decoder produces, so the bytes can be compared without a conversion.
    Image image(37, 19, kTexFormatARGB32);
    // i * 7 alone repeats every 256 bytes; adding i >> 5 keeps distant rows different, so
    // misplaced rows would show. Alpha varies too, so colours must survive under low alpha.
    for (int i = 0; i < 37 * 19 * 4; ++i)
        image.GetImageData()[i] = uint8_t(i * 7 + (i >> 5));
    dynamic_array<uint8_t> buffer(kMemDynamicArray);
    ASSERT_TRUE(ConvertImageToPNGBuffer(image, buffer));
    Image decoded;
    ASSERT_TRUE(LoadPNGIntoImage(decoded, buffer.data(), buffer.size()));
    ASSERT_EQ(decoded.GetWidth(), 37);
    ASSERT_EQ(decoded.GetHeight(), 19);
    EXPECT_EQ(std::memcmp(decoded.GetImageData(), image.GetImageData(), 37 * 19 * 4), 0);

    const std::string path = UniqueTempPath("mirel_png_save_test", ".png");
    ASSERT_TRUE(image.SaveAsPNG(path));
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> saved((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Saving to a file must give the same bytes as encoding to a buffer.
    EXPECT_EQ(saved, std::vector<uint8_t>(buffer.begin(), buffer.end()));
    std::remove(path.c_str());

    LogCapture log;
    EXPECT_FALSE(image.SaveAsPNG("/nonexistent-folder/mirel/out.png"));
    // The path was writable above, so this failure comes from the empty image.
    EXPECT_FALSE(Image().SaveAsPNG(path));
}
