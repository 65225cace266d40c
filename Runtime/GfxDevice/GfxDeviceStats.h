// Frame counters of the graphics device (draw calls, triangles, batching, uploads, timers) and
// the screen / render-texture memory part read by the shell's frame report.
#pragma once

#include <cstdint>

class GfxDeviceStats
{
public:
    // The 24 counter words, zeroed by ResetDrawStats and copied by Save/RestoreDrawStats.
    struct DrawStats
    {
        int32_t renderTargetSwitches = 0;
        int32_t vertexBufferUploads = 0;
        int32_t vertexBufferUploadBytes = 0;
        int32_t indexBufferUploads = 0;
        int32_t indexBufferUploadBytes = 0;
        int32_t drawCalls = 0;
        int32_t triangles = 0;
        int32_t primitives = 0;
        int32_t vertices = 0;
        int32_t batches = 0;
        int32_t batchedDrawCalls = 0;
        int32_t batchedTriangles = 0;
        int32_t batchedVertices = 0;
        int32_t padding = 0;           // keeps the 64-bit sums naturally aligned
        int64_t drawCallTicks = 0;     // nanoseconds inside draw calls
        int64_t batchingTicks = 0;     // nanoseconds spent batching
        int32_t further0 = 0;
        int32_t further1 = 0;
        int32_t shadowCasters = 0;
        int32_t further2 = 0;
        int32_t further3 = 0;
        int32_t padding2 = 0;
        int64_t clearTicks = 0;        // nanoseconds clearing camera targets

        // One draw call of this many primitives (counted as triangles too) and vertices.
        void AddDrawCall(int primitiveCount, int vertexCount, int64_t ticks)
        {
            ++drawCalls;
            triangles += primitiveCount;
            primitives += primitiveCount;
            vertices += vertexCount;
            drawCallTicks += ticks;
        }
    };

    struct MemoryStats
    {
        int32_t screenWidth = 64;
        int32_t screenHeight = 64;
        int32_t screenBytesPerPixel[3] = {4, 4, 4};
        int32_t count = 0;
        int64_t screenBytes = 49152;
        int64_t renderTextureBytes = 0;
    };

    void ResetDrawStats() { m_Draw = DrawStats(); }
    // The counters and the accumulated frame time (a frame's timer that is running goes on).
    void ResetFrame()
    {
        ResetDrawStats();
        m_FrameTime = 0.0f;
    }
    void AddDrawCall(int primitives, int vertices, int64_t ticks = 0) { m_Draw.AddDrawCall(primitives, vertices, ticks); }

    DrawStats& GetDraw() { return m_Draw; }
    const DrawStats& GetDraw() const { return m_Draw; }
    MemoryStats& GetMemory() { return m_Memory; }
    const MemoryStats& GetMemory() const { return m_Memory; }

    // Copies what a save and restore carry: the counters, the frame time and the word after it.
    void CopyDrawStatsFrom(const GfxDeviceStats& other)
    {
        m_Draw = other.m_Draw;
        m_FrameTime = other.m_FrameTime;
        m_FrameFurther = other.m_FrameFurther;
    }

    void BeginFrameStats();
    void EndFrameStats();
    bool IsInsideFrame() const { return m_InsideFrame; }
    // Bytes held by created render textures (their estimated size), and grabs into them.
    void AddRenderTextureBytes(int64_t bytes) { m_Memory.renderTextureBytes += bytes; }
    int64_t GetRenderTextureBytes() const { return m_Memory.renderTextureBytes; }
    void AddRenderTextureGrab() { ++m_RenderTextureGrabs; }
    int GetRenderTextureGrabs() const { return m_RenderTextureGrabs; }
    float GetFrameTime() const { return m_FrameTime; }

private:
    DrawStats m_Draw;
    MemoryStats m_Memory;
    double m_FrameStartTime = 0.0; // seconds since start-up
    float m_FrameTime = 0.0f;      // accumulated seconds inside frames
    int32_t m_FrameFurther = 0;
    int32_t m_RenderTextureGrabs = 0;
    bool m_InsideFrame = false;
};
