// 1 to 64 voices of 16-bit samples mixed through the kit's step-locked output, one 735-frame tick
// per iteration, against a plain float loop doing the same sums over the same buffers and gains;
// and decoding a 5 s stereo Ogg through the kit against libvorbisfile called directly.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <vorbis/vorbisfile.h>

#include "Platform/AudioKit/AudioEncoders.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/KitDecoders.h"

namespace
{
// Two benchmark pairs set the kit against a hand-written reference on equal input. Tone makes the
// samples: the mixing pair plays them as a looping in-memory WAV on one side and reads the floats
// directly on the other. The decoding pair shares the bytes that OggFixture encodes once, and
// reads them to the end. Signal creation, encoding and voice set-up stay outside the timed loops,
// while opening a decoder is inside them, since each pass uses up its stream.
const unsigned kTick = 735;
const size_t kVoiceFrames = 44100;

// Returns interleaved samples peaking at 0.5. Channel c sounds at (c + 1) times the frequency, so
// 330 Hz in stereo gives 330 Hz left and 660 Hz right.
std::vector<float> Tone(size_t frames, int channels, float frequency)
{
    std::vector<float> out(frames * size_t(channels));
    for (size_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            out[f * size_t(channels) + size_t(c)] = 0.5f * std::sin(float(f) * frequency * (c + 1) * 6.2831853f / 44100.0f);
    return out;
}

void MixVoices(benchmark::State& state)
{
    const int voices = int(state.range(0));
    FMOD::System* system = nullptr;
    FMOD::System_Create(&system);
    system->setOutput(FMOD::OUTPUTTYPE_NOSOUND);
    system->setStepLocked(true);
    system->init(100, 0, nullptr);
    std::vector<float> tone = Tone(kVoiceFrames, 1, 440.0f);
    std::vector<uint8_t> wav = AudioKit::EncodeWav16(tone.data(), kVoiceFrames, 1, 44100);
    // Memory input carries no size of its own, so the length has to travel in this structure.
    FMOD::CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    info.length = unsigned(wav.size());
    FMOD::Sound* sound = nullptr;
    system->createSound(reinterpret_cast<const char*>(wav.data()), FMOD::OPENMEMORY | FMOD::LOOP_NORMAL, &info, &sound);
    for (int v = 0; v < voices; ++v)
    {
        FMOD::Channel* channel = nullptr;
        system->playSound(FMOD::CHANNEL_FREE, sound, false, &channel);
        channel->setMode(FMOD::LOOP_NORMAL);
        // The gains add up to 1 for any voice count: 64 voices at 1/64, each peaking at 0.5,
        // cannot sum above 0.5.
        channel->setVolume(1.0f / float(voices));
        // v % 3 - 1 cycles through -1, 0 and 1, so voices 0, 1 and 2 sit left, centre and right.
        channel->setPan(float(v % 3) - 1.0f);
    }
    std::vector<float> out(size_t(kTick) * 2);
    for (auto _ : state)
    {
        system->renderFrames(kTick, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    system->release();
}

void MixVoicesPlain(benchmark::State& state)
{
    const int voices = int(state.range(0));
    std::vector<float> tone = Tone(kVoiceFrames, 1, 440.0f);
    std::vector<float> out(size_t(kTick) * 2);
    std::vector<size_t> positions(size_t(voices), 0);
    for (auto _ : state)
    {
        // Voices add into the buffer, so the last tick's sums have to be cleared first.
        std::fill(out.begin(), out.end(), 0.0f);
        for (int v = 0; v < voices; ++v)
        {
            float pan = float(v % 3) - 1.0f, gain = 1.0f / float(voices);
            // Linear balance: pan -1 gives (gain, 0), 0 gives (gain, gain) and 1 gives (0, gain).
            float left = gain * (pan > 0.0f ? 1.0f - pan : 1.0f), right = gain * (pan < 0.0f ? 1.0f + pan : 1.0f);
            // A reference, so each voice resumes in the next iteration where this tick left it.
            size_t& p = positions[size_t(v)];
            for (unsigned f = 0; f < kTick; ++f)
            {
                float x = tone[p];
                out[2 * f] += x * left;
                out[2 * f + 1] += x * right;
                // Wraps from frame 44099 to 0. A full pass takes 44100 / 735 = 60 ticks.
                p = p + 1 < kVoiceFrames ? p + 1 : 0;
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
}

// The static is built on the first call. Both callers fetch it before their timed loops, so
// encoding is not measured.
const std::vector<uint8_t>& OggFixture()
{
    static const std::vector<uint8_t> ogg = [] {
        std::vector<float> tone = Tone(44100 * 5, 2, 330.0f);
        return AudioKit::EncodeOggVorbis(tone.data(), 44100 * 5, 2, 44100, 0.4f);
    }();
    return ogg;
}

void DecodeOgg(benchmark::State& state)
{
    const std::vector<uint8_t>& ogg = OggFixture();
    // Room for 4096 frames of 16-bit stereo, at 4 bytes a frame.
    std::vector<uint8_t> block(4096 * 4);
    for (auto _ : state)
    {
        std::unique_ptr<AudioKitDetail::Decoder> decoder;
        AudioKitDetail::OpenDecoder(AudioKitDetail::MakeMemorySource(ogg.data(), ogg.size()), 0, decoder);
        size_t total = 0;
        while (size_t got = decoder->Read(block.data(), 4096))
            total += got;
        benchmark::DoNotOptimize(total);
    }
}

// Read cursor over borrowed bytes. The callbacks keep position between 0 and the size, so the
// remaining length never underflows.
struct OggMemory
{
    const std::vector<uint8_t>* bytes;
    size_t position;
};

void DecodeOggDirect(benchmark::State& state)
{
    const std::vector<uint8_t>& ogg = OggFixture();
    // Order is read, seek, close, tell. Close is null because the bytes belong to the fixture.
    ov_callbacks callbacks = {
        [](void* dest, size_t size, size_t count, void* source) -> size_t {
            OggMemory& m = *static_cast<OggMemory*>(source);
            // Clamps to what remains. At the end n is 0, which libvorbisfile takes as end of file.
            size_t n = std::min(size * count, m.bytes->size() - m.position);
            std::memcpy(dest, m.bytes->data() + m.position, n);
            m.position += n;
            return size ? n / size : 0;
        },
        [](void* source, ogg_int64_t offset, int whence) -> int {
            OggMemory& m = *static_cast<OggMemory*>(source);
            int64_t base = whence == SEEK_CUR ? int64_t(m.position) : whence == SEEK_END ? int64_t(m.bytes->size()) : 0;
            // Seeking exactly to the end is allowed. A target outside the data returns -1 and
            // leaves the position alone.
            if (base + offset < 0 || size_t(base + offset) > m.bytes->size())
                return -1;
            m.position = size_t(base + offset);
            return 0;
        },
        nullptr, [](void* source) -> long { return long(static_cast<OggMemory*>(source)->position); }};
    std::vector<char> block(4096 * 4);
    for (auto _ : state)
    {
        OggMemory memory = {&ogg, 0};
        OggVorbis_File file;
        ov_open_callbacks(&memory, &file, nullptr, 0, callbacks);
        size_t total = 0;
        int section = 0;
        // Asks for little-endian, 2-byte, signed samples. The result is a byte count, 0 at the end
        // of the stream.
        while (long got = ov_read(&file, block.data(), int(block.size()), 0, 2, 1, &section))
        {
            // A negative error code would become a huge size_t if it were added to the total.
            if (got < 0)
                break;
            total += size_t(got);
        }
        ov_clear(&file);
        benchmark::DoNotOptimize(total);
    }
}
} // namespace

BENCHMARK(MixVoices)->Name("mix_tick@mirel")->RangeMultiplier(4)->Range(1, 64);
BENCHMARK(MixVoicesPlain)->Name("mix_tick@plain_loop")->RangeMultiplier(4)->Range(1, 64);
// The shared main divides times expressed in each row's own unit, so both decoding rows must use
// the same one.
BENCHMARK(DecodeOgg)->Name("ogg_decode_5s@mirel")->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeOggDirect)->Name("ogg_decode_5s@libvorbisfile")->Unit(benchmark::kMillisecond);
