// WAV and AIFF are parsed here; Ogg Vorbis goes to libvorbisfile, MPEG to libmpg123 and the
// tracker formats to libopenmpt. Every header field that sizes or places data is checked against
// the bytes the source really holds: a damaged file gives an error, never a read past its end.
#include "Platform/AudioKit/KitDecoders.h"

#include "Platform/AudioKit/AudioKit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <libopenmpt/libopenmpt.h>
#include <mpg123.h>
#include <vorbis/vorbisfile.h>

namespace AudioKitDetail
{
namespace
{
// A source of a known size read from a position; subclasses only fetch bytes.
class BoundedSource : public ByteSource
{
public:
    // Only the size is set here, and the position starts at 0. Every Read and Seek keeps
    // m_Position at or below m_Size, which the subtraction in Read depends on.
    explicit BoundedSource(uint64_t size) : m_Size(size) {}
    size_t Read(void* dest, size_t size) override
    {
        // Cuts the request to the bytes left. With a size of 100 and a position of 90, a request
        // for 16 becomes 10, and at the end it becomes 0.
        size_t n = std::min(size, size_t(m_Size - m_Position));
        // A zero-byte request never reaches Fetch, so a subclass need not handle an empty read.
        size_t got = n ? Fetch(dest, m_Position, n) : 0;
        // Moves by what was fetched, not by what was asked, so after a short read the position
        // still matches the bytes handed out.
        m_Position += got;
        return got;
    }
    bool Seek(uint64_t position) override
    {
        // A position equal to the size is accepted and the next Read gives 0; one byte further is
        // refused and the old position stays.
        if (position > m_Size)
            return false;
        m_Position = position;
        return true;
    }
    uint64_t Tell() const override { return m_Position; }
    uint64_t Size() const override { return m_Size; }

protected:
    // Copies n bytes from the position (n never passes the end); the count copied.
    virtual size_t Fetch(void* dest, uint64_t position, size_t n) = 0;

private:
    uint64_t m_Size;
    uint64_t m_Position = 0;
};

// Holds a plain pointer and frees nothing, so the block must stay alive as long as the decoder
// that owns this source.
class MemorySource : public BoundedSource
{
public:
    MemorySource(const uint8_t* data, size_t size) : BoundedSource(size), m_Data(data) {}

protected:
    size_t Fetch(void* dest, uint64_t position, size_t n) override
    {
        // Needs no range check of its own, because Read has already limited n to the bytes after
        // the position.
        std::memcpy(dest, m_Data + position, n);
        return n;
    }

private:
    const uint8_t* m_Data;
};

// Presents bytes offset to offset + length of a file as a source that starts at 0, so a sound
// packed inside a larger file decodes like a separate one. It owns the FILE and closes it on
// destruction.
class FileSource : public BoundedSource
{
public:
    FileSource(FILE* file, uint64_t offset, uint64_t length) : BoundedSource(length), m_File(file), m_Offset(offset) {}
    ~FileSource() override { std::fclose(m_File); }

protected:
    size_t Fetch(void* dest, uint64_t position, size_t n) override
    {
        // The base class's Seek only changes a number, so the real file position is set before
        // each read. Position 10 in a range starting at 4096 reads from byte 4106. A failed seek
        // reads as 0 bytes, which callers see as the end of the data.
        if (fseeko(m_File, off_t(m_Offset + position), SEEK_SET) != 0)
            return 0;
        return std::fread(dest, 1, n, m_File);
    }

private:
    FILE* m_File;
    uint64_t m_Offset;
};

uint32_t LE32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t LE16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t BE32(const uint8_t* p) { return uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24; }
uint16_t BE16(const uint8_t* p) { return uint16_t(p[1] | p[0] << 8); }

// Uncompressed PCM in a byte range of the source, converted to signed little-endian on read.
class PcmDecoder : public Decoder
{
public:
    // The opener must fill in format, channels and frames after construction and before the first
    // Read, which divides by the frame size they give.
    PcmDecoder(std::unique_ptr<ByteSource> source, uint64_t dataOffset, bool unsignedBytes, bool bigEndian)
        : m_Source(std::move(source)), m_DataOffset(dataOffset), m_Unsigned(unsignedBytes), m_BigEndian(bigEndian)
    {
    }
    size_t Read(void* dest, size_t count) override
    {
        size_t frameBytes = size_t(BytesPerSample(format)) * size_t(channels);
        // Never reads past the declared frames, so chunks that follow the samples in the file are
        // not played as sound.
        count = size_t(std::min<uint64_t>(count, frames - m_Frame));
        // Seeks on every call, working from the frame counter. The source's own position therefore
        // doesn't matter between reads, and SeekFrame only has to change m_Frame.
        if (count == 0 || !m_Source->Seek(m_DataOffset + m_Frame * frameBytes))
            return 0;
        // The division drops an incomplete last frame. With 4-byte frames, 10 bytes read count as
        // 2 frames, and the next call starts again at a frame boundary.
        size_t got = m_Source->Read(dest, count * frameBytes) / frameBytes;
        uint8_t* bytes = static_cast<uint8_t*>(dest);
        size_t samples = got * size_t(channels);
        // Flipping the top bit moves the unsigned midpoint to signed zero: 0x80 becomes 0, 0xFF
        // becomes 127 and 0x00 becomes -128. The loop steps by single bytes, so the flag fits
        // 8-bit samples only.
        if (m_Unsigned)
            for (size_t i = 0; i < samples; ++i)
                bytes[i] = uint8_t(bytes[i] ^ 0x80);
        if (m_BigEndian)
        {
            size_t width = size_t(BytesPerSample(format));
            // Reverses the bytes inside each sample and leaves the samples in their order. A
            // 24-bit sample stored as 12 34 56 becomes 56 34 12.
            for (size_t i = 0; i < samples; ++i)
                std::reverse(bytes + i * width, bytes + (i + 1) * width);
        }
        m_Frame += got;
        return got;
    }
    bool SeekFrame(uint64_t frame) override
    {
        if (frame > frames)
            return false;
        m_Frame = frame;
        return true;
    }

private:
    std::unique_ptr<ByteSource> m_Source;
    uint64_t m_DataOffset;
    uint64_t m_Frame = 0;
    bool m_Unsigned;
    bool m_BigEndian;
};

// Maps a header's bit depth to a sample format. Depths such as 12 or 20 bits, and floats that
// aren't 32 bits wide, give SOUND_FORMAT_NONE, which the openers turn into ERR_FORMAT.
int PcmFormatForBits(int bits, bool isFloat)
{
    if (isFloat)
        return bits == 32 ? FMOD::SOUND_FORMAT_PCMFLOAT : FMOD::SOUND_FORMAT_NONE;
    switch (bits)
    {
    case 8: return FMOD::SOUND_FORMAT_PCM8;
    case 16: return FMOD::SOUND_FORMAT_PCM16;
    case 24: return FMOD::SOUND_FORMAT_PCM24;
    case 32: return FMOD::SOUND_FORMAT_PCM32;
    default: return FMOD::SOUND_FORMAT_NONE;
    }
}

const int kMaxRate = 384000;

// Every opener but the tracker one, whose layout is fixed, checks its header values here. The
// lower limit on channels also keeps the frame size above zero before the WAV and AIFF openers
// divide by it.
bool ValidLayout(int channels, int rate) { return channels >= 1 && channels <= 16 && rate >= 1000 && rate <= kMaxRate; }

// Walks the chunks until it meets "data", remembering the layout from "fmt " on the way, and skips
// chunks of any other name. The source is moved from only once all checks have passed; on an error
// it stays with the caller.
int OpenWav(std::unique_ptr<ByteSource>& source, std::unique_ptr<Decoder>& decoder)
{
    uint64_t size = source->Size();
    // The first chunk follows the 12 bytes of "RIFF", the total size and "WAVE".
    uint64_t position = 12;
    int channels = 0, rate = 0, bits = 0;
    bool isFloat = false, haveFormat = false;
    while (position + 8 <= size)
    {
        uint8_t header[8];
        if (!source->Seek(position) || source->Read(header, 8) != 8)
            return FMOD::ERR_FILE_BAD;
        // Kept in 64 bits so that adding a size near 4 GB to the position can't wrap round and
        // send the walk backwards.
        uint64_t chunkSize = LE32(header + 4);
        uint64_t body = position + 8;
        if (std::memcmp(header, "fmt ", 4) == 0)
        {
            uint8_t fmt[40] = {};
            // Reads at most 40 bytes of a longer chunk. A shorter one leaves the rest of the array
            // zero, and fewer than the 16 bytes of the basic fields is an error.
            size_t want = size_t(std::min<uint64_t>(chunkSize, sizeof(fmt)));
            if (chunkSize < 16 || source->Read(fmt, want) != want)
                return FMOD::ERR_FILE_BAD;
            int tag = LE16(fmt);
            channels = LE16(fmt + 2);
            // A rate of 2^31 or more turns negative here and is later refused by ValidLayout.
            rate = int(LE32(fmt + 4));
            bits = LE16(fmt + 14);
            // The sub-format starts at byte 24, so 26 bytes must have been read. With fewer, the
            // tag stays 0xFFFE and the next test refuses it.
            if (tag == 0xFFFE && want >= 26)
                tag = LE16(fmt + 24); // the sub-format's first two bytes are the plain tag
            // Tag 1 is integer PCM and tag 3 is float; compressed WAV data is refused.
            if (tag != 1 && tag != 3)
                return FMOD::ERR_FORMAT;
            isFloat = tag == 3;
            haveFormat = true;
        }
        else if (std::memcmp(header, "data", 4) == 0)
        {
            // Without a preceding "fmt " chunk the frame size is unknown, so the samples can't be
            // counted.
            if (!haveFormat)
                return FMOD::ERR_FILE_BAD;
            int format = PcmFormatForBits(bits, isFloat);
            if (format == FMOD::SOUND_FORMAT_NONE || !ValidLayout(channels, rate))
                return FMOD::ERR_FORMAT;
            // A data size beyond the file (streams being written, damaged files) is cut to what is there.
            uint64_t available = std::min<uint64_t>(chunkSize, size - body);
            uint64_t frameBytes = uint64_t(BytesPerSample(format)) * uint64_t(channels);
            // WAV stores 8-bit samples unsigned and wider ones signed, so only 8-bit data asks for
            // the sign flip. After this line source is empty and must not be used.
            auto pcm = std::make_unique<PcmDecoder>(std::move(source), body, bits == 8, false);
            pcm->type = FMOD::SOUND_TYPE_WAV;
            pcm->format = format;
            pcm->channels = channels;
            pcm->rate = rate;
            pcm->frames = available / frameBytes;
            decoder = std::move(pcm);
            return FMOD::OK;
        }
        // Chunks start on even offsets, so an odd size is followed by one pad byte: a 5-byte body
        // takes up 6 bytes. Without this the next header would be read one byte early.
        position = body + chunkSize + (chunkSize & 1);
    }
    return FMOD::ERR_FILE_BAD;
}

// The sample rate of an AIFF is an 80-bit IEEE extended number.
double ReadExtended(const uint8_t* p)
{
    // Removes the sign bit and the bias of 16383. For 44100 Hz the first two bytes are 40 0E,
    // which is 16398 and gives an exponent of 15.
    int exponent = ((p[0] & 0x7F) << 8 | p[1]) - 16383;
    uint64_t mantissa = 0;
    for (int i = 0; i < 8; ++i)
        mantissa = mantissa << 8 | p[2 + i];
    // Infinities and NaNs have the largest exponent and also end here as 0.0, which the rate check
    // in OpenAiff refuses.
    if (exponent < -64 || exponent > 64)
        return 0.0;
    // The mantissa carries its whole-number bit at bit 63, hence the 63. For 44100 Hz it is AC44
    // followed by zeros, and scaling by 2^(15 - 63) leaves 0xAC44, which is 44100.
    double value = std::ldexp(double(mantissa), exponent - 63);
    return (p[0] & 0x80) ? -value : value;
}

// Follows the same chunk walk as OpenWav, but with big-endian sizes and with "COMM" and "SSND" as
// the two chunks that matter. "COMM" has to come first, and source is again moved from only on
// success.
int OpenAiff(std::unique_ptr<ByteSource>& source, bool compressedVariant, std::unique_ptr<Decoder>& decoder)
{
    uint64_t size = source->Size();
    uint64_t position = 12;
    int channels = 0, bits = 0;
    double rate = 0.0;
    uint64_t frameCount = 0;
    bool haveCommon = false, littleEndian = false;
    while (position + 8 <= size)
    {
        uint8_t header[8];
        if (!source->Seek(position) || source->Read(header, 8) != 8)
            return FMOD::ERR_FILE_BAD;
        uint64_t chunkSize = BE32(header + 4);
        uint64_t body = position + 8;
        if (std::memcmp(header, "COMM", 4) == 0)
        {
            uint8_t comm[22] = {};
            // The compressed variant adds a four-byte compression code after the 18 common bytes,
            // so 22 are needed to reach it.
            size_t want = compressedVariant ? 22 : 18;
            if (chunkSize < want || source->Read(comm, want) != want)
                return FMOD::ERR_FILE_BAD;
            channels = BE16(comm);
            frameCount = BE32(comm + 2);
            bits = BE16(comm + 6);
            rate = ReadExtended(comm + 8);
            if (compressedVariant)
            {
                // "sowt" is plain PCM with the low byte first, and "NONE" is plain PCM in the
                // usual order. Any other code means compressed data, which PcmDecoder can't read.
                if (std::memcmp(comm + 18, "sowt", 4) == 0)
                    littleEndian = true;
                else if (std::memcmp(comm + 18, "NONE", 4) != 0)
                    return FMOD::ERR_FORMAT;
            }
            haveCommon = true;
        }
        else if (std::memcmp(header, "SSND", 4) == 0)
        {
            uint8_t offsets[8];
            if (!haveCommon || chunkSize < 8 || source->Read(offsets, 8) != 8)
                return FMOD::ERR_FILE_BAD;
            int format = PcmFormatForBits(bits, false);
            // The extended rate may be anything up to 2^64; only one the kit plays is converted.
            if (format == FMOD::SOUND_FORMAT_NONE || !(rate >= 1.0 && rate <= double(kMaxRate)) ||
                !ValidLayout(channels, int(rate)))
                return FMOD::ERR_FORMAT;
            // The samples begin after the 8-byte offset and block-size fields plus the stored
            // offset, which comes from the file. It is therefore checked before size - dataStart,
            // where a larger value would wrap round.
            uint64_t dataStart = body + 8 + BE32(offsets);
            if (dataStart > size)
                return FMOD::ERR_FILE_BAD;
            uint64_t available = std::min<uint64_t>(chunkSize - 8, size - dataStart);
            uint64_t frameBytes = uint64_t(BytesPerSample(format)) * uint64_t(channels);
            // AIFF bytes are signed already; only the byte order differs.
            auto pcm = std::make_unique<PcmDecoder>(std::move(source), dataStart, false, !littleEndian && bits > 8);
            pcm->type = FMOD::SOUND_TYPE_AIFF;
            pcm->format = format;
            pcm->channels = channels;
            pcm->rate = int(rate);
            // Takes the smaller of the count the header claims and the frames that fit in the
            // available bytes, so a cut-off file just plays shorter.
            pcm->frames = std::min<uint64_t>(frameCount, available / frameBytes);
            decoder = std::move(pcm);
            return FMOD::OK;
        }
        position = body + chunkSize + (chunkSize & 1);
    }
    return FMOD::ERR_FILE_BAD;
}

// Lets libvorbisfile pull bytes from the owned source through callbacks. The source must outlive
// m_File, which holds because the destructor body clears m_File before the members are destroyed.
class VorbisDecoder : public Decoder
{
public:
    explicit VorbisDecoder(std::unique_ptr<ByteSource> source) : m_Source(std::move(source)) {}
    ~VorbisDecoder() override
    {
        // m_File is filled in only by a successful open, so clearing it without one would work on
        // uninitialised memory.
        if (m_Open)
            ov_clear(&m_File);
    }
    int Open()
    {
        // The close callback is null because the source belongs to m_Source; the library must not
        // close it.
        ov_callbacks callbacks = {&ReadCallback, &SeekCallback, nullptr, &TellCallback};
        if (ov_open_callbacks(m_Source.get(), &m_File, nullptr, 0, callbacks) != 0)
            return FMOD::ERR_FORMAT;
        m_Open = true;
        vorbis_info* info = ov_info(&m_File, -1);
        ogg_int64_t total = ov_pcm_total(&m_File, -1);
        // A negative total means the length can't be found, and without it frames would turn into
        // a huge unsigned number.
        if (!info || total < 0 || !ValidLayout(info->channels, int(info->rate)))
            return FMOD::ERR_FORMAT;
        type = FMOD::SOUND_TYPE_OGGVORBIS;
        format = FMOD::SOUND_FORMAT_PCM16;
        channels = info->channels;
        rate = int(info->rate);
        frames = uint64_t(total);
        return FMOD::OK;
    }
    size_t Read(void* dest, size_t count) override
    {
        char* out = static_cast<char*>(dest);
        size_t frameBytes = size_t(channels) * 2;
        size_t done = 0;
        // ov_read usually returns less than was asked, so it is called until the request is met.
        // The end of the stream and an error both stop the loop, and the frames decoded so far are
        // returned.
        while (done < count)
        {
            int section = 0;
            size_t want = std::min<size_t>((count - done) * frameBytes, 1 << 16);
            // The arguments 0, 2, 1 ask for little-endian, two-byte, signed samples, which is what
            // SOUND_FORMAT_PCM16 promises.
            long got = ov_read(&m_File, out + done * frameBytes, int(want), 0, 2, 1, &section);
            if (got <= 0)
                break;
            done += size_t(got) / frameBytes;
        }
        return done;
    }
    bool SeekFrame(uint64_t frame) override { return ov_pcm_seek(&m_File, ogg_int64_t(frame)) == 0; }

private:
    static size_t ReadCallback(void* dest, size_t size, size_t count, void* source)
    {
        // Follows the fread contract: the result counts whole items, not bytes, and an item size
        // of zero must not reach the division.
        return size ? static_cast<ByteSource*>(source)->Read(dest, size * count) / size : 0;
    }
    static int SeekCallback(void* source, ogg_int64_t offset, int whence)
    {
        ByteSource& s = *static_cast<ByteSource*>(source);
        int64_t base = whence == SEEK_CUR ? int64_t(s.Tell()) : whence == SEEK_END ? int64_t(s.Size()) : 0;
        // Worked out in signed numbers, so a seek to before the start shows up as negative and
        // fails instead of becoming a huge position.
        int64_t target = base + offset;
        return target >= 0 && s.Seek(uint64_t(target)) ? 0 : -1;
    }
    static long TellCallback(void* source) { return long(static_cast<ByteSource*>(source)->Tell()); }

    std::unique_ptr<ByteSource> m_Source;
    OggVorbis_File m_File;
    bool m_Open = false;
};

// Decodes through an mpg123 handle that reads from the owned source by callback. The destructor
// also serves a failed Open, since m_Handle is stored as soon as it is created.
class MpegDecoder : public Decoder
{
public:
    explicit MpegDecoder(std::unique_ptr<ByteSource> source) : m_Source(std::move(source)) {}
    ~MpegDecoder() override
    {
        if (m_Handle)
        {
            mpg123_close(m_Handle);
            mpg123_delete(m_Handle);
        }
    }
    int Open()
    {
        // A function-local static runs the library's set-up once for the whole process, and later
        // decoders reuse its result.
        static const int initialised = mpg123_init();
        if (initialised != MPG123_OK)
            return FMOD::ERR_FORMAT;
        int error = 0;
        m_Handle = mpg123_new(nullptr, &error);
        if (!m_Handle)
            return FMOD::ERR_MEMORY;
        mpg123_param(m_Handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        // Clears the accepted outputs and then adds only 16-bit ones at each rate the library
        // knows, so it can't choose float or another width that Read doesn't expect.
        mpg123_format_none(m_Handle);
        const long* rates = nullptr;
        size_t rateCount = 0;
        mpg123_rates(&rates, &rateCount);
        for (size_t i = 0; i < rateCount; ++i)
            mpg123_format(m_Handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        if (mpg123_replace_reader_handle(m_Handle, &ReadCallback, &SeekCallback, nullptr) != MPG123_OK ||
            mpg123_open_handle(m_Handle, m_Source.get()) != MPG123_OK)
            return FMOD::ERR_FORMAT;
        long sampleRate = 0;
        int channelCount = 0, encoding = 0;
        if (mpg123_getformat(m_Handle, &sampleRate, &channelCount, &encoding) != MPG123_OK)
            return FMOD::ERR_FORMAT;
        // The format is fixed from here on.
        mpg123_format_none(m_Handle);
        // Leaves one permitted output, so a later part of the stream with another rate or channel
        // count can't change the frame size in the middle of a buffer.
        mpg123_format(m_Handle, sampleRate, channelCount, MPG123_ENC_SIGNED_16);
        // Goes through the whole stream to count its frames. Without the scan, mpg123_length may
        // be only an estimate, and frames is the limit Read keeps to.
        mpg123_scan(m_Handle);
        off_t length = mpg123_length(m_Handle);
        if (length <= 0 || !ValidLayout(channelCount, int(sampleRate)))
            return FMOD::ERR_FORMAT;
        type = FMOD::SOUND_TYPE_MPEG;
        format = FMOD::SOUND_FORMAT_PCM16;
        channels = channelCount;
        rate = int(sampleRate);
        frames = uint64_t(length);
        return FMOD::OK;
    }
    // Reads stop at the length reported on opening, which callers size their buffers by: the
    // stream may decode more frames than its scan counted.
    size_t Read(void* dest, size_t count) override
    {
        size_t frameBytes = size_t(channels) * 2;
        count = size_t(std::min<uint64_t>(count, m_Frame < frames ? frames - m_Frame : 0));
        size_t done = 0;
        while (done < count)
        {
            size_t got = 0;
            int result = mpg123_read(m_Handle, static_cast<unsigned char*>(dest) + done * frameBytes,
                                     (count - done) * frameBytes, &got);
            // Counted before the result is checked, because the library may return decoded bytes
            // together with a status such as the end of the stream.
            done += got / frameBytes;
            // A format notice is not an error: the decoded data follows on the next call.
            if (result == MPG123_NEW_FORMAT)
                continue;
            if (result != MPG123_OK || got == 0)
                break;
        }
        m_Frame += done;
        return done;
    }
    bool SeekFrame(uint64_t frame) override
    {
        if (frame > frames || mpg123_seek(m_Handle, off_t(frame), SEEK_SET) < 0)
            return false;
        // Set to the target itself, so Read keeps measuring what is left from the start of the
        // sound: after a seek to 900 of 1000 frames, it gives at most 100 more.
        m_Frame = frame;
        return true;
    }

private:
    static mpg123_ssize_t ReadCallback(void* source, void* dest, size_t size)
    {
        return mpg123_ssize_t(static_cast<ByteSource*>(source)->Read(dest, size));
    }
    static off_t SeekCallback(void* source, off_t offset, int whence)
    {
        ByteSource& s = *static_cast<ByteSource*>(source);
        int64_t base = whence == SEEK_CUR ? int64_t(s.Tell()) : whence == SEEK_END ? int64_t(s.Size()) : 0;
        int64_t target = base + offset;
        return target >= 0 && s.Seek(uint64_t(target)) ? off_t(target) : off_t(-1);
    }

    std::unique_ptr<ByteSource> m_Source;
    mpg123_handle* m_Handle = nullptr;
    uint64_t m_Frame = 0; // frames delivered since the start or the last seek
};

// Trackers render to float stereo at a fixed rate; the module is held whole in memory.
class TrackerDecoder : public Decoder
{
public:
    enum { kRate = 44100 };
    ~TrackerDecoder() override
    {
        if (m_Module)
            openmpt_module_destroy(m_Module);
    }
    // Only borrows the source, unlike the other decoders. The file is read into a local buffer
    // that is gone when Open returns, so afterwards the decoder works from m_Module alone.
    int Open(ByteSource& source)
    {
        std::vector<uint8_t> bytes(size_t(source.Size()));
        if (!source.Seek(0) || source.Read(bytes.data(), bytes.size()) != bytes.size())
            return FMOD::ERR_FILE_BAD;
        // Bytes of no known kind end here too: the header probe refuses most of them at once,
        // where building a module would set up its whole player first.
        if (openmpt_probe_file_header(OPENMPT_PROBE_FILE_HEADER_FLAGS_MODULES, bytes.data(), bytes.size(), bytes.size(),
                                      &openmpt_log_func_silent, nullptr, &openmpt_error_func_ignore, nullptr, nullptr,
                                      nullptr) == OPENMPT_PROBE_FILE_HEADER_RESULT_FAILURE)
            return FMOD::ERR_FORMAT;
        m_Module = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), &openmpt_log_func_silent, nullptr,
                                                      &openmpt_error_func_ignore, nullptr, nullptr, nullptr, nullptr);
        if (!m_Module)
            return FMOD::ERR_FORMAT;
        const char* kind = openmpt_module_get_metadata(m_Module, "type");
        std::string name = kind ? kind : "";
        // The text belongs to the library and is released only after it has been copied into name.
        openmpt_free_string(kind);
        if (name == "it")
            type = FMOD::SOUND_TYPE_IT;
        else if (name == "mod")
            type = FMOD::SOUND_TYPE_MOD;
        else if (name == "s3m")
            type = FMOD::SOUND_TYPE_S3M;
        else if (name == "xm")
            type = FMOD::SOUND_TYPE_XM;
        else
            return FMOD::ERR_FORMAT;
        double seconds = openmpt_module_get_duration_seconds(m_Module);
        // Written as a negated comparison so that NaN is refused as well; the upper limit of one
        // hour also stops an infinite length. A song of 12.5 seconds gives 551250 frames.
        if (!(seconds > 0.0) || seconds > 3600.0)
            return FMOD::ERR_FORMAT;
        format = FMOD::SOUND_FORMAT_PCMFLOAT;
        channels = 2;
        rate = kRate;
        frames = uint64_t(seconds * kRate);
        return FMOD::OK;
    }
    // The length declared at open is the clip's: the player's estimate of the song. What the
    // player renders can run past it (or end before it) on a damaged module, so the render stops
    // at the declared length and a song that ends early is filled with silence up to it.
    size_t Read(void* dest, size_t count) override
    {
        const uint64_t left = frames > m_Frame ? frames - m_Frame : 0;
        const size_t wanted = size_t(std::min<uint64_t>(count, left));
        float* out = static_cast<float*>(dest);
        const size_t got = wanted ? openmpt_module_read_interleaved_float_stereo(m_Module, kRate, wanted, out) : 0;
        // Each frame is two floats, hence the factor of 2. If 300 of 512 wanted frames were
        // rendered, floats 600 to 1023 are set to zero.
        if (got < wanted)
            std::fill(out + 2 * got, out + 2 * wanted, 0.0f);
        m_Frame += wanted;
        return wanted;
    }
    bool SeekFrame(uint64_t frame) override
    {
        // A frame past the end is clamped to the end and still succeeds, where the PCM and MPEG
        // decoders return false.
        m_Frame = std::min(frame, frames);
        openmpt_module_set_position_seconds(m_Module, double(m_Frame) / kRate);
        return true;
    }

private:
    openmpt_module* m_Module = nullptr;
    uint64_t m_Frame = 0; // frames delivered since the start or the last seek
};

// Recognises a format by its first bytes and leaves the source at 0, which the AIFF case in
// OpenDecoder relies on when it reads the header again. Each test first checks that enough bytes
// were really read.
int SniffType(ByteSource& source)
{
    uint8_t head[12] = {};
    source.Seek(0);
    size_t got = source.Read(head, sizeof(head));
    source.Seek(0);
    if (got >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0)
        return FMOD::SOUND_TYPE_WAV;
    if (got >= 12 && std::memcmp(head, "FORM", 4) == 0 &&
        (std::memcmp(head + 8, "AIFF", 4) == 0 || std::memcmp(head + 8, "AIFC", 4) == 0))
        return FMOD::SOUND_TYPE_AIFF;
    if (got >= 4 && std::memcmp(head, "OggS", 4) == 0)
        return FMOD::SOUND_TYPE_OGGVORBIS;
    // An MPEG stream starts with an ID3 tag or directly with a frame, whose first 11 bits are all
    // set: FF FB passes, FF 1B doesn't.
    if (got >= 3 && (std::memcmp(head, "ID3", 3) == 0 || (head[0] == 0xFF && (head[1] & 0xE0) == 0xE0)))
        return FMOD::SOUND_TYPE_MPEG;
    return FMOD::SOUND_TYPE_UNKNOWN;
}
} // namespace

std::unique_ptr<ByteSource> MakeMemorySource(const uint8_t* data, size_t size)
{
    return std::make_unique<MemorySource>(data, size);
}

std::unique_ptr<ByteSource> MakeFileSource(const std::string& path, uint64_t offset, uint64_t length)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return nullptr;
    if (fseeko(file, 0, SEEK_END) != 0)
    {
        std::fclose(file);
        return nullptr;
    }
    uint64_t size = uint64_t(ftello(file));
    // Compares length with size - offset rather than adding the two, which could overflow. In a
    // 1000-byte file, offset 200 with length 900 fails because only 800 bytes remain.
    if (offset > size || (length && length > size - offset))
    {
        std::fclose(file);
        return nullptr;
    }
    // From here the source owns the FILE; the failure paths above close it themselves.
    return std::make_unique<FileSource>(file, offset, length ? length : size - offset);
}

// The result 0 marks a format without a fixed sample size, and ConvertSamplesToFloat uses it to
// refuse such formats.
int BytesPerSample(int format)
{
    switch (format)
    {
    case FMOD::SOUND_FORMAT_PCM8: return 1;
    case FMOD::SOUND_FORMAT_PCM16: return 2;
    case FMOD::SOUND_FORMAT_PCM24: return 3;
    case FMOD::SOUND_FORMAT_PCM32:
    case FMOD::SOUND_FORMAT_PCMFLOAT: return 4;
    default: return 0;
    }
}

void ConvertToFloat(const void* source, int format, size_t samples, float* dest)
{
    const uint8_t* p = static_cast<const uint8_t*>(source);
    switch (format)
    {
    case FMOD::SOUND_FORMAT_PCM8:
        // Dividing by 128 maps -128 to -1.0 and 127 to just under 1.0. The wider integer formats
        // are scaled by their own ranges in the same way.
        for (size_t i = 0; i < samples; ++i)
            dest[i] = float(int8_t(p[i])) * (1.0f / 128.0f);
        break;
    case FMOD::SOUND_FORMAT_PCM16:
        for (size_t i = 0; i < samples; ++i)
        {
            int16_t v;
            // Copied rather than read through a cast pointer, because the source bytes may not be
            // aligned for a 16-bit value.
            std::memcpy(&v, p + 2 * i, 2);
            dest[i] = float(v) * (1.0f / 32768.0f);
        }
        break;
    case FMOD::SOUND_FORMAT_PCM24:
        for (size_t i = 0; i < samples; ++i)
        {
            const uint8_t* s = p + 3 * i;
            // Places the three bytes in the top of a 32-bit word and shifts back down, which
            // carries the sign along: FF FF FF becomes 0xFFFFFF00, that is -256, and then -1.
            int32_t v = int32_t(uint32_t(s[0]) << 8 | uint32_t(s[1]) << 16 | uint32_t(s[2]) << 24) >> 8;
            dest[i] = float(v) * (1.0f / 8388608.0f);
        }
        break;
    case FMOD::SOUND_FORMAT_PCM32:
        for (size_t i = 0; i < samples; ++i)
        {
            int32_t v;
            std::memcpy(&v, p + 4 * i, 4);
            // Scaled in double because a float can't hold every 32-bit integer; rounding happens
            // once, in the final conversion.
            dest[i] = float(double(v) * (1.0 / 2147483648.0));
        }
        break;
    case FMOD::SOUND_FORMAT_PCMFLOAT:
        std::memcpy(dest, p, samples * sizeof(float));
        break;
    default:
        std::fill(dest, dest + samples, 0.0f);
        break;
    }
}

// Picks a decoder by content first and falls back on suggestedType only when the bytes aren't
// recognised, so a WAV suggested as MPEG still opens as WAV. The decoder is set only on success
// and is null after any error. The source is consumed in every case.
int OpenDecoder(std::unique_ptr<ByteSource> source, int suggestedType, std::unique_ptr<Decoder>& decoder)
{
    decoder.reset();
    if (!source)
        return FMOD::ERR_FILE_NOTFOUND;
    int type = SniffType(*source);
    if (type == FMOD::SOUND_TYPE_UNKNOWN)
        type = suggestedType;
    switch (type)
    {
    case FMOD::SOUND_TYPE_WAV:
        return OpenWav(source, decoder);
    case FMOD::SOUND_TYPE_AIFF:
    {
        uint8_t head[12] = {};
        source->Read(head, 12);
        return OpenAiff(source, std::memcmp(head + 8, "AIFC", 4) == 0, decoder);
    }
    case FMOD::SOUND_TYPE_OGGVORBIS:
    {
        // The decoder takes the source before Open runs, because the library keeps a pointer to
        // it. If Open fails, both are destroyed on return.
        auto vorbis = std::make_unique<VorbisDecoder>(std::move(source));
        int result = vorbis->Open();
        if (result == FMOD::OK)
            decoder = std::move(vorbis);
        return result;
    }
    case FMOD::SOUND_TYPE_MPEG:
    {
        auto mpeg = std::make_unique<MpegDecoder>(std::move(source));
        int result = mpeg->Open();
        if (result == FMOD::OK)
            decoder = std::move(mpeg);
        return result;
    }
    case FMOD::SOUND_TYPE_IT:
    case FMOD::SOUND_TYPE_MOD:
    case FMOD::SOUND_TYPE_S3M:
    case FMOD::SOUND_TYPE_XM:
    case FMOD::SOUND_TYPE_UNKNOWN:
    {
        // Trackers have no common signature: the library decides.
        auto tracker = std::make_unique<TrackerDecoder>();
        int result = tracker->Open(*source);
        if (result == FMOD::OK)
            decoder = std::move(tracker);
        return result;
    }
    default:
        // GCADPCM, XMA, the audio-queue codec and raw data have no decoder here.
        return FMOD::ERR_FORMAT;
    }
}
} // namespace AudioKitDetail

// The public entry to ConvertToFloat. An unknown format returns false and leaves dest untouched,
// whereas ConvertToFloat itself would fill it with silence.
bool AudioKit::ConvertSamplesToFloat(const void* source, int format, size_t samples, float* dest)
{
    if (AudioKitDetail::BytesPerSample(format) == 0)
        return false;
    AudioKitDetail::ConvertToFloat(source, format, samples, dest);
    return true;
}
