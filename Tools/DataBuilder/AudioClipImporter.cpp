#include "Tools/DataBuilder/AudioClipImporter.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/AudioKit/AudioEncoders.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Tools/DataBuilder/DataBuilder.h"

namespace
{
using nlohmann::json;

// One recipe field of a kind, or the default; a field of the wrong kind is an error.
double Number(const json& recipe, const char* name, double fallback)
{
    if (!recipe.contains(name))
        return fallback;
    if (!recipe[name].is_number())
        throw std::runtime_error(std::string("field '") + name + "' must be a number");
    return recipe[name].get<double>();
}

// The recipe's samples, interleaved. Tone: a sine; sweep: a sine gliding linearly from
// "frequency" to "endFrequency"; noise: a fixed-seed white noise. Every channel after the first
// is the first scaled by 0.8, so channel mix-ups show.
std::vector<float> Synthesise(const json& recipe, int channels, int rate)
{
    const std::string kind = recipe.value("kind", std::string("tone"));
    const double seconds = Number(recipe, "seconds", 0.5);
    const double amplitude = Number(recipe, "amplitude", 0.5);
    const double frequency = Number(recipe, "frequency", 440.0);
    const double endFrequency = Number(recipe, "endFrequency", frequency);
    if (!(seconds > 0.0 && seconds <= 60.0))
        throw std::runtime_error("field 'seconds' must lie in (0, 60]");
    if (!(amplitude >= 0.0 && amplitude <= 1.0))
        throw std::runtime_error("field 'amplitude' must lie in [0, 1]");
    const size_t frames = size_t(std::lround(seconds * rate));
    std::vector<float> out(frames * size_t(channels));
    uint32_t noise = uint32_t(Number(recipe, "seed", 1.0));
    double phase = 0.0;
    for (size_t f = 0; f < frames; ++f)
    {
        double value;
        if (kind == "tone")
            value = std::sin(2.0 * M_PI * frequency * double(f) / rate);
        else if (kind == "sweep")
        {
            double t = double(f) / double(frames);
            phase += 2.0 * M_PI * (frequency + (endFrequency - frequency) * t) / rate;
            value = std::sin(phase);
        }
        else if (kind == "noise")
        {
            noise = noise * 1664525u + 1013904223u;
            value = double(noise >> 8) / double(1 << 23) - 1.0;
        }
        else
            throw std::runtime_error("field 'kind' must be \"tone\", \"sweep\" or \"noise\", got '" + kind + "'");
        for (int c = 0; c < channels; ++c)
            out[f * size_t(channels) + size_t(c)] = float(amplitude * value * (c == 0 ? 1.0 : 0.8));
    }
    return out;
}
} // namespace

bool BuildSoundFromRecipe(const std::string& recipePath, std::vector<uint8_t>& bytes, int& type, std::string& error)
{
    bytes.clear();
    type = 0;
    try
    {
        std::ifstream in(recipePath);
        if (!in)
            throw std::runtime_error("cannot be read");
        json recipe = json::parse(in);
        if (recipe.contains("file"))
        {
            // A sound file committed beside the recipe (MPEG: no encoder here).
            const std::string name = recipe["file"].get<std::string>();
            if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos)
                throw std::runtime_error("field 'file' must name a file beside the recipe");
            std::string folder = recipePath.substr(0, recipePath.find_last_of('/') + 1);
            std::ifstream file(folder + name, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
            if (bytes.empty())
                throw std::runtime_error("file '" + name + "' is missing or empty");
            type = name.size() > 4 && name.substr(name.size() - 4) == ".mp3" ? FMOD::SOUND_TYPE_MPEG : 0;
            return true;
        }
        const int channels = int(Number(recipe, "channels", 1));
        const int rate = int(Number(recipe, "rate", 44100));
        if (channels < 1 || channels > 8)
            throw std::runtime_error("field 'channels' must lie in 1..8");
        if (rate < 8000 || rate > 96000)
            throw std::runtime_error("field 'rate' must lie in 8000..96000");
        std::vector<float> samples = Synthesise(recipe, channels, rate);
        const size_t frames = samples.size() / size_t(channels);
        const std::string encoding = recipe.value("encoding", std::string("wav"));
        if (encoding == "wav")
        {
            bytes = AudioKit::EncodeWav16(samples.data(), frames, channels, rate);
            type = FMOD::SOUND_TYPE_WAV;
        }
        else if (encoding == "ogg")
        {
            bytes = AudioKit::EncodeOggVorbis(samples.data(), frames, channels, rate, float(Number(recipe, "quality", 0.5)));
            type = FMOD::SOUND_TYPE_OGGVORBIS;
            if (bytes.empty())
                throw std::runtime_error("the Ogg Vorbis encoder refused the recipe");
        }
        else
            throw std::runtime_error("field 'encoding' must be \"wav\" or \"ogg\", got '" + encoding + "'");
        return true;
    }
    catch (const std::exception& failure)
    {
        error = failure.what();
        return false;
    }
}

bool ImportAudioClipRecipe(Object& object, const std::string& recipePath, std::string& error)
{
    AudioClip* clip = dynamic_pptr_cast<AudioClip>(&object);
    if (!clip)
    {
        error = "not an AudioClip";
        return false;
    }
    std::vector<uint8_t> bytes;
    int type = 0;
    if (!BuildSoundFromRecipe(recipePath, bytes, type, error))
        return false;
    clip->SetAudioData(bytes.data(), bytes.size(), type, 0);
    return true;
}

void RegisterAudioImporters()
{
    DataBuilder::RegisterImporter(AudioClip::GetClassIDStatic(), &ImportAudioClipRecipe);
}
