// The audio clip: the kit mode it asks for, sample transfer in every format, streamed clips'
// refusals, and script-made clips' pieces and silence.
#include "Tests/Audio/AudioTestEnvironment.h"

#include <cstring>

#include "Platform/AudioKit/AudioEncoders.h"
#include "Runtime/Audio/AudioClipScriptReader.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
// Writes a minimal mono PCM WAV at 44100 Hz (bytes 0x44, 0xAC, low byte first) around raw sample
// data. The RIFF size and the byte rate stay 0, so a reader has to go by the size in the data
// chunk.
std::vector<uint8_t> WavOfBits(int bits, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
                                0x44, 0xAC, 0, 0, 0, 0, 0, 0, uint8_t(bits / 8), 0, uint8_t(bits), 0, 'd', 'a', 't', 'a'};
    uint32_t size = uint32_t(data.size());
    // The data size follows as four bytes, lowest first: 6 bytes of samples give 6, 0, 0, 0.
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(size >> (8 * i)));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

class ClipTest : public AudioTest
{
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        StartedManager();
    }
};

// Each row lists the bits expected on top of a common base, in which only 0x10 for 3D or 0x8 for
// 2D varies. For the first row the base is 0x400804A, and with 0x800 the mode becomes 0x400884A.
TEST_F(ClipTest, CalculateModeFollowsTheLoadTypeAndDataType)
{
    struct Case
    {
        const char* name;
        bool is3D;
        bool user, userStream;
        const char* resourcePath;
        int stream, type;
        uint32_t extra;
    } cases[] = {
        {"2D decompressed", false, false, false, "", 0, 20, 0x800},
        {"3D decompressed", true, false, false, "", 0, 20, 0x800},
        {"compressed WAV", false, false, false, "", 1, 20, 0x800 | 0x200},
        {"compressed MPEG", false, false, false, "", 1, 13, 0x800 | 0x200 | 0x4000},
        {"compressed Ogg", false, false, false, "", 1, 14, 0x800 | 0x80},
        {"compressed XM", false, false, false, "", 1, 21, 0x800 | 0x200 | 0x4000},
        {"streamed from memory", false, false, false, "", 2, 14, 0x800},
        {"streamed from the resource file", false, false, false, "Data/level0.resS", 2, 14, 0x80},
        {"streamed tracker", false, false, false, "x.resS", 2, 10, 0x80 | 0x4000},
        {"user stream", false, true, true, "", 0, 0, 0x400 | 0x80},
        {"user sample", true, true, false, "", 0, 0, 0x400},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AudioClip* clip = static_cast<AudioClip*>(Object::Produce(83, 0, kMemBaseObject, kCreateObjectDefault));
        m_Created.push_back(clip->GetInstanceID());
        clip->Set3D(c.is3D);
        clip->SetLoadType(c.stream);
        // No bytes are needed: the mode depends on the load type, data type, dimension, resource
        // path and user settings alone.
        clip->SetAudioData(nullptr, 0, c.type, 0);
        clip->SetStreamedResource(c.resourcePath, 0, 0);
        // Runs after the other setters, so the user rows show that a script-made clip's mode
        // replaces the 0x800 of clips loaded from memory.
        if (c.user)
            clip->InitUserClip("user", 100, 1, 44100, c.is3D, c.userStream);
        uint32_t base = 0x2 | 0x40 | 0x8000 | 0x4000000 | (c.is3D ? 0x10u : 0x8u);
        EXPECT_EQ(base | c.extra, clip->CalculateMode());
    }
}

TEST_F(ClipTest, AStreamedMpegAsksForTheHardwareCodecAndRetriesWithTheDecoder)
{
    FMOD::CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    info.suggestedsoundtype = FMOD::SOUND_TYPE_MPEG;
    // These bytes are no MPEG data, so both attempts fail and the call log shows two createSound
    // calls.
    std::vector<uint8_t> junk(64, 0x11);
    info.length = unsigned(junk.size());
    AudioKit::RecordCalls(true);
    FMOD::Sound* sound = Manager().CreateSoundFromInfo(reinterpret_cast<const char*>(junk.data()),
                                                       FMOD::OPENMEMORY | FMOD::CREATESTREAM, &info, false);
    std::vector<std::string> calls = AudioKit::TakeCallLog();
    EXPECT_EQ(nullptr, sound);
    EXPECT_EQ(2, std::count(calls.begin(), calls.end(), std::string("System::createSound")));
    // The caller's structure is handed to the kit and comes back changed: the sound type is still
    // MPEG, while audioqueuepolicy has gone from 0 to 1.
    EXPECT_EQ(FMOD::SOUND_TYPE_MPEG, info.suggestedsoundtype);
    EXPECT_EQ(1, info.audioqueuepolicy);
    EXPECT_NE(FMOD::OK, Manager().GetLastFMODErrorResult());
}

// Each row encodes plus and minus half of full scale. 8-bit samples are unsigned around 128, so
// 0xC0 is (192 - 128) / 128 = 0.5. The wider ones are signed with the low byte first: 0x4000 is
// 16384 / 32768 = 0.5. Such values are exact in binary, which allows comparing the floats for
// equality.
TEST_F(ClipTest, GetDataScalesEveryPcmFormat)
{
    struct Case
    {
        int bits;
        std::vector<uint8_t> data;
        std::vector<float> expected;
    } cases[] = {
        {8, {0xC0, 0x40}, {0.5f, -0.5f}},
        {16, {0x00, 0x40, 0x00, 0xC0}, {0.5f, -0.5f}},
        {24, {0x00, 0x00, 0x40, 0x00, 0x00, 0xC0}, {0.5f, -0.5f}},
        {32, {0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0xC0}, {0.5f, -0.5f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bits);
        AudioClip* clip = NewClip(WavOfBits(c.bits, c.data));
        ASSERT_EQ(2u, clip->GetSampleCount());
        std::vector<float> out(2, 9.0f);
        clip->GetData(out.data(), 2, 0);
        EXPECT_EQ(c.expected, out);
    }
}

TEST_F(ClipTest, SetDataOfHalfInPcm32StoresTwoToTheThirtyAndReadsBack)
{
    // 16 zero bytes make four mono samples of 32 bits.
    AudioClip* clip = NewClip(WavOfBits(32, std::vector<uint8_t>(16, 0)));
    float half[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    clip->SetData(half, 4, 0);
    void *p1, *p2;
    unsigned l1, l2;
    ASSERT_EQ(FMOD::OK, clip->GetSound()->lock(0, 16, &p1, &p2, &l1, &l2));
    int32_t stored = 0;
    std::memcpy(&stored, p1, 4);
    // The region is released with the same pointers and lengths that lock returned, before GetData
    // accesses the sound again.
    clip->GetSound()->unlock(p1, p2, l1, l2);
    // 0.5 * 2^31 = 2^30, well inside the range of int32_t.
    EXPECT_EQ(1073741824, stored);
    float out[4] = {};
    clip->GetData(out, 4, 0);
    EXPECT_EQ(0.5f, out[3]);
}

TEST_F(ClipTest, SetDataAtAnOffsetWrapsAroundToTheStart)
{
    AudioClip* clip = NewWavClip(ConstantSignal(8, 0.0f), 1);
    std::vector<float> values = {0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, -0.5f};
    // Writing starts at frame 6 of 8: the first two values fill frames 6 and 7, the other six
    // continue at frame 0. Frame 0 therefore holds the third value, 0.375.
    clip->SetData(values.data(), 8, 6);
    std::vector<float> out(8);
    clip->GetData(out.data(), 8, 0);
    EXPECT_EQ((std::vector<float>{0.375f, 0.5f, 0.625f, 0.75f, 0.875f, -0.5f, 0.125f, 0.25f}), out);
}

TEST_F(ClipTest, TooManyFramesAreCutWithAWarning)
{
    AudioClip* clip = NewWavClip(ConstantSignal(4, 0.25f), 1);
    std::vector<float> data(10, 0.5f);
    LogCapture capture;
    // Ten frames for a clip of four: the first four are stored and six are reported as discarded.
    // Unlike an offset, excess length does not wrap round and overwrite the start.
    clip->SetData(data.data(), 10, 0);
    EXPECT_EQ(1u, capture.CountMatching(WarningSeverity(), "Data too long to fit the audioclip: clip. 6 sample(s) discarded"));
    std::vector<float> out(10, 9.0f);
    clip->GetData(out.data(), 10, 0);
    EXPECT_EQ(1u, capture.CountMatching(WarningSeverity(), "Data longer than the AudioClip: clip. 4 sample(s) copied"));
    EXPECT_EQ(0.5f, out[3]);
    // The read stops at the clip's end and leaves the rest of the caller's buffer as it was, so a
    // caller cannot count on zeros there.
    EXPECT_EQ(9.0f, out[4]);
}

TEST_F(ClipTest, StreamedClipsRefuseSampleAccess)
{
    std::vector<float> signal = ConstantSignal(1000, 0.25f);
    // A WAV kept compressed in memory opens as a stream. Its length is still known, but its
    // samples cannot be locked for reading or writing.
    AudioClip* clip = NewClip(AudioKit::EncodeWav16(signal.data(), 1000, 1, 44100), AudioClip::kCompressedInMemory);
    ASSERT_TRUE(clip->IsStream());
    EXPECT_EQ(1000u, clip->GetSampleCount());
    std::vector<float> data(10, 0.5f);
    LogCapture capture;
    clip->SetData(data.data(), 10, 0);
    clip->GetData(data.data(), 10, 0);
    EXPECT_EQ(1u, capture.CountMatching(ErrorSeverity(), "Cannot set data on streamed sample"));
    EXPECT_EQ(1u, capture.CountMatching(ErrorSeverity(), "Cannot get data from streamed sample"));
    // The refused read leaves the buffer alone: it still holds 0.5 and not the clip's 0.25.
    EXPECT_EQ(0.5f, data[0]);
}

TEST_F(ClipTest, AClipWithoutDataHasNoSoundAndPlaysNothing)
{
    // With no bytes there is no sound object, so the getters must answer 0 themselves, and
    // creating a channel must return null.
    AudioClip* clip = NewClip({});
    EXPECT_EQ(nullptr, clip->GetSound());
    EXPECT_EQ(0.0f, clip->GetLength());
    EXPECT_EQ(0u, clip->GetSampleCount());
    EXPECT_EQ(nullptr, clip->CreateChannel());
}

TEST_F(ClipTest, LengthAndFormatComeFromTheSound)
{
    // 44100 interleaved values in two channels are 22050 frames, which last 1 second at 22050 Hz.
    // Sample counts are per channel.
    AudioClip* clip = NewWavClip(ConstantSignal(22050 * 2, 0.0f), 2, 22050);
    EXPECT_EQ(22050u, clip->GetSampleCount());
    EXPECT_FLOAT_EQ(1.0f, clip->GetLength());
    EXPECT_EQ(2, clip->GetChannelCount());
    EXPECT_EQ(22050, clip->GetFrequency());
    EXPECT_EQ(FMOD::SOUND_TYPE_WAV, clip->GetType());
    EXPECT_EQ(FMOD::SOUND_FORMAT_PCM16, clip->GetFormat());
    EXPECT_TRUE(clip->GetAudioData().empty()) << "a decoded sample frees its bytes";
}

// A script reader that serves a rising ramp and records how it was called. The counter runs on
// between calls, so a skipped, repeated or swapped piece breaks the ramp at the seam.
class RampReader : public AudioClipScriptReader
{
public:
    bool Read(float* destination, int count) override
    {
        // Noted before the failure check, so that a refused request is counted as well. A refusal
        // leaves the destination unwritten.
        pieces.push_back(count);
        if (fail)
            return false;
        for (int i = 0; i < count; ++i)
            destination[i] = float(next++) * step;
        return true;
    }
    void SetPosition(int position) override { positions.push_back(position); }
    // Played ramps stay below full scale, where the mixer's output stage clips; a power of two
    // keeps every sample exact.
    float step = 1.0f;
    std::vector<int> pieces;
    std::vector<int> positions;
    int next = 0;
    bool fail = false;
};

TEST_F(ClipTest, AScriptReadLongerThanTheScratchArrayIsServedInPieces)
{
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(83, 0, kMemBaseObject, kCreateObjectDefault));
    m_Created.push_back(clip->GetInstanceID());
    RampReader* reader = new RampReader();
    clip->SetScriptReader(reader);
    std::vector<float> out(10000, -1.0f);
    clip->ReadUserPCM(out.data(), unsigned(out.size() * sizeof(float)));
    // ReadUserPCM takes a size in bytes, but the reader is asked for samples, at most 4096 at a
    // time: 10000 = 4096 + 4096 + 1808.
    EXPECT_EQ((std::vector<int>{4096, 4096, 1808}), reader->pieces);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(float(i), out[i]);
}

TEST_F(ClipTest, AFailingOrMissingReaderLeavesSilenceNotStaleMemory)
{
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(83, 0, kMemBaseObject, kCreateObjectDefault));
    m_Created.push_back(clip->GetInstanceID());
    // Filled with 0.75 so that silence has to be written actively, both without a reader and with
    // a failing one.
    std::vector<float> out(5000, 0.75f);
    clip->ReadUserPCM(out.data(), unsigned(out.size() * sizeof(float)));
    EXPECT_EQ(std::vector<float>(5000, 0.0f), out);
    RampReader* reader = new RampReader();
    reader->fail = true;
    clip->SetScriptReader(reader);
    std::fill(out.begin(), out.end(), 0.75f);
    clip->ReadUserPCM(out.data(), unsigned(out.size() * sizeof(float)));
    // 5000 samples would need two pieces. After the first failure the reader is not asked again,
    // yet the whole buffer is silent, including the part never requested.
    EXPECT_EQ(1u, reader->pieces.size());
    EXPECT_EQ(std::vector<float>(5000, 0.0f), out);
}

TEST_F(ClipTest, AUserStreamPlaysWhatItsReaderGives)
{
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(83, 0, kMemBaseObject, kCreateObjectDefault));
    m_Created.push_back(clip->GetInstanceID());
    RampReader* reader = new RampReader();
    reader->step = 1.0f / 256.0f;
    // Attached before InitUserClip, since opening a stream may already ask the reader for samples.
    clip->SetScriptReader(reader);
    ASSERT_TRUE(clip->InitUserClip("ramp", 3000, 1, 44100, false, true));
    ASSERT_NE(nullptr, clip->GetSound()) << Manager().GetLastFMODErrorResult();
    ASSERT_TRUE(clip->IsStream());
    EXPECT_EQ(3000u, clip->GetSampleCount());
    AudioSource* source = NewSource(clip);
    source->Play();
    Manager().Update();
    std::vector<float> out = Render(100);
    // The mono clip is rendered to interleaved stereo, so frame k has its left sample at 2 * k.
    // The last one checked is 99 / 256, about 0.39.
    for (int k = 0; k < 100; ++k)
        ASSERT_EQ(float(k) / 256.0f, out[2 * k]) << k;
}
} // namespace
