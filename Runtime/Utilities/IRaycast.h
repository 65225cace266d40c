// IRaycast: the engine's batch segment query against the physics world, for modules that must
// not see the physics module (the particles' world collision). The physics module installs one at
// start-up (SetRaycastInterface); it may be called from job worker threads.
#pragma once

#include <cstdint>

#include "Runtime/Utilities/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

// A segment as the caller supplies it; the first word is the caller's and is not read.
struct RaycastSegment
{
    int userWord = 0;
    Vector3f start;
    Vector3f end;
};

// The nearest hit of one segment: its index in the batch, the world point and surface normal.
struct RaycastSegmentHit
{
    int segmentIndex = 0;
    Vector3f point;
    Vector3f normal;
};

class IRaycast
{
public:
    IRaycast() = default;
    IRaycast(const IRaycast&) = delete;
    IRaycast& operator=(const IRaycast&) = delete;
    virtual ~IRaycast() = default;

    // Appends one hit per segment that hits a shape on a layer of layerMask (only static shapes
    // when staticOnly); returns the number of hits appended. truncated, when given, is set when
    // the batch's box overlapped more shapes than one query considers, so that some may be missed.
    virtual size_t IntersectSegments(const dynamic_array<RaycastSegment>& segments, dynamic_array<RaycastSegmentHit>& hits,
                                     uint32_t layerMask, bool staticOnly, bool* truncated = nullptr) = 0;
};
