// Opens one input as encoded sound data, as a clip's bytes would be, and decodes all of it. A
// refusal is a result code; an accepted input must say what it is and give at most its length
// (a tracker module exactly its length).
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/KitDecoders.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzConsole();
    using namespace AudioKitDetail;
    std::unique_ptr<Decoder> decoder;
    int result = OpenDecoder(MakeMemorySource(data, size), 0, decoder);
    if (result != FMOD::OK)
    {
        if (decoder)
            __builtin_trap();
        return 0;
    }
    FuzzInputAccepted();
    int width = BytesPerSample(decoder->format);
    if (!decoder || width == 0 || decoder->channels < 1 || decoder->channels > 16 || decoder->rate <= 0)
        __builtin_trap();
    // Read in blocks, bounded, as the stream thread does.
    const size_t kBlock = 4096;
    std::vector<uint8_t> block(kBlock * size_t(decoder->channels) * size_t(width));
    std::vector<float> floats(kBlock * size_t(decoder->channels));
    uint64_t total = 0;
    bool ended = false;
    for (int i = 0; i < 256 && !ended; ++i)
    {
        size_t got = decoder->Read(block.data(), kBlock);
        if (got > kBlock)
            __builtin_trap();
        ConvertToFloat(block.data(), decoder->format, got * size_t(decoder->channels), floats.data());
        total += got;
        ended = got < kBlock;
    }
    if (total > decoder->frames)
        __builtin_trap();
    // A tracker module is rendered, not read: it has no damaged tail to stop early at, so a render
    // read to its end gives exactly the frames it declared.
    const bool tracker = decoder->type == FMOD::SOUND_TYPE_IT || decoder->type == FMOD::SOUND_TYPE_MOD ||
                         decoder->type == FMOD::SOUND_TYPE_S3M || decoder->type == FMOD::SOUND_TYPE_XM;
    if (tracker && ended && total != decoder->frames)
        __builtin_trap();
    decoder->SeekFrame(0);
    decoder->Read(block.data(), 16);
    return 0;
}
