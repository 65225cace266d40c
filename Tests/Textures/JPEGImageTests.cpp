// The JPEG path against the library's own tool: each fixture under Tests/Fixtures/Images has its
// `djpeg` decode beside it, which our decode must match byte for byte (rows turned over).
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/ImageDecodeTarget.h"
#include "Runtime/Textures/JPEGImage.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Fixtures are looked up under MIREL_SOURCE_DIR. When that variable is unset the path starts at
// the current directory, so the tests must then run from the source root.
std::string FixturePath(const std::string& name)
{
    const char* root = std::getenv("MIREL_SOURCE_DIR");
    return std::string(root ? root : ".") + "/Tests/Fixtures/Images/" + name;
}

// A missing file records a non-fatal failure and yields an empty vector, so callers carry on with
// zero bytes.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file.good()) << "missing fixture " << path;
    // Stream buffer iterators copy raw bytes; formatted extraction would skip those that look like
    // whitespace.
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// A binary PPM (P6) or PGM (P5) as written by djpeg: width, height and the samples, top row first.
struct Pnm
{
    int width = 0, height = 0, channels = 0;
    std::vector<uint8_t> samples;
};

Pnm ReadPnm(const std::string& path)
{
    const std::vector<uint8_t> bytes = ReadFile(path);
    Pnm pnm;
    // Only the start of the file is parsed as text, clamped so that a file shorter than 64 bytes
    // is not read past its end.
    std::string header(bytes.begin(), bytes.begin() + long(std::min<size_t>(bytes.size(), 64)));
    std::istringstream in(header);
    std::string magic;
    int maxValue = 0;
    in >> magic >> pnm.width >> pnm.height >> maxValue;
    pnm.channels = magic == "P6" ? 3 : 1;
    // Extraction stops right after the digits of the maximum value, and exactly one whitespace
    // byte separates them from the samples. For the header "P6\n16 12\n255\n" the position is 12,
    // so the samples start at 13. Skipping more whitespace could swallow samples whose values
    // happen to be whitespace codes.
    const size_t start = size_t(in.tellg()) + 1;
    pnm.samples.assign(bytes.begin() + long(start), bytes.end());
    EXPECT_EQ(pnm.samples.size(), size_t(pnm.width) * pnm.height * pnm.channels) << path;
    return pnm;
}

// The size and format assertions come first because the loops index both buffers by the
// reference's dimensions. A failed assertion leaves only this helper, not the calling test.
void ExpectMatchesReference(const Image& image, const Pnm& reference)
{
    ASSERT_EQ(image.GetWidth(), reference.width);
    ASSERT_EQ(image.GetHeight(), reference.height);
    ASSERT_EQ(image.GetFormat(), kTexFormatRGB24);
    // Counts differing channel values so that only the first three are reported; a wholly wrong
    // decode would otherwise flood the output.
    int mismatches = 0;
    for (int y = 0; y < reference.height; ++y)
        for (int x = 0; x < reference.width; ++x)
        {
            // Scanline y is image row height - 1 - y; grey samples become three equal bytes.
            const uint8_t* got = image.GetRowPtr(reference.height - 1 - y) + x * 3;
            const uint8_t* want = &reference.samples[size_t(y * reference.width + x) * reference.channels];
            for (int c = 0; c < 3; ++c)
            {
                const uint8_t expected = reference.channels == 3 ? want[c] : want[0];
                if (got[c] != expected && mismatches++ < 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << " channel " << c << ": " << int(got[c])
                                  << " != " << int(expected);
            }
        }
}

// Hands the decoder a view chosen in advance, whatever size and format it asks for, so a test can
// offer a destination that does not fit the picture.
class FixedViewTarget : public ImageDecodeTarget
{
public:
    explicit FixedViewTarget(ImageReference view) : m_View(view) {}
    ImageReference Prepare(int, int, TextureFormat) override { return m_View; }

private:
    ImageReference m_View;
};
} // namespace

TEST(JPEGDecode, MatchesTheLibrarysOwnDecoder)
{
    const char* fixtures[][2] = {{"color16x12.jpg", "color16x12.ppm"},
                                 {"small3x2.jpg", "small3x2.ppm"},
                                 {"grey8x8.jpg", "grey8x8.pgm"},
                                 {"progressive16x12.jpg", "progressive16x12.ppm"}};
    for (const auto& f : fixtures)
    {
        SCOPED_TRACE(f[0]);
        const std::vector<uint8_t> jpeg = ReadFile(FixturePath(f[0]));
        LogCapture log;
        Image image;
        // A failed load ends the whole test, so the fixtures after it are not tried.
        ASSERT_TRUE(LoadJPEGIntoImage(image, jpeg.data(), jpeg.size()));
        EXPECT_TRUE(log.NothingLogged());
        ExpectMatchesReference(image, ReadPnm(FixturePath(f[1])));
    }
}

TEST(JPEGDecode, ThreeByTwoKeepsTrueRGBWithTheLastScanlineAtTheBottom)
{
    // The fixture's colours are red, green, blue over yellow, cyan, white; decoded values stay
    // within a few steps of them, and red must not come out as blue.
    const std::vector<uint8_t> jpeg = ReadFile(FixturePath("small3x2.jpg"));
    Image image;
    ASSERT_TRUE(LoadJPEGIntoImage(image, jpeg.data(), jpeg.size()));
    ASSERT_EQ(image.GetWidth(), 3);
    ASSERT_EQ(image.GetHeight(), 2);
    // The first index is the image row, counted from the bottom, so the picture's second scanline
    // is listed first.
    const int expected[2][3][3] = {{{255, 255, 0}, {0, 255, 255}, {255, 255, 255}}, // bottom row: last scanline
                                   {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}};
    // JPEG is lossy, so up to 12 steps of difference are accepted per channel. Swapped red and
    // blue would be off by about 255 in the pure red and blue pixels.
    for (int row = 0; row < 2; ++row)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(image.GetRowPtr(row)[x * 3 + c], expected[row][x][c], 12) << row << "," << x << "," << c;
}

TEST(JPEGDecode, TruncatedDataStillDecodesWithThePrematureEndWarning)
{
    const std::vector<uint8_t> jpeg = ReadFile(FixturePath("color16x12.jpg"));
    // Cut halfway through the entropy-coded data that follows the start-of-scan marker (FF DA).
    size_t scan = 0;
    for (size_t i = 0; i + 1 < jpeg.size() && scan == 0; ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            scan = i;
    // Zero means the marker was not found; it cannot be a real position, since a JPEG file begins
    // with FF D8.
    ASSERT_GT(scan, 0u);
    // Everything before the scan is kept, so the dimensions remain readable. With the marker at
    // 600 in an 800-byte file, the cut falls at 700.
    const std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + long(scan + (jpeg.size() - scan) / 2));
    LogCapture log;
    Image image;
    ASSERT_TRUE(LoadJPEGIntoImage(image, cut.data(), cut.size()));
    EXPECT_EQ(image.GetWidth(), 16);
    EXPECT_EQ(image.GetHeight(), 12);
    EXPECT_TRUE(log.ExactlyOne(kLogTypeWarning, "Premature end of JPEG file"));
}

TEST(JPEGDecode, BrokenDataFailsWithOneLoggedError)
{
    const std::vector<uint8_t> good = ReadFile(FixturePath("color16x12.jpg"));
    // The start-of-frame marker (FF C0) holds precision, then height and width as 16-bit values.
    std::vector<uint8_t> huge = good;
    // The bound keeps i + 8, the furthest byte patched below, inside the buffer.
    for (size_t i = 0; i + 8 < huge.size(); ++i)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0)
        {
            // The high byte comes first: 0x4E20 is 20000. Only the declared size changes; the
            // compressed data still belongs to the 16x12 picture.
            huge[i + 5] = 0x4E; // height 20000
            huge[i + 6] = 0x20;
            huge[i + 7] = 0x4E; // width 20000
            huge[i + 8] = 0x20;
            break;
        }
    // A valid start marker followed by 01, where the next marker's FF should be. The cast wraps
    // the values: i = 7 gives 260, stored as 4.
    std::vector<uint8_t> garbage = {0xFF, 0xD8};
    for (int i = 0; i < 100; ++i)
        garbage.push_back(uint8_t(i * 37 + 1));
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"empty", {}, "not a JPEG image"},
        {"a PNG signature", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, "not a JPEG image"},
        {"start marker only", {0xFF, 0xD8}, "LoadJPEG"},
        {"garbage after the start marker", garbage, "decoding failed"},
        {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 40), "LoadJPEG"},
        {"oversized frame", huge, "out of range"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Image image;
        // data() of an empty vector may or may not be null, so the empty case passes null
        // explicitly.
        EXPECT_FALSE(LoadJPEGIntoImage(image, c.bytes.empty() ? nullptr : c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(log.CountMatching(kLogTypeError, c.message), 1u);
        EXPECT_EQ(log.CountMatching(kLogTypeError, ""), 1u);
    }
}

TEST(JPEGDecode, FourComponentImagesAreRefused)
{
    // A CMYK picture written with the library itself decodes to four components per pixel.
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // The error handler must be in place before the compressor is created, because creation itself
    // can report errors through it.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, the library allocates the output itself and leaves it to the caller to
    // free.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = 8;
    cinfo.image_height = 8;
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_CMYK;
    // The defaults depend on the input colour space, so it has to be set first; for CMYK input
    // they keep four components in the file.
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(8 * 4, 100);
    // The library advances next_scanline on each write, so the same 32-byte row is written eight
    // times.
    while (cinfo.next_scanline < cinfo.image_height)
    {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    // Finishing flushes the remaining output and settles buffer and size, so neither may be read
    // earlier.
    jpeg_finish_compress(&cinfo);
    const std::vector<uint8_t> cmyk(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    free(buffer);

    LogCapture log;
    Image image;
    EXPECT_FALSE(LoadJPEGIntoImage(image, cmyk.data(), cmyk.size()));
    EXPECT_TRUE(log.ExactlyOneError("4 colour components are not supported"));
    // Refusal must leave the image without pixel storage.
    EXPECT_EQ(image.GetImageData(), nullptr);
}

TEST(JPEGDecode, DestinationIsCheckedBeforeAnyRowIsWritten)
{
    const std::vector<uint8_t> jpeg = ReadFile(FixturePath("color16x12.jpg"));
    // 768 bytes cover the largest view below, 12 rows of 64 bytes. The 0xEE fill makes a stray
    // write show up.
    std::vector<uint8_t> pixels(16 * 12 * 4, 0xEE);
    struct Case
    {
        const char* name;
        ImageReference view;
        const char* message;
    } cases[] = {
        {"no pixels", ImageReference(), "could not allocate"},
        {"smaller", ImageReference(8, 12, 24, kTexFormatRGB24, pixels.data()), "does not match"},
        {"wrong format", ImageReference(16, 12, 64, kTexFormatRGBA32, pixels.data()), "does not match"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        FixedViewTarget target(c.view);
        EXPECT_FALSE(DecodeJPEG(jpeg.data(), jpeg.size(), target));
        EXPECT_TRUE(log.ExactlyOneError(c.message));
        // The buffer is shared by the cases, so it is checked in full after each one.
        for (uint8_t b : pixels)
            ASSERT_EQ(b, 0xEE);
    }
}
