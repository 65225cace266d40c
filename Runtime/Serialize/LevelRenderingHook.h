// What a level switch asks of the rendering subsystem: flushing the culling state before the old
// scene goes, and the lightmaps of an additive level joining the current ones. Rendering installs
// its implementation; until one is installed those steps are skipped.
#pragma once

class Object;

class LevelRenderingHook
{
public:
    virtual ~LevelRenderingHook() {}

    // FlushCullingState: pending culling data and renderer-scene changes, before a scene is destroyed.
    virtual void FlushCullingState() = 0;
    // Of a LightmapSettings object: the number of lightmaps it holds, and its lightmaps mode
    // (0 "Single Lightmaps", 1 "Dual Lightmaps", 2 "Directional Lightmaps", 3 "RNM").
    virtual int GetLightmapCount(Object& lightmapSettings) = 0;
    virtual int GetLightmapsMode(Object& lightmapSettings) = 0;
    // BaseRenderer::GetLightmapIndexInt of the object when it is a renderer (DynamicCastToRenderer);
    // false for any other object.
    virtual bool GetLightmapIndex(Object& object, int& index) = 0;
    virtual void SetLightmapIndex(Object& renderer, int index) = 0;
    // LightmapSettings::AppendLightmaps: the loaded settings' lightmaps join the current ones.
    virtual void AppendLightmaps(Object& current, Object& loaded) = 0;
};

// The installed hook (borrowed; null for none).
void SetLevelRenderingHook(LevelRenderingHook* hook);
LevelRenderingHook* GetLevelRenderingHook();
