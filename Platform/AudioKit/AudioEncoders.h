// Encoders for sounds the data builder synthesises and tests feed to the kit: 16-bit PCM WAV and
// Ogg Vorbis (libvorbisenc), from interleaved floats in -1..1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace AudioKit
{
// Samples are clamped to -1..1 and scaled by 32767, rounded to nearest.
std::vector<uint8_t> EncodeWav16(const float* interleaved, size_t frames, int channels, int rate);
// quality -0.1..1 (libvorbisenc's VBR quality). Empty on an encoder error.
std::vector<uint8_t> EncodeOggVorbis(const float* interleaved, size_t frames, int channels, int rate, float quality);
} // namespace AudioKit
