// What a Light asks of the halo manager and the lens-flare manager. Those managers install their
// calls; until they do, lights get no halo or flare handle and nothing is drawn for them.
#pragma once

#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Vector3.h"

#include <cstdint>

class Object;

struct LightEffectsCalls
{
    // HaloManager: a new handle (0 = none), its per-frame values, its removal.
    int (*addHalo)() = nullptr;
    void (*updateHalo)(int handle, const Vector3f& position, ColorRGBA32 color, float size, uint32_t layerMask) = nullptr;
    void (*deleteHalo)(int handle) = nullptr;
    // The flare manager: a new handle (-1 = none), its values, its removal.
    int (*addFlare)() = nullptr;
    void (*updateFlare)(int handle, Object* flare, const Vector3f& position, bool directional, float brightness,
                        const ColorRGBAf& color, uint32_t layerMask, uint32_t ignoredLayers) = nullptr;
    void (*deleteFlare)(int handle) = nullptr;
};

void SetLightEffectsCalls(const LightEffectsCalls& calls);
const LightEffectsCalls& GetLightEffectsCalls();
