// The skeleton as the runtime reads it, its pose and mask records, and the hierarchy walks that move
// poses between local space (each node relative to its parent) and global space (relative to the
// skeleton root). Used inside the Animator's evaluation and apply jobs; nothing here allocates
// except the create functions.
#pragma once

#include <cstdint>

#include "Runtime/Animation/motivar/OffsetPtr.h"
#include "Runtime/Animation/motivar/xform.h"

namespace motivar
{
namespace memory { class Allocator; }

// Turns up to three muscle values of one joint into its local rotation and back.
struct Axes
{
    float4 m_PreQ{0.0f, 0.0f, 0.0f, 1.0f};
    float4 m_PostQ{0.0f, 0.0f, 0.0f, 1.0f};
    float4 m_Sgn{1.0f, 1.0f, 1.0f, 1.0f};     // only the sign of lanes x, y, z is used
    float4 m_LimitMin{-1.0f, -1.0f, -1.0f, 0.0f}; // radians reached at value -1
    float4 m_LimitMax{1.0f, 1.0f, 1.0f, 0.0f};    // radians reached at value +1
    float m_Length = 1.0f;                    // not read by the conversions
    uint32_t m_Type = 0;                      // 0 tangents, 1 swing*twist, 2 twist*swing, 3 Euler
};

struct SkeletonNode
{
    int32_t m_ParentId = -1; // -1 for the root; otherwise a smaller index
    int32_t m_AxesId = -1;   // index into the skeleton's axes, -1 for none
};

// Node 0 is the only root and parents precede their children.
struct Skeleton
{
    uint32_t m_Count = 0;
    OffsetPtr<SkeletonNode> m_Node;
    OffsetPtr<uint32_t> m_ID; // m_Count node identifiers
    uint32_t m_AxesCount = 0;
    OffsetPtr<Axes> m_AxesArray;
};

// One xform per skeleton node, in node order; local or global as its holder knows.
struct alignas(16) SkeletonPose
{
    uint32_t m_Count = 0;
    OffsetPtr<xform> m_X;
    uint32_t m_Padding = 0;
};

struct SkeletonMaskElement
{
    int32_t m_Index = 0; // skeleton node index
    float m_Weight = 0.0f;
};

struct SkeletonMask
{
    uint32_t m_Count = 0;
    OffsetPtr<SkeletonMaskElement> m_Data;
};

// Node mask words: bit 24 selects a node for the masked copy, bits 24 and 25 together for the
// masked blends.
enum : uint32_t
{
    kSkeletonMaskCopyBit = 1u << 24,
    kSkeletonMaskBlendBits = (1u << 24) | (1u << 25),
};

// Identity-filled; a skeleton without nodes gets a null array. Null when the record cannot be had.
SkeletonPose* CreateSkeletonPose(const Skeleton& skeleton, memory::Allocator& allocator);
SkeletonPose* CreateSkeletonPose(uint32_t count, memory::Allocator& allocator);
void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& allocator);
SkeletonMask* CreateSkeletonMask(uint32_t count, const SkeletonMaskElement* elements, memory::Allocator& allocator);
void DestroySkeletonMask(SkeletonMask* mask, memory::Allocator& allocator);

void SkeletonPoseCopy(const SkeletonPose& source, SkeletonPose& destination);
void SkeletonPoseCopyMasked(const SkeletonPose& source, SkeletonPose& destination, const uint32_t* maskWords);
void SkeletonPoseCopyToIndices(const SkeletonPose& source, SkeletonPose& destination, uint32_t count, const int32_t* indices);

// The first node carrying the identifier, or -1.
int32_t SkeletonFindNode(const Skeleton& skeleton, uint32_t id);
// ORs value into the words of the node and its ancestors up to and including stopNode (or a root).
void SkeletonMarkAncestors(const Skeleton& skeleton, uint32_t* maskWords, int32_t node, int32_t stopNode, uint32_t value);

void SkeletonPoseComputeGlobal(const Skeleton& skeleton, const SkeletonPose& localPose, SkeletonPose& globalPose);
// Chains: the node and its ancestors up to and including stopNode. Source and destination may be
// the same pose: the walks read each parent while it is still in the source space.
void SkeletonPoseComputeGlobalChain(const Skeleton& skeleton, const SkeletonPose& localPose, SkeletonPose& globalPose, int32_t node, int32_t stopNode);
void SkeletonPoseComputeGlobalChainQ(const Skeleton& skeleton, const SkeletonPose& localPose, SkeletonPose& globalPose, int32_t node, int32_t stopNode);
void SkeletonPoseComputeLocalChain(const Skeleton& skeleton, const SkeletonPose& globalPose, SkeletonPose& localPose, int32_t node, int32_t stopNode);
void SkeletonPoseComputeLocalChainQ(const Skeleton& skeleton, const SkeletonPose& globalPose, SkeletonPose& localPose, int32_t node, int32_t stopNode);

// Muscle values (x, y, z; w ignored) of a node to its local rotation and back.
void SkeletonSetDoF(const Skeleton& skeleton, SkeletonPose& pose, const float4& values, int32_t node);
float4 SkeletonGetDoF(const Skeleton& skeleton, const SkeletonPose& pose, int32_t node);
// Turns rotation by the smallest rotation that points its bone axis where target's points.
void SkeletonAlignAxis(const Skeleton& skeleton, const float4& target, float4& rotation, int32_t node);
} // namespace motivar
