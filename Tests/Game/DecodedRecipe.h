// A sound recipe of the content as the game hears it: built by the data builder's synthesiser and
// decoded by the audio kit, as interleaved floats. Tests compare captures of the game's mix with it.
#pragma once

#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/KitDecoders.h"
#include "Tools/DataBuilder/AudioClipImporter.h"

#include <gtest/gtest.h>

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
