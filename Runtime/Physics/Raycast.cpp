/*
 * Answers ray queries against the main physics scene and holds the module's controller-manager
 * objects. Single rays go straight to the kit, and its answer is copied into the engine's own
 * record. A batch of segments first gathers the shapes near all of them, then rejects by boxes
 * before it runs exact ray tests under a lock. The batch query and the controller manager live in
 * file-level pointers, each set by a create function and cleared by its counterpart. Controller
 * hits are appended to one shared list, which callers reach by reference.
 */
#include "Runtime/Physics/Raycast.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "Platform/PhysicsKit/NxControllerManager.h"
#include "Platform/PhysicsKit/NxPhysicsSDK.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Utilities/GlobalServices.h"
#include "Runtime/Utilities/MemoryManager.h"

namespace
{
// The kit takes a finite maximum distance: "unlimited" is the largest float.
float KitDistance(float distance)
{
    // Only positive infinity is replaced; finite, negative and NaN distances go through as they
    // are.
    return std::isinf(distance) && distance > 0.0f ? FLT_MAX : distance;
}

// An axis-aligned box kept as centre and half extents, the form in which the overlap test needs
// one comparison per axis.
struct Box
{
    Vector3f center;
    Vector3f extents;
};

bool Overlaps(const Box& a, const Box& b)
{
    // Boxes that just touch count as overlapping. On one axis, centres 0 and 3 with extents 1 and
    // 2 give 3 <= 3, which passes.
    return std::fabs(a.center.x - b.center.x) <= a.extents.x + b.extents.x &&
           std::fabs(a.center.y - b.center.y) <= a.extents.y + b.extents.y &&
           std::fabs(a.center.z - b.center.z) <= a.extents.z + b.extents.z;
}

Box BoxOfPoints(const Vector3f& a, const Vector3f& b)
{
    // The ends may come in any order. A segment along an axis gives a box with zero extents across
    // it, which the overlap test still handles.
    const Vector3f lo = Min(a, b), hi = Max(a, b);
    return Box{(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

// The kit's controller manager takes its memory from the C library, not the engine's manager.
class ControllerManagerAllocator : public NxUserAllocator
{
public:
    void* malloc(size_t size) override { return std::malloc(size); }
    void* realloc(void* memory, size_t size) override { return std::realloc(memory, size); }
    void free(void* memory) override { std::free(memory); }
};

// Turns the kit's callbacks into ControllerHitRecords. It holds no state of its own, so one static
// instance can serve every controller.
class ControllerHitReport : public NxUserControllerHitReport
{
public:
    NxControllerAction onShapeHit(const NxControllerShapeHit& hit) override
    {
        // The controller's user data must be a Component or null, and the shape's a Collider or
        // null, since both are cast unchecked.
        Component* owner = static_cast<Component*>(hit.controllerUserData);
        GameObject* gameObject = owner ? owner->GetGameObject() : nullptr;
        if (gameObject && gameObject->WillHandleMessage(kOnControllerColliderHit))
        {
            ControllerHitRecord record;
            record.collider = hit.shape ? static_cast<Collider*>(hit.shape->userData) : nullptr;
            // The kit's position is narrowed to float component by component.
            record.point = Vector3f(float(hit.worldPos[0]), float(hit.worldPos[1]), float(hit.worldPos[2]));
            record.normal = hit.worldNormal;
            record.moveDirection = hit.dir;
            record.moveLength = hit.length;
            GetControllerHitRecords().push_back(record);
        }
        return NX_ACTION_NONE;
    }
    NxControllerAction onControllerHit(const NxControllersHit&) override { return NX_ACTION_NONE; }
};

PhysXRaycast* s_Raycast = nullptr;
ControllerManagerAllocator* s_ControllerAllocator = nullptr;
NxControllerManager* s_ControllerManager = nullptr;
// Null outside the manager's life; GetControllerHitRecords chooses its list by this pointer.
std::vector<ControllerHitRecord>* s_ControllerHits = nullptr;
ControllerHitReport s_ControllerHitReport;
} // namespace

bool PhysicsManager::Raycast(const Ray& ray, float distance, RaycastHit& hit, int layerMask) const
{
    NxScene* scene = GetPhysicsScene();
    if (!scene)
        return false;
    // The kit writes into a local record, so the caller's hit is left untouched when nothing is
    // struck.
    NxRaycastHit kitHit;
    // The cast keeps the mask's bit pattern, so a layerMask of -1 becomes all 32 bits set.
    NxShape* shape = scene->raycastClosestShape(NxRay{ray.origin, ray.direction}, NX_ALL_SHAPES, kitHit,
                                                uint32_t(layerMask), KitDistance(distance));
    if (!shape)
        return false;
    hit.point = kitHit.worldImpact;
    hit.normal = kitHit.worldNormal;
    hit.faceID = kitHit.faceID;
    hit.distance = kitHit.distance;
    hit.u = kitHit.u;
    hit.v = kitHit.v;
    hit.collider = static_cast<Collider*>(shape->userData);
    return true;
}

bool PhysicsManager::RaycastTest(const Ray& ray, float distance, int layerMask) const
{
    NxScene* scene = GetPhysicsScene();
    return scene && scene->raycastAnyShape(NxRay{ray.origin, ray.direction}, NX_ALL_SHAPES, uint32_t(layerMask),
                                           KitDistance(distance));
}

bool PhysicsManager::RaycastAny(const Vector3f& origin, const Vector3f& direction, float distance, int layerMask)
{
    return RaycastTest(Ray(origin, direction), distance, layerMask);
}

// Appends at most one hit per segment, in segment order, and returns how many this call added;
// entries already in hits are kept. A segment without a hit leaves no entry, so callers match
// results by segmentIndex and not by position.
size_t PhysXRaycast::IntersectSegments(const dynamic_array<RaycastSegment>& segments,
                                       dynamic_array<RaycastSegmentHit>& hits, uint32_t layerMask, bool staticOnly,
                                       bool* truncated)
{
    // Cleared before the early return, so the caller gets a defined value for an empty batch or a
    // missing scene too.
    if (truncated)
        *truncated = false;
    NxScene* scene = GetPhysicsScene();
    if (segments.empty() || !scene)
        return 0;
    // 1. The box of every end point, grown a little so that segments on its faces count.
    Vector3f lo = segments[0].start, hi = segments[0].start;
    for (const RaycastSegment& segment : segments)
    {
        lo = Min(lo, Min(segment.start, segment.end));
        hi = Max(hi, Max(segment.start, segment.end));
    }
    const Vector3f grow(0.00001f, 0.00001f, 0.00001f);
    // One box spans the whole batch, so segments far apart also gather the shapes that lie between
    // them and use up the kMaxShapes slots.
    NxBounds3 query{lo - grow, hi + grow};

    // 2-3. One more slot than is used tells whether the kit had more shapes to give.
    NxShape** shapes = static_cast<NxShape**>(
        MIREL_MALLOC_ALIGNED(kMemParticles, sizeof(NxShape*) * (kMaxShapes + 1), 4));
    // Runs parallel to shapes, one box per shape kept. It needs no extra slot because found is cut
    // to kMaxShapes before it is filled.
    Box* boxes = static_cast<Box*>(MIREL_MALLOC_ALIGNED(kMemParticles, sizeof(Box) * kMaxShapes, 4));
    uint32_t found = scene->overlapAABBShapes(query, staticOnly ? NX_STATIC_SHAPES : NX_ALL_SHAPES,
                                                kMaxShapes + 1, shapes, layerMask);
    if (found > kMaxShapes)
    {
        found = kMaxShapes;
        if (truncated)
            *truncated = true;
    }
    for (uint32_t s = 0; s < found; ++s)
    {
        NxBounds3 bounds;
        shapes[s]->getWorldBounds(bounds);
        // Growing the half extents gives flat shapes some thickness, so rounding does not reject a
        // segment lying on them.
        boxes[s] = Box{(bounds.min + bounds.max) * 0.5f, (bounds.max - bounds.min) * 0.5f + grow};
    }

    size_t written = 0;
    for (size_t i = 0; found > 0 && i < segments.size(); ++i)
    {
        const RaycastSegment& segment = segments[i];
        // A cheap rejection that comes before the square root and the division needed to build the
        // ray.
        const Box segmentBox = BoxOfPoints(segment.start, segment.end);
        bool any = false;
        for (uint32_t s = 0; s < found && !any; ++s)
            any = Overlaps(segmentBox, boxes[s]);
        if (!any)
            continue;
        const Vector3f delta = segment.end - segment.start;
        const float length = Magnitude(delta);
        // Drops segments too short to have a direction and keeps the division below away from
        // zero.
        if (length <= 0.000001f)
            continue;
        const NxRay ray{segment.start, delta / length};
        const Vector3f half = ray.dir * (length * 0.5f);
        // Centred on the segment's middle, with half its length on each axis. From (0, 0, 0) to
        // (4, 0, 0) the centre is (2, 0, 0) and the extents are (2, 0, 0) plus the margin.
        const Box rayBox{ray.orig + half, Abs(half) + grow};
        bool hitAny = false;
        float bestSquared = 0.0f;
        NxRaycastHit best;
        for (uint32_t s = 0; s < found; ++s)
        {
            if (!Overlaps(rayBox, boxes[s]))
                continue;
            NxRaycastHit hit;
            // Held for a single shape test, so batches on other threads can interleave theirs; the
            // gathering and the box tests run outside it.
            m_Lock.Lock();
            const bool hitShape = shapes[s]->raycast(ray, length, 6, hit, false);
            m_Lock.Unlock();
            if (!hitShape)
                continue;
            // The kit's order is not the ray's: keep the hit nearest the segment's start.
            const float squared = SqrMagnitude(hit.worldImpact - ray.orig);
            if (!hitAny || squared < bestSquared)
            {
                hitAny = true;
                bestSquared = squared;
                best = hit;
            }
        }
        if (!hitAny)
            continue;
        RaycastSegmentHit out;
        out.segmentIndex = int(i);
        out.point = best.worldImpact;
        out.normal = best.worldNormal;
        hits.push_back(out);
        ++written;
    }
    // Both blocks are freed here only, so a return added after their allocation would have to free
    // them as well.
    MIREL_FREE(kMemParticles, boxes);
    MIREL_FREE(kMemParticles, shapes);
    return written;
}

void CreateRaycastInterface()
{
    // A repeated call changes nothing. Without a scene the pointer stays null, so a later call can
    // still succeed.
    if (s_Raycast || !GetPhysicsScene())
        return;
    s_Raycast = MIREL_NEW(PhysXRaycast, kMemPhysics)();
    SetRaycastInterface(s_Raycast);
}

void DestroyRaycastInterface()
{
    if (!s_Raycast)
        return;
    // Uninstalled before the delete, and only if it is still the installed one, so another
    // module's interface stays in place.
    if (GetRaycastInterface() == s_Raycast)
        SetRaycastInterface(nullptr);
    MIREL_DELETE(s_Raycast, kMemPhysics);
    s_Raycast = nullptr;
}

void CreateControllerManager()
{
    if (s_ControllerManager)
        return;
    // The allocator comes first because the manager is created with a pointer to it.
    s_ControllerAllocator = new ControllerManagerAllocator();
    s_ControllerManager = NxCreateControllerManager(s_ControllerAllocator);
    s_ControllerHits = new std::vector<ControllerHitRecord>();
}

void ReleaseControllerManager()
{
    // The list goes first, and its pointer is cleared so that later hits fall back to the detached
    // list. The allocator goes after the manager, which was given it for its memory.
    delete s_ControllerHits;
    s_ControllerHits = nullptr;
    NxReleaseControllerManager(s_ControllerManager);
    s_ControllerManager = nullptr;
    delete s_ControllerAllocator;
    s_ControllerAllocator = nullptr;
}

NxControllerManager* GetControllerManager()
{
    return s_ControllerManager;
}

std::vector<ControllerHitRecord>& GetControllerHitRecords()
{
    // Hits recorded outside the manager's life go to a list of their own.
    static std::vector<ControllerHitRecord> detached;
    // The reference to the manager's list dangles once ReleaseControllerManager has run, so
    // callers should fetch it anew and not store it.
    return s_ControllerHits ? *s_ControllerHits : detached;
}

NxUserControllerHitReport& GetControllerHitReport()
{
    return s_ControllerHitReport;
}
