/*
 * Creates, destroys and copies skeleton poses and masks, and converts poses between local space
 * (relative to the parent) and global space. Conversions either cover the whole skeleton or follow
 * one chain of m_ParentId links from a node up to stopNode or the root, whichever comes first. The
 * chain forms write just the nodes they visit, so the remaining entries keep their earlier values.
 * The Q variants convert rotations alone and leave t and s as they were.
 */
#include "Runtime/Animation/motivar/Skeleton.h"

#include <algorithm>

#include "Runtime/Animation/motivar/Allocator.h"
#include "Runtime/Animation/motivar/VectorMath.h"

namespace motivar
{
using namespace math;

SkeletonPose* CreateSkeletonPose(uint32_t count, memory::Allocator& allocator)
{
    SkeletonPose* pose = allocator.Construct<SkeletonPose>(16);
    if (!pose)
        return nullptr;
    pose->m_Count = count;
    pose->m_X = memory::ConstructXformArray(allocator, count, 16);
    // If the transform array cannot be had, the caller still gets a pose, but with count 0, so
    // loops over m_Count do not touch the null array. A non-null result therefore does not prove
    // that the requested count was met.
    if (count != 0 && pose->m_X.IsNull())
        pose->m_Count = 0;
    return pose;
}

SkeletonPose* CreateSkeletonPose(const Skeleton& skeleton, memory::Allocator& allocator)
{
    return CreateSkeletonPose(skeleton.m_Count, allocator);
}

void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& allocator)
{
    if (!pose)
        return;
    if (!pose->m_X.IsNull())
        allocator.Deallocate(pose->m_X.Get());
    allocator.Deallocate(pose);
}

SkeletonMask* CreateSkeletonMask(uint32_t count, const SkeletonMaskElement* elements, memory::Allocator& allocator)
{
    SkeletonMask* mask = allocator.Construct<SkeletonMask>(4);
    if (!mask)
        return nullptr;
    mask->m_Count = count;
    SkeletonMaskElement* data = allocator.ConstructDefaultArray<SkeletonMaskElement>(count, 4);
    // With null elements the array keeps its default-constructed entries for the caller to fill.
    if (data && elements)
        std::copy(elements, elements + count, data);
    if (!data)
        mask->m_Count = 0;
    mask->m_Data = data;
    return mask;
}

void DestroySkeletonMask(SkeletonMask* mask, memory::Allocator& allocator)
{
    if (!mask)
        return;
    if (!mask->m_Data.IsNull())
        allocator.Deallocate(mask->m_Data.Get());
    allocator.Deallocate(mask);
}

void SkeletonPoseCopy(const SkeletonPose& source, SkeletonPose& destination)
{
    // Poses of different sizes are allowed: the shorter count decides, and further destination
    // nodes stay unchanged.
    const uint32_t count = std::min(source.m_Count, destination.m_Count);
    std::copy(source.m_X.Get(), source.m_X.Get() + count, destination.m_X.Get());
}

void SkeletonPoseCopyMasked(const SkeletonPose& source, SkeletonPose& destination, const uint32_t* maskWords)
{
    const uint32_t count = std::min(source.m_Count, destination.m_Count);
    const xform* from = source.m_X.Get();
    xform* to = destination.m_X.Get();
    for (uint32_t i = 0; i < count; ++i)
        if (maskWords[i] & kSkeletonMaskCopyBit)
            to[i] = from[i];
}

void SkeletonPoseCopyToIndices(const SkeletonPose& source, SkeletonPose& destination, uint32_t count, const int32_t* indices)
{
    const xform* from = source.m_X.Get();
    xform* to = destination.m_X.Get();
    // Here count and indices are taken as given: source needs count transforms and each index must
    // lie inside destination. If an index repeats, the later source node wins.
    for (uint32_t i = 0; i < count; ++i)
        to[indices[i]] = from[i];
}

int32_t SkeletonFindNode(const Skeleton& skeleton, uint32_t id)
{
    const uint32_t* ids = skeleton.m_ID.Get();
    // The first match wins when ids repeat. A skeleton without an id array skips the loop and
    // gives -1, like an unknown id.
    for (uint32_t i = 0; ids && i < skeleton.m_Count; ++i)
        if (ids[i] == id)
            return int32_t(i);
    return -1;
}

void SkeletonMarkAncestors(const Skeleton& skeleton, uint32_t* maskWords, int32_t node, int32_t stopNode, uint32_t value)
{
    // Iterative form of the parent-first walk: every node on the way is marked, ending node included.
    const SkeletonNode* nodes = skeleton.m_Node.Get();
    for (;;)
    {
        // Marking comes before the end test, so stopNode is included, and the OR keeps bits set
        // earlier. With parents 3 to 2 to 1 to 0, node 3 and stopNode 1 mark 3, 2 and 1. A
        // stopNode off this path lets the walk run to the root.
        maskWords[node] |= value;
        const int32_t parent = nodes[node].m_ParentId;
        if (parent == -1 || node == stopNode)
            return;
        node = parent;
    }
}

void SkeletonPoseComputeGlobal(const Skeleton& skeleton, const SkeletonPose& localPose, SkeletonPose& globalPose)
{
    const SkeletonNode* nodes = skeleton.m_Node.Get();
    const xform* local = localPose.m_X.Get();
    xform* global = globalPose.m_X.Get();
    if (skeleton.m_Count == 0)
        return;
    global[0] = local[0];
    // One forward pass is enough only because parents come before their children:
    // global[m_ParentId] must already be final. Every node after 0 therefore needs a parent with a
    // lower index.
    for (uint32_t i = 1; i < skeleton.m_Count; ++i)
        global[i] = store(mul(load(global[nodes[i].m_ParentId]), load(local[i])));
}

void SkeletonPoseComputeGlobalChain(const Skeleton& skeleton, const SkeletonPose& localPose, SkeletonPose& globalPose, int32_t node, int32_t stopNode)
{
    const int32_t parent = skeleton.m_Node[node].m_ParentId;
    if (parent == -1)
    {
        globalPose.m_X[node] = localPose.m_X[node];
        return;
    }
    // Recursing before the multiply makes the parent's global transform ready first. The recursion
    // ends at stopNode, which is itself recomputed from its parent's existing global entry, so
    // that entry must be valid beforehand. For the chain 3, 2, 1, 0 with stopNode 1, global[0] is
    // read but not updated.
    if (node != stopNode)
        SkeletonPoseComputeGlobalChain(skeleton, localPose, globalPose, parent, stopNode);
    globalPose.m_X[node] = store(mul(load(globalPose.m_X[parent]), load(localPose.m_X[node])));
}

void SkeletonPoseComputeGlobalChainQ(const Skeleton& skeleton, const SkeletonPose& localPose, SkeletonPose& globalPose, int32_t node, int32_t stopNode)
{
    const int32_t parent = skeleton.m_Node[node].m_ParentId;
    if (parent == -1)
    {
        globalPose.m_X[node].q = localPose.m_X[node].q;
        return;
    }
    if (node != stopNode)
        SkeletonPoseComputeGlobalChainQ(skeleton, localPose, globalPose, parent, stopNode);
    // Renormalising at each node keeps rounding errors from growing along the chain.
    globalPose.m_X[node].q = store(normalize4(quatMul(load(globalPose.m_X[parent].q), load(localPose.m_X[node].q))));
}

void SkeletonPoseComputeLocalChain(const Skeleton& skeleton, const SkeletonPose& globalPose, SkeletonPose& localPose, int32_t node, int32_t stopNode)
{
    for (;;)
    {
        const int32_t parent = skeleton.m_Node[node].m_ParentId;
        if (parent == -1)
        {
            localPose.m_X[node] = globalPose.m_X[node];
            return;
        }
        // Undoes the parent product of SkeletonPoseComputeGlobalChain. Going from child to parent
        // means a parent's global entry is read before that parent is converted, so the order
        // matters if both arguments are the same pose.
        localPose.m_X[node] = store(invMul(load(globalPose.m_X[parent]), load(globalPose.m_X[node])));
        if (node == stopNode)
            return;
        node = parent;
    }
}

void SkeletonPoseComputeLocalChainQ(const Skeleton& skeleton, const SkeletonPose& globalPose, SkeletonPose& localPose, int32_t node, int32_t stopNode)
{
    for (;;)
    {
        const int32_t parent = skeleton.m_Node[node].m_ParentId;
        if (parent == -1)
        {
            localPose.m_X[node].q = globalPose.m_X[node].q;
            return;
        }
        // The conjugate equals the inverse only for unit quaternions, so the global rotations must
        // come in normalised.
        localPose.m_X[node].q = store(normalize4(quatMul(quatConj(load(globalPose.m_X[parent].q)), load(globalPose.m_X[node].q))));
        if (node == stopNode)
            return;
        node = parent;
    }
}
} // namespace motivar
