// What the game tests hear: a sound recipe of the content as the game plays it (built by the data
// builder's synthesiser, decoded by the audio kit) and a capture of the game's mix
// (MIREL_AUDIO_CAPTURE).
#pragma once

#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/KitDecoders.h"
#include "Tools/DataBuilder/AudioClipImporter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

inline std::vector<float> DecodedRecipe(const std::string& recipe, int& channels)
{
    std::vector<uint8_t> bytes;
    int type = 0;
    std::string error;
    EXPECT_TRUE(BuildSoundFromRecipe(recipe, bytes, type, error)) << error;
    std::unique_ptr<AudioKitDetail::Decoder> decoder;
    EXPECT_EQ(FMOD::OK, AudioKitDetail::OpenDecoder(AudioKitDetail::MakeMemorySource(bytes.data(), bytes.size()), type, decoder));
    if (!decoder)
        return {};
    channels = decoder->channels;
    std::vector<uint8_t> native(size_t(decoder->frames) * size_t(channels) * size_t(AudioKitDetail::BytesPerSample(decoder->format)));
    size_t frames = decoder->Read(native.data(), size_t(decoder->frames));
    std::vector<float> out(frames * size_t(channels));
    AudioKitDetail::ConvertToFloat(native.data(), decoder->format, out.size(), out.data());
    return out;
}

// The capture's float samples (interleaved stereo) and their rate; empty when it is no capture.
inline std::vector<float> ReadCapture(const std::string& path, int& rate)
{
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<float> samples;
    rate = 0;
    if (bytes.size() <= 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0)
        return samples;
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + 24, 4);
    rate = int(value);
    samples.resize((bytes.size() - 44) / sizeof(float));
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * sizeof(float));
    return samples;
}
