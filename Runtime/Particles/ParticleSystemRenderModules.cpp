// The render-time modules: colour and size over lifetime and by speed, and the texture sheet
// animation. They run on the main thread while a renderer gathers particles, on index ranges of
// the renderer's own colour, size and frame arrays.
#include "Runtime/Particles/ParticleSystemModules.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Particles/ParticleSystemBuffer.h"

namespace
{
inline float NormalizedAge(const ParticleBuffer& particles, size_t i)
{
    const float start = particles.startLifetime[i];
    // A particle born with no life is at its end.
    return start > 0.0f ? (start - particles.lifetime[i]) / start : 1.0f;
}

// The speed of particle i mapped onto 0..1; a speed below the range (or not a number) gives 0.
inline float SpeedParameter(const ParticleBuffer& particles, size_t i, float scale, float offset)
{
    const float t = Magnitude(particles.velocity[i] + particles.animatedVelocity[i]) * scale + offset;
    if (!(t > 0.0f))
        return 0.0f;
    return t < 1.0f ? t : 1.0f;
}

// c × (g + 1) >> 8 per channel: a white g leaves c as it is.
inline ColorRGBA32 Modulate(ColorRGBA32 c, ColorRGBA32 g)
{
    return ColorRGBA32(uint8_t((uint32_t(c.r) * (uint32_t(g.r) + 1u)) >> 8),
                       uint8_t((uint32_t(c.g) * (uint32_t(g.g) + 1u)) >> 8),
                       uint8_t((uint32_t(c.b) * (uint32_t(g.b) + 1u)) >> 8),
                       uint8_t((uint32_t(c.a) * (uint32_t(g.a) + 1u)) >> 8));
}

// Both colour modules: the gradient's fast form is rebuilt on every call (the module keeps none of
// it, so an edited gradient is seen at once), then each particle is tinted by its value at t(i).
template<class Parameter>
void ApplyGradient(const MinMaxGradient& gradient, uint32_t randomOffset, const ParticleBuffer& particles,
                   ColorRGBA32* colors, size_t first, size_t end, Parameter parameter)
{
    GradientEvaluationCache maxCache, minCache;
    const MinMaxState state = gradient.state;
    if (state == kMinMaxCurve || state == kMinMaxRandomConstants)
        Gradient::BuildEvaluationCache(gradient.maxGradient, maxCache);
    if (state == kMinMaxRandomConstants)
        Gradient::BuildEvaluationCache(gradient.minGradient, minCache);
    for (size_t i = first; i < end; ++i)
    {
        const float t = parameter(i);
        ColorRGBA32 g;
        switch (state)
        {
        case kMinMaxRandomConstants:
            g = EvaluateOptimizedGradientPair(maxCache, minCache, t,
                                              RandomByteFromSeed(particles.randomSeed[i], randomOffset));
            break;
        case kMinMaxCurve:
            g = EvaluateOptimizedGradient(maxCache, t);
            break;
        default:
            g = gradient.Evaluate(t, RandomByteFromSeed(particles.randomSeed[i], randomOffset));
            break;
        }
        colors[i] = Modulate(colors[i], g);
    }
}

// Both size modules: sizes multiplied by the curve's value, never by a negative one.
template<class Parameter>
void ApplySizeCurve(const MinMaxCurve& curve, uint32_t randomOffset, const ParticleBuffer& particles, float* sizes,
                    size_t first, size_t end, Parameter parameter)
{
    if (curve.state == kMinMaxConstant)
    {
        const float factor = std::max(curve.scalar, 0.0f);
        for (size_t i = first; i < end; ++i)
            sizes[i] *= factor;
        return;
    }
    for (size_t i = first; i < end; ++i)
    {
        const float v = curve.Evaluate(parameter(i), Random01FromSeed(particles.randomSeed[i], randomOffset));
        sizes[i] *= std::max(v, 0.0f);
    }
}
} // namespace

void GetSpeedRemap(const float speedRange[2], float& scale, float& offset)
{
    scale = 1.0f / (speedRange[1] - speedRange[0]);
    offset = -speedRange[0] * scale;
}

void ColorOverLifetimeModule::Apply(const ParticleBuffer& particles, ColorRGBA32* colors, size_t first, size_t end) const
{
    ApplyGradient(color, kRandomOffsetColorOverLifetime, particles, colors, first, end,
                  [&](size_t i) { return NormalizedAge(particles, i); });
}

void ColorBySpeedModule::Apply(const ParticleBuffer& particles, ColorRGBA32* colors, size_t first, size_t end) const
{
    float scale, offset;
    GetSpeedRemap(speedRange, scale, offset);
    ApplyGradient(color, kRandomOffsetColorBySpeed, particles, colors, first, end,
                  [&](size_t i) { return SpeedParameter(particles, i, scale, offset); });
}

void SizeOverLifetimeModule::Apply(const ParticleBuffer& particles, float* sizes, size_t first, size_t end) const
{
    ApplySizeCurve(size, kRandomOffsetSizeOverLifetime, particles, sizes, first, end,
                   [&](size_t i) { return NormalizedAge(particles, i); });
}

void SizeBySpeedModule::Apply(const ParticleBuffer& particles, float* sizes, size_t first, size_t end) const
{
    float scale, offset;
    GetSpeedRemap(speedRange, scale, offset);
    ApplySizeCurve(size, kRandomOffsetSizeBySpeed, particles, sizes, first, end,
                   [&](size_t i) { return SpeedParameter(particles, i, scale, offset); });
}

TextureSheetAnimationModule::TextureSheetAnimationModule()
{
    // Once through the sheet over a particle's life.
    AnimationCurve linear;
    std::vector<Keyframe> keys = {Keyframe(0.0f, 0.0f, 1.0f, 1.0f), Keyframe(1.0f, 1.0f, 1.0f, 1.0f)};
    linear.Assign(keys.data(), keys.data() + keys.size());
    frameOverTime.SetCurve(1.0f, linear);
}

void TextureSheetAnimationModule::Apply(const ParticleBuffer& particles, float* frames, size_t first, size_t end) const
{
    if (animationType != kWholeSheet && animationType != kSingleRow)
        return;
    int columns, rows;
    GetTiles(columns, rows);
    const float rowSize = float(columns) * (1.0f / float(columns * rows));
    for (size_t i = first; i < end; ++i)
    {
        const uint32_t seed = particles.randomSeed[i];
        const float f = cycles * frameOverTime.Evaluate(NormalizedAge(particles, i),
                                                        Random01FromSeed(seed, kRandomOffsetTextureSheetFrame));
        const float e = f - std::floor(f);
        if (animationType == kWholeSheet)
        {
            frames[i] = e;
            continue;
        }
        const float row = (randomRow & 1) != 0
                              ? std::floor(float(rows) * Random01FromSeed(seed, kRandomOffsetTextureSheetRow))
                              : std::floor(float(rows) * (rowSize * float(rowIndex)));
        const float rowStart = rowSize * row;
        frames[i] = rowStart * (1.0f - e) + (rowStart + rowSize) * e;
    }
}
