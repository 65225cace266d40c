// The kit's decoders: PCM layouts of WAV and AIFF exactly, Ogg Vorbis within its codec's noise,
// and damaged or unsupported data refused with a result code.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Platform/AudioKit/AudioEncoders.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/KitDecoders.h"

using namespace AudioKitDetail;

namespace
{
// Checks that the decoders turn known bytes into known samples: small WAV, AIFF and tracker files
// are built in memory, an Ogg stream is encoded on the spot and two MP3 files come from the tree
// named by MIREL_SOURCE_DIR. DecodeAll opens a source, reads the declared frames in one call and
// converts them to floats, while the length tests call Read block by block themselves. PCM results
// are compared sample for sample and lossy ones by their signal-to-noise ratio.
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// Puts a 44-byte header in front of the data, at a fixed 22050 Hz. The refusal test patches bytes
// by offset, so the layout must stay as it is: the fmt id at 12 and the data size at 40.
std::vector<uint8_t> Wav(int tag, int channels, int bits, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    Put32(out, uint32_t(36 + data.size()));
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(out, 16);
    Put16(out, uint16_t(tag));
    Put16(out, uint16_t(channels));
    Put32(out, 22050);
    Put32(out, uint32_t(22050 * channels * bits / 8));
    Put16(out, uint16_t(channels * bits / 8));
    Put16(out, uint16_t(bits));
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(out, uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Compares position by position, so a decode that is shifted in time counts as noise. Both vectors
// are indexed by the reference's size, so the caller must first make sure that decoded is at least
// as long.
double SignalToNoiseDecibels(const std::vector<float>& reference, const std::vector<float>& decoded)
{
    double signal = 0.0, noise = 0.0;
    for (size_t i = 0; i < reference.size(); ++i)
    {
        signal += double(reference[i]) * reference[i];
        noise += double(reference[i] - decoded[i]) * (reference[i] - decoded[i]);
    }
    return 10.0 * std::log10(signal / noise);
}

// On failure this returns an empty vector and leaves keep untouched, so callers assert on result
// before they use the decoder pointer.
std::vector<float> DecodeAll(const std::vector<uint8_t>& bytes, int& result, Decoder** keep = nullptr)
{
    // Static so that the pointer handed out through keep outlives the call. The next DecodeAll
    // uses the same owner, so a caller must be done with the pointer by then.
    static std::unique_ptr<Decoder> decoder;
    result = OpenDecoder(MakeMemorySource(bytes.data(), bytes.size()), 0, decoder);
    std::vector<float> out;
    if (result != 0)
        return out;
    std::vector<uint8_t> native(size_t(decoder->frames) * size_t(decoder->channels) * size_t(BytesPerSample(decoder->format)));
    size_t got = decoder->Read(native.data(), size_t(decoder->frames));
    // Sized by the frames Read returned, not by the declared count, so a short read shows in the
    // vector's size.
    out.resize(got * size_t(decoder->channels));
    ConvertToFloat(native.data(), decoder->format, out.size(), out.data());
    if (keep)
        *keep = decoder.get();
    return out;
}

TEST(AudioKitDecoders, WavPcmLayoutsDecodeToTheirScaledValues)
{
    // Integers are scaled by half their range: 8-bit 0xC0 is 192 - 128 = 64, and 64 / 128 = 0.5;
    // the 16-bit bytes 00 40 are 16384, and 16384 / 32768 = 0.5. The 24-bit FF FF FF has to be
    // sign-extended to -1, the smallest negative step.
    struct Case
    {
        const char* name;
        int tag, bits;
        std::vector<uint8_t> data;
        std::vector<float> expected;
    } cases[] = {
        {"unsigned 8-bit", 1, 8, {0x80, 0xC0, 0x00, 0xFF}, {0.0f, 0.5f, -1.0f, 127.0f / 128.0f}},
        {"16-bit", 1, 16, {0x00, 0x40, 0x00, 0x80}, {0.5f, -1.0f}},
        {"24-bit", 1, 24, {0x00, 0x00, 0x40, 0xFF, 0xFF, 0xFF}, {0.5f, -1.0f / 8388608.0f}},
        {"32-bit", 1, 32, {0x00, 0x00, 0x00, 0x40}, {0.5f}},
        {"float", 3, 32, {0x00, 0x00, 0x40, 0x3F}, {0.75f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        int result = -1;
        Decoder* decoder = nullptr;
        std::vector<float> out = DecodeAll(Wav(c.tag, 1, c.bits, c.data), result, &decoder);
        ASSERT_EQ(FMOD::OK, result);
        EXPECT_EQ(FMOD::SOUND_TYPE_WAV, decoder->type);
        EXPECT_EQ(22050, decoder->rate);
        EXPECT_EQ(c.expected, out);
    }
}

TEST(AudioKitDecoders, AiffIsBigEndianWithAnExtendedRate)
{
    // The exponent field 0x400E is 16398, which less the bias of 16383 leaves 15, and the top 16
    // bits of the mantissa, 0xAC44, are 44100, so the rate comes out whole. The samples 0x4000 and
    // 0xC000 are stored high byte first.
    std::vector<uint8_t> aiff = {'F', 'O', 'R', 'M', 0, 0, 0, 46, 'A', 'I', 'F', 'F', 'C', 'O', 'M', 'M', 0, 0, 0, 18,
                                 0, 1,           // channels
                                 0, 0, 0, 2,     // frames
                                 0, 16,          // bits
                                 0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0, // 44100
                                 'S', 'S', 'N', 'D', 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x00, 0xC0, 0x00};
    int result = -1;
    Decoder* decoder = nullptr;
    std::vector<float> out = DecodeAll(aiff, result, &decoder);
    ASSERT_EQ(FMOD::OK, result);
    EXPECT_EQ(FMOD::SOUND_TYPE_AIFF, decoder->type);
    EXPECT_EQ(44100, decoder->rate);
    EXPECT_EQ((std::vector<float>{0.5f, -0.5f}), out);
}

TEST(AudioKitDecoders, AiffRatesOutsideWhatTheKitPlaysAreRefusedAsAnyBadFormat)
{
    // The rate field is an 80-bit extended number: 2.7e14, -44100 and 500 are read exactly, and
    // the first is far beyond int (converting it would be undefined; a sanitizer build stops).
    struct Case
    {
        const char* name;
        // Sign, exponent and mantissa are stored high byte first. In the last row 0x4007 means an
        // exponent of 8, so 0xFA00 = 64000 is divided by 2^7 and gives 500; in the second, 0xC00E
        // is the exponent of 44100 with the sign bit set.
        uint8_t rate[10];
    } cases[] = {{"2.7e14", {0x40, 0x2E, 0xF5, 0x8F, 0, 0, 0, 0, 0, 0}},
                 {"-44100", {0xC0, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
                 {"500", {0x40, 0x07, 0xFA, 0x00, 0, 0, 0, 0, 0, 0}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> aiff = {'F', 'O', 'R', 'M', 0, 0, 0, 46, 'A', 'I', 'F', 'F', 'C', 'O', 'M', 'M', 0, 0, 0, 18,
                                     0, 1, 0, 0, 0, 2, 0, 16};
        aiff.insert(aiff.end(), c.rate, c.rate + 10);
        aiff.insert(aiff.end(), {'S', 'S', 'N', 'D', 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x00, 0xC0, 0x00});
        int result = 0;
        EXPECT_TRUE(DecodeAll(aiff, result).empty());
        EXPECT_EQ(FMOD::ERR_FORMAT, result);
    }
}

TEST(AudioKitDecoders, MpegReadsStopAtTheLengthItReported)
{
    // A frame header and filler that the decoder's scan counts as fewer frames than it then
    // decodes; whoever sized a buffer by the reported length must not be handed more.
    const char* sourceDir = std::getenv("MIREL_SOURCE_DIR");
    ASSERT_NE(nullptr, sourceDir);
    std::ifstream file(std::string(sourceDir) + "/Tests/Fuzz/corpus/audiodecoders/regression-mpeg-longer-than-its-length.mp3",
                       std::ios::binary);
    std::vector<uint8_t> mp3((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(mp3.empty());
    std::unique_ptr<Decoder> decoder;
    ASSERT_EQ(FMOD::OK, OpenDecoder(MakeMemorySource(mp3.data(), mp3.size()), 0, decoder));
    ASSERT_EQ(FMOD::SOUND_TYPE_MPEG, decoder->type);
    // Two bytes a sample: the block below is sized for 16-bit output.
    const size_t frameBytes = size_t(decoder->channels) * 2;
    std::vector<uint8_t> block(1024 * frameBytes);
    // Reads until Read returns 0, whatever length was reported, so surplus frames raise the total
    // instead of being cut off by the test itself.
    auto readAll = [&] {
        uint64_t total = 0;
        while (size_t got = decoder->Read(block.data(), 1024))
            total += got;
        return total;
    };
    EXPECT_EQ(decoder->frames, readAll());
    // After a seek back to the start the whole length is there again, and no more.
    ASSERT_TRUE(decoder->SeekFrame(0));
    EXPECT_EQ(decoder->frames, readAll());
    EXPECT_FALSE(decoder->SeekFrame(decoder->frames + 1));
}

namespace
{
// A four-channel module of one pattern (64 rows at the default speed 6 and tempo 125: 882 frames
// a tick at 44.1 kHz, 338,688 frames) that plays a 64-byte square wave from its first row.
std::vector<uint8_t> SquareWaveModule()
{
    // The title takes 20 bytes. After it come 31 sample headers of 30 bytes, 130 bytes of song
    // length, restart and orders, the 4-byte tag, 1024 bytes of pattern and 64 of sample data,
    // 2172 in all.
    std::vector<uint8_t> out(20, 0);
    std::memcpy(out.data(), "square", 6);
    for (int sample = 0; sample < 31; ++sample)
    {
        std::vector<uint8_t> header(30, 0);
        if (sample == 0)
        {
            header[23] = 32; // 32 words, big-endian
            header[25] = 64; // volume
            header[29] = 1;  // no loop: a loop length of one word
        }
        out.insert(out.end(), header.begin(), header.end());
    }
    out.push_back(1);   // song length
    out.push_back(127); // restart
    std::vector<uint8_t> orders(128, 0);
    out.insert(out.end(), orders.begin(), orders.end());
    out.insert(out.end(), {'M', '.', 'K', '.'});
    // 64 rows of 4 channels with 4 bytes a cell, of which just the first cell is filled. The low
    // nibble of byte 0 and the whole of byte 1 hold the period; the high nibbles of bytes 0 and 2
    // hold the sample number.
    std::vector<uint8_t> pattern(64 * 4 * 4, 0);
    // Row 0, channel 0: sample 1 at period 214 (C-3).
    pattern[0] = 0x00;
    pattern[1] = 214;
    pattern[2] = 0x10;
    out.insert(out.end(), pattern.begin(), pattern.end());
    for (int i = 0; i < 64; ++i)
        out.push_back(i < 32 ? 0x40 : 0xC0);
    return out;
}
} // namespace

TEST(AudioKitDecoders, ATrackerModuleRendersExactlyTheFramesItDeclares)
{
    // The player renders such a module past the length it estimates for it (the fuzz corpus keeps
    // the same bytes); whoever sized a buffer by the declared length must get exactly that.
    const std::vector<uint8_t> module = SquareWaveModule();
    std::unique_ptr<Decoder> decoder;
    ASSERT_EQ(FMOD::OK, OpenDecoder(MakeMemorySource(module.data(), module.size()), 0, decoder));
    ASSERT_EQ(FMOD::SOUND_TYPE_MOD, decoder->type);
    ASSERT_EQ(FMOD::SOUND_FORMAT_PCMFLOAT, decoder->format);
    ASSERT_EQ(2, decoder->channels);
    EXPECT_NEAR(64.0 * 6 * 882, double(decoder->frames), 882.0);
    std::vector<float> block(2 * 4096);
    auto readAll = [&] {
        uint64_t total = 0;
        bool sound = false;
        while (size_t got = decoder->Read(block.data(), 4096))
        {
            total += got;
            for (size_t i = 0; i < 2 * got && !sound; ++i)
                sound = block[i] != 0.0f;
            // Ends the loop for a decoder that does not stop by itself: the total is then far too
            // high and the comparison fails instead of the test hanging.
            if (total > decoder->frames + 1000000)
                break;
        }
        return std::make_pair(total, sound);
    };
    const auto whole = readAll();
    EXPECT_EQ(decoder->frames, whole.first);
    EXPECT_TRUE(whole.second) << "the square wave is heard";
    // From a frame in the middle, the rest of the declared length and no more.
    ASSERT_TRUE(decoder->SeekFrame(decoder->frames / 2));
    // Subtracting the halved count keeps this right for an odd length: of 5 frames the seek skips
    // 2 and leaves 3.
    EXPECT_EQ(decoder->frames - decoder->frames / 2, readAll().first);
}

TEST(AudioKitDecoders, DamagedAndUnsupportedDataIsRefused)
{
    std::vector<uint8_t> good = Wav(1, 1, 16, {1, 2, 3, 4});
    std::vector<uint8_t> noFormat = good;
    std::memcpy(noFormat.data() + 12, "junk", 4);
    std::vector<uint8_t> adpcm = Wav(2, 1, 4, {1, 2});
    std::vector<uint8_t> manyChannels = Wav(1, 300, 16, {1, 2});
    std::vector<uint8_t> truncatedHeader(good.begin(), good.begin() + 30);
    std::vector<uint8_t> random(200, 0x5A);
    struct Case
    {
        const char* name;
        const std::vector<uint8_t>* bytes;
    } cases[] = {{"no fmt chunk", &noFormat}, {"ADPCM", &adpcm}, {"300 channels", &manyChannels},
                 {"truncated header", &truncatedHeader}, {"no known signature", &random}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts as OK, so the check below fails unless an error is written.
        int result = 0;
        DecodeAll(*c.bytes, result);
        EXPECT_NE(FMOD::OK, result);
    }
    // A data chunk that claims more than the file holds keeps what is there.
    std::vector<uint8_t> shortData = good;
    // This is the low byte of the data size: the header now claims 255 bytes where 4 are present,
    // and those are two 16-bit samples.
    shortData[40] = 0xFF;
    int result = -1;
    EXPECT_EQ(2u, DecodeAll(shortData, result).size());
    // These types are asked for explicitly instead of being detected from the bytes, and the
    // answer must be the format error itself, not just some failure.
    for (int type : {FMOD::SOUND_TYPE_GCADPCM, FMOD::SOUND_TYPE_XMA, FMOD::SOUND_TYPE_AUDIOQUEUE})
    {
        std::unique_ptr<Decoder> decoder;
        EXPECT_EQ(FMOD::ERR_FORMAT, OpenDecoder(MakeMemorySource(random.data(), random.size()), type, decoder)) << type;
    }
}

TEST(AudioKitDecoders, OggVorbisRoundTripKeepsThirtyDecibelsOfSignalToNoise)
{
    const int rate = 44100;
    // Half a second of stereo, 22050 frames in 44100 floats. Each side gets its own pitch and
    // level, so swapped or merged channels would ruin the ratio below.
    std::vector<float> tone(size_t(rate) / 2 * 2);
    for (size_t f = 0; f < tone.size() / 2; ++f)
    {
        tone[2 * f] = 0.5f * std::sin(2.0f * float(M_PI) * 440.0f * float(f) / rate);
        tone[2 * f + 1] = 0.4f * std::sin(2.0f * float(M_PI) * 660.0f * float(f) / rate);
    }
    std::vector<uint8_t> ogg = AudioKit::EncodeOggVorbis(tone.data(), tone.size() / 2, 2, rate, 0.5f);
    ASSERT_FALSE(ogg.empty());
    int result = -1;
    Decoder* decoder = nullptr;
    std::vector<float> out = DecodeAll(ogg, result, &decoder);
    ASSERT_EQ(FMOD::OK, result);
    EXPECT_EQ(FMOD::SOUND_TYPE_OGGVORBIS, decoder->type);
    EXPECT_EQ(2, decoder->channels);
    ASSERT_EQ(tone.size(), out.size());
    EXPECT_GE(SignalToNoiseDecibels(tone, out), 30.0);
}

TEST(AudioKitDecoders, MpegFixtureDecodesToItsToneAtThirtyDecibels)
{
    const char* sourceDir = std::getenv("MIREL_SOURCE_DIR");
    ASSERT_NE(nullptr, sourceDir);
    std::ifstream file(std::string(sourceDir) + "/Tests/Fixtures/Audio/tone-0.5s.mp3", std::ios::binary);
    std::vector<uint8_t> mp3((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(mp3.empty());
    int result = -1;
    Decoder* decoder = nullptr;
    std::vector<float> out = DecodeAll(mp3, result, &decoder);
    ASSERT_EQ(FMOD::OK, result);
    EXPECT_EQ(FMOD::SOUND_TYPE_MPEG, decoder->type);
    EXPECT_EQ(44100, decoder->rate);
    EXPECT_EQ(1, decoder->channels);
    // Exactly half a second, with no codec padding left over. The ratio below is just as strict
    // about position: a shift of one sample moves 440 Hz by 0.063 radians, which alone would hold
    // the ratio down to about 24 dB.
    ASSERT_EQ(22050u, out.size());
    std::vector<float> tone(out.size());
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = float(0.5 * std::sin(2.0 * M_PI * 440.0 * double(i) / 44100.0));
    EXPECT_GE(SignalToNoiseDecibels(tone, out), 30.0);
}
} // namespace
