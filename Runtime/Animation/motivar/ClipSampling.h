// Sampling of a clip's runtime curves at a clip time: streamed clips (cubic keys read forward
// through a per-clip cache, restarted when time goes back) and dense clips (a table of samples at a
// fixed rate); and the per-clip records holding the cache, the curve binding and the values.
#pragma once

#include <cstdint>

#include "Runtime/Animation/motivar/ClipMuscleConstant.h"
#include "Runtime/Animation/motivar/ValueArray.h"

namespace motivar
{
namespace memory { class Allocator; }

struct StreamedCacheKey
{
    float time = 0.0f;
    float coeff[4] = {};
};

struct StreamedClipCache
{
    StreamedCacheKey* m_Keys = nullptr; // one per streamed curve
    uint32_t m_CurveCount = 0;
    float m_LastTime = 0.0f;            // minus infinity until the first seek
    uint32_t m_Offset = 0;              // byte offset of the next unread frame
};

struct CurveBinding
{
    int32_t m_Node = -1;
    int32_t m_Channel = -1;
};

struct ClipCurveMemory
{
    CurveBinding* m_Bindings = nullptr; // streamed plus dense curve count entries; -1 until bound
    StreamedClipCache m_Cache;
};

struct ClipCurveOutput
{
    ValueArray* m_Values = nullptr; // curve i in float slot i
};

struct DenseFramePair
{
    int32_t first = 0, second = 0;
    float fraction = 0.0f;
};

// A clip whose stream holds no words is dense.
inline bool IsStreamed(const Clip& clip) { return clip.m_StreamedClip.dataSize != 0; }

void StreamedClipSeek(const StreamedClip& clip, StreamedClipCache& cache, float time);
void SampleStreamedClip(const StreamedClip& clip, StreamedClipCache& cache, float time, float* out, uint32_t outCount);
float SampleStreamedClipCurve(const StreamedClip& clip, StreamedClipCache& cache, uint32_t curve, float time);
DenseFramePair DenseClipFramePair(const DenseClip& clip, float time);
void SampleDenseClip(const DenseClip& clip, float time, float* out, uint32_t outCount);
float SampleDenseClipCurve(const DenseClip& clip, uint32_t curve, float time);

void SampleClipCurves(const Clip& clip, ClipCurveMemory& memory, float time, ValueArray& output);
float SampleClipCurve(const Clip& clip, ClipCurveMemory& memory, uint32_t curve, float time);

ClipCurveMemory* CreateClipCurveMemory(const Clip& clip, memory::Allocator& allocator);
void DestroyClipCurveMemory(ClipCurveMemory* memory, memory::Allocator& allocator);
ClipCurveOutput* CreateClipCurveOutput(const Clip& clip, memory::Allocator& allocator);
void DestroyClipCurveOutput(ClipCurveOutput* output, memory::Allocator& allocator);

// Null when every curve index of the constant (human slots, additional curves, bindings, dense
// samples) lies inside the clip; otherwise the reason.
const char* FindClipConstantFault(const ClipMuscleConstant& constant);
} // namespace motivar
