/*
 * Turns interleaved float samples into a complete sound file held in a byte vector, either a
 * 16-bit PCM WAV or an Ogg Vorbis stream. The WAV path writes a fixed header and then the
 * converted samples. The Vorbis path sends samples through analysis blocks, packets and pages, and
 * copies each finished page to the output before libogg reuses its storage.
 */
#include "Platform/AudioKit/AudioEncoders.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <vorbis/vorbisenc.h>

namespace AudioKit
{
namespace
{
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    // Low byte first, as RIFF requires: 0x01020304 becomes 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void AppendPage(std::vector<uint8_t>& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}
} // namespace

std::vector<uint8_t> EncodeWav16(const float* interleaved, size_t frames, int channels, int rate)
{
    std::vector<uint8_t> out;
    uint32_t dataBytes = uint32_t(frames * size_t(channels) * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own first 8 bytes. 100 stereo frames give 400 data bytes, a
    // size of 436 and a file of 444 bytes.
    Put32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, uint16_t(channels));
    Put32(out, uint32_t(rate));
    // Bytes per second, then bytes per frame: 44100 Hz stereo gives 176400 and 4.
    Put32(out, uint32_t(rate * channels * 2));
    Put16(out, uint16_t(channels * 2));
    Put16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(out, dataBytes);
    for (size_t i = 0; i < frames * size_t(channels); ++i)
    {
        float x = std::min(1.0f, std::max(-1.0f, interleaved[i]));
        // Full scale is symmetric: -1 becomes -32767, stored as 01 80. Halves round away from
        // zero, so 0.5 becomes 16384.
        Put16(out, uint16_t(int16_t(std::lround(x * 32767.0f))));
    }
    return out;
}

std::vector<uint8_t> EncodeOggVorbis(const float* interleaved, size_t frames, int channels, int rate, float quality)
{
    std::vector<uint8_t> out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0)
    {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // A fixed serial number keeps the output the same from run to run.
    ogg_stream_init(&stream, 0x4D49524C);
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    // Flushing ends the page after the three headers, because Vorbis audio must begin on a fresh
    // page.
    while (ogg_stream_flush(&stream, &page) != 0)
        AppendPage(out, page);

    const size_t kChunk = 1024;
    bool done = false;
    for (size_t start = 0; !done;)
    {
        size_t n = std::min(kChunk, frames - start);
        // Writing zero samples marks the end of the stream. 2500 frames go in as 1024, 1024 and
        // 452, followed by this call.
        if (n == 0)
            vorbis_analysis_wrote(&dsp, 0);
        else
        {
            float** buffer = vorbis_analysis_buffer(&dsp, int(n));
            // libvorbis wants one array per channel, so the samples are de-interleaved here.
            for (size_t f = 0; f < n; ++f)
                for (int c = 0; c < channels; ++c)
                    buffer[c][f] = interleaved[(start + f) * size_t(channels) + size_t(c)];
            vorbis_analysis_wrote(&dsp, int(n));
            start += n;
        }
        // One chunk may complete no block or several, so each stage is drained before more samples
        // go in.
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet))
            {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                {
                    AppendPage(out, page);
                    if (ogg_page_eos(&page))
                        done = true;
                }
            }
        }
        // Ends the loop even if no end-of-stream page has come out yet; the flush below writes
        // what is still buffered.
        if (n == 0)
            done = true;
    }
    while (ogg_stream_flush(&stream, &page) != 0)
        AppendPage(out, page);
    // Torn down in reverse order of setup, since the block refers to the DSP state and that state
    // to info.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}
} // namespace AudioKit
