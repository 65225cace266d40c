// The kit's decoders: each turns a byte source into frames of the sound's native sample format
// (WAV and AIFF keep theirs; Ogg and MPEG give 16-bit; trackers give float stereo at 44100 Hz).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace AudioKitDetail
{
// Where encoded bytes come from: a memory block (borrowed) or a range of a file.
class ByteSource
{
public:
    virtual ~ByteSource() {}
    virtual size_t Read(void* dest, size_t size) = 0;
    virtual bool Seek(uint64_t position) = 0;
    virtual uint64_t Tell() const = 0;
    virtual uint64_t Size() const = 0;
};

// Borrows the bytes; they must outlive the source.
std::unique_ptr<ByteSource> MakeMemorySource(const uint8_t* data, size_t size);
// length 0: to the end of the file. Null when the file can't be opened or the range is outside it.
std::unique_ptr<ByteSource> MakeFileSource(const std::string& path, uint64_t offset, uint64_t length);

class Decoder
{
public:
    virtual ~Decoder() {}
    // Up to `frames` frames in `format`, interleaved; fewer only at the end (or on a read error).
    virtual size_t Read(void* dest, size_t frames) = 0;
    virtual bool SeekFrame(uint64_t frame) = 0;

    int type = 0;        // FMOD::SoundType
    int format = 0;      // FMOD::SoundFormat
    int channels = 0;
    int rate = 0;
    uint64_t frames = 0; // total length
};

int BytesPerSample(int format);
// Converts samples of a format to floats (PCM8/16/24/32 signed little-endian, float).
void ConvertToFloat(const void* source, int format, size_t samples, float* dest);

// Opens a decoder for the source. suggestedType 0 sniffs the bytes. Result: FMOD::OK, or
// ERR_FORMAT (25) for data no decoder takes (also GCADPCM, XMA and the audio-queue codec),
// ERR_FILE_BAD for a damaged header.
int OpenDecoder(std::unique_ptr<ByteSource> source, int suggestedType, std::unique_ptr<Decoder>& decoder);
} // namespace AudioKitDetail
