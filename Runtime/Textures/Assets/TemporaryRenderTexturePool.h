// TemporaryRenderTexturePool: lends render textures to rendering code for a frame and takes them
// back; a returned texture that no request reuses within 15 frames is destroyed.
#pragma once

#include "Runtime/Utilities/MemoryPool.h"

#include <functional>
#include <list>
#include <set>
#include <utility>

class RenderTexture;

class TemporaryRenderTexturePool
{
public:
    enum RequestFlags
    {
        kRequestCube = 1,
        kRequestDiscard = 2,
        kRequestPoolDepth = 4,
    };
    // Idle frames a returned texture survives.
    enum { kMaxIdleFrames = 15 };

    // width or height -1: the current camera's pixel size. colorSpaceMode: 0 by the active colour
    // space, 1 never sRGB, 2 sRGB. Null for impossible requests.
    RenderTexture* GetTemporary(int width, int height, int depthFormat, int colorFormat, int flags = 0,
                                int colorSpaceMode = 0);
    void ReleaseTemporary(RenderTexture* texture);
    // Once per frame: advances the frame counter and destroys the long-idle textures.
    void GarbageCollect();
    // Destroys every texture the pool knows, lent or free.
    void Cleanup();

    int GetFrameCounter() const { return m_Frame; }
    size_t GetFreeCount() const { return m_Free.size(); }
    size_t GetTakenCount() const { return m_Taken.size(); }

private:
    typedef std::pair<int, int> FreeEntry; // (frame returned, instance ID)
    std::list<FreeEntry, memory_pool_allocator<FreeEntry>> m_Free; // oldest first
    std::set<int, std::less<int>, memory_pool_allocator<int>> m_Taken;
    int m_NameCounter = 0;
    int m_Frame = 0;
};

void CreateTemporaryRenderTexturePool();
// Frees the pool at shutdown; its textures are left to the destruction of all objects.
void DestroyTemporaryRenderTexturePool();
// Null before creation and after destruction.
TemporaryRenderTexturePool* GetTemporaryRenderTexturePool();

// The pixel size of the camera being rendered, for requests of size -1 (installed by cameras).
typedef bool (*CurrentCameraPixelSizeQuery)(float& width, float& height);
void SetCurrentCameraPixelSizeQuery(CurrentCameraPixelSizeQuery query);
CurrentCameraPixelSizeQuery GetCurrentCameraPixelSizeQuery();
