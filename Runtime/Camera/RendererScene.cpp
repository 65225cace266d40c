#include "Runtime/Camera/RendererScene.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Utilities/Intersection.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
std::unique_ptr<RendererScene> g_RendererScene;

// Culling's index scratch lives on the stack below 2000 bytes, on the heap above.
enum { kStackIndexCapacity = (2000 - 15) / 4 };

// The scalar test of one box against the first planeCount planes: distance + n.c + |n|.e >= 0
// for each, the dot products summed left to right as Dot does.
inline bool BoxInsidePlanes(const AABB& box, const Plane* planes, const Vector3f* absNormals, int planeCount)
{
    for (int p = 0; p < planeCount; ++p)
        if (!(planes[p].distance + Dot(planes[p].normal, box.m_Center) + Dot(absNormals[p], box.m_Extent) >= 0.0f))
            return false;
    return true;
}

// Writes the indices of the boxes inside every plane and returns how many there are. Four boxes
// at a time, one plane after the other: every lane does the scalar test's operations in its order,
// so each box lands on the same side of each plane bit for bit.
int FrustumCandidates(const AABB* boxes, int count, const Plane* planes, int planeCount, int* indices)
{
    Vector3f absNormals[kMaxCullingPlanes];
    for (int p = 0; p < planeCount; ++p)
        absNormals[p] = Abs(planes[p].normal);
    int candidates = 0;
    int i = 0;
#if defined(__SSE2__)
    static_assert(sizeof(AABB) == 6 * sizeof(float), "boxes are six packed floats");
    struct SplatPlane
    {
        __m128 nx, ny, nz, ax, ay, az, d;
    };
    SplatPlane splats[kMaxCullingPlanes];
    for (int p = 0; p < planeCount; ++p)
    {
        splats[p].nx = _mm_set1_ps(planes[p].normal.x);
        splats[p].ny = _mm_set1_ps(planes[p].normal.y);
        splats[p].nz = _mm_set1_ps(planes[p].normal.z);
        splats[p].ax = _mm_set1_ps(absNormals[p].x);
        splats[p].ay = _mm_set1_ps(absNormals[p].y);
        splats[p].az = _mm_set1_ps(absNormals[p].z);
        splats[p].d = _mm_set1_ps(planes[p].distance);
    }
    const __m128 zero = _mm_setzero_ps();
    for (; i + 4 <= count; i += 4)
    {
        // Four boxes (centre, extent) side by side, one component per register.
        const float* f = reinterpret_cast<const float*>(boxes + i);
        const __m128 v0 = _mm_loadu_ps(f), v1 = _mm_loadu_ps(f + 4), v2 = _mm_loadu_ps(f + 8);
        const __m128 v3 = _mm_loadu_ps(f + 12), v4 = _mm_loadu_ps(f + 16), v5 = _mm_loadu_ps(f + 20);
        const __m128 cxy01 = _mm_shuffle_ps(v0, v1, _MM_SHUFFLE(3, 2, 1, 0)); // c0x c0y c1x c1y
        const __m128 cxy23 = _mm_shuffle_ps(v3, v4, _MM_SHUFFLE(3, 2, 1, 0));
        const __m128 zx01 = _mm_shuffle_ps(v0, v2, _MM_SHUFFLE(1, 0, 3, 2));  // c0z e0x c1z e1x
        const __m128 zx23 = _mm_shuffle_ps(v3, v5, _MM_SHUFFLE(1, 0, 3, 2));
        const __m128 eyz01 = _mm_shuffle_ps(v1, v2, _MM_SHUFFLE(3, 2, 1, 0)); // e0y e0z e1y e1z
        const __m128 eyz23 = _mm_shuffle_ps(v4, v5, _MM_SHUFFLE(3, 2, 1, 0));
        const __m128 cx = _mm_shuffle_ps(cxy01, cxy23, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 cy = _mm_shuffle_ps(cxy01, cxy23, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 cz = _mm_shuffle_ps(zx01, zx23, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 ex = _mm_shuffle_ps(zx01, zx23, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 ey = _mm_shuffle_ps(eyz01, eyz23, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 ez = _mm_shuffle_ps(eyz01, eyz23, _MM_SHUFFLE(3, 1, 3, 1));
        int outside = 0;
        for (int p = 0; p < planeCount; ++p)
        {
            const SplatPlane& s = splats[p];
            const __m128 centerDot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(s.nx, cx), _mm_mul_ps(s.ny, cy)), _mm_mul_ps(s.nz, cz));
            const __m128 extentDot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(s.ax, ex), _mm_mul_ps(s.ay, ey)), _mm_mul_ps(s.az, ez));
            const __m128 side = _mm_add_ps(_mm_add_ps(s.d, centerDot), extentDot);
            // Not (side >= 0): true for NaN as well, which the scalar comparison rejects too.
            outside |= _mm_movemask_ps(_mm_cmpnge_ps(side, zero));
            // All four already out: the other planes cannot bring one back.
            if (outside == 0xF)
                break;
        }
        for (int k = 0; k < 4; ++k)
        {
            indices[candidates] = i + k;
            candidates += (outside >> k) & 1 ? 0 : 1;
        }
    }
#endif
    for (; i < count; ++i)
        if (BoxInsidePlanes(boxes[i], planes, absNormals, planeCount))
            indices[candidates++] = i;
    return candidates;
}

// The layers whose distance test the walk still has to run. A planar layer distance equal to the
// far plane's own distance makes the layer's plane the far plane itself, which the frustum pass
// tested with the same sums: the test could only say again that the box is in front of it.
uint32_t LayersToDistanceCull(const CullingParameters& parameters, int planeCount)
{
    if (parameters.layerCull == kLayerCullNone)
        return 0;
    if (parameters.layerCull != kLayerCullPlanar || planeCount <= 5)
        return ~0u;
    uint32_t layers = 0;
    for (int layer = 0; layer < kNumLayers; ++layer)
        if (!(parameters.layerCullDistances[layer] == parameters.cullingPlanes[5].distance))
            layers |= 1u << layer;
    return layers;
}

// The per-node tests after the box test (IsNodeVisible), inlined into the scene's walk, with the
// layers whose distance test is still to run.
inline bool CandidatePassesTests(const SceneNode& node, const AABB& box, const CullingParameters& parameters,
                                 uint32_t distanceCulledLayers)
{
    if ((parameters.cullingMask & (1u << (static_cast<uint32_t>(node.layer) & 31u))) == 0)
        return false;
    if (node.renderer == nullptr || node.pendingRemoval)
        return false;
    if (node.lodIndexMask != 0 &&
        (parameters.lodMasks == nullptr || (parameters.lodMasks[node.lodGroup] & node.lodIndexMask) == 0))
        return false;
    return (distanceCulledLayers & (1u << (static_cast<uint32_t>(node.layer) & 31u))) == 0 ||
           !IsLayerDistanceCulled(node.layer, box, parameters);
}

// Whether any of the sixteen visibility states from `states` on is `value`.
inline bool AnyStateEquals(const uint8_t* states, uint8_t value)
{
#if defined(__SSE2__)
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(states));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(static_cast<char>(value)))) != 0;
#else
    for (int k = 0; k < 16; ++k)
        if (states[k] == value)
            return true;
    return false;
#endif
}

// This frame's visibility becomes the previous frame's, for sixteen states.
inline void AgeStates(uint8_t* states)
{
    for (int k = 0; k < 16; ++k)
        states[k] = (states[k] & RendererScene::kVisibleCurrentFrame) ? RendererScene::kVisiblePreviousFrame : 0;
}
} // namespace

RendererScene::RendererScene() = default;

RendererScene::~RendererScene()
{
    m_IntermediateRenderers.Clear(0);
    // The animations keep their nodes; unlinked, they no longer point into a scene that is gone.
    m_Animations.clear();
}

IntermediateRenderer::IntermediateRenderer(RendererKind kind, const Matrix4x4f& worldMatrix, const AABB& localBounds,
                                           int layer)
    : BaseRenderer(kind)
{
    m_TransformInfo.worldMatrix = worldMatrix;
    m_TransformInfo.localAABB = localBounds;
    m_TransformInfo.invScale = 1.0f;
    m_Node.renderer = this;
    m_Node.layer = layer;
    UpdateTransformInfo();
    m_TransformDirty = m_BoundsDirty = false;
}

void IntermediateRenderer::UpdateTransformInfo()
{
    TransformAABB(m_TransformInfo.localAABB, m_TransformInfo.worldMatrix, m_TransformInfo.worldAABB);
}

IntermediateRenderers& GetSceneIntermediateRenderers()
{
    return GetRendererScene().GetIntermediateRenderers();
}

void RendererScene::AddAnimation(AnimationCullingNode& node)
{
    node.visibleMark = false;
    node.RemoveFromList();
    m_Animations.push_back(node);
}

size_t RendererScene::GetAnimationCount() const
{
    return m_Animations.size_slow();
}

void RendererScene::CullAnimations(const CullingParameters& parameters)
{
    for (auto it = m_Animations.begin(); it != m_Animations.end(); ++it)
    {
        AnimationCullingNode& node = *it;
        const int layer = node.animation->GetCullingLayer();
        if (node.visibleMark || (parameters.cullingMask & (1u << (layer & 31))) == 0)
            continue;
        const AABB box = node.animation->GetWorldCullingAABB();
        if (IntersectAABBPlaneBounds(box, parameters.cullingPlanes, parameters.cullingPlaneCount) &&
            !IsLayerDistanceCulled(layer, box, parameters))
        {
            node.visibleMark = true;
            node.animation->SetVisibleFromRenderer(true);
        }
    }
}

void CullIntermediateRenderers(CullCallback callback, void* userData, const IntermediateRenderers& renderers,
                               const CullingParameters& parameters)
{
    for (size_t i = 0; i < renderers.GetRendererCount(); ++i)
    {
        IntermediateRenderer& renderer = renderers.GetRenderer(i);
        const AABB& box = renderer.GetWorldAABB();
        if (IntersectAABBPlaneBounds(box, parameters.cullingPlanes, parameters.cullingPlaneCount) &&
            IsNodeVisible(renderer.GetNode(), box, parameters))
            callback(userData, renderer.GetNode(), box);
    }
}

int RendererScene::AddRenderer(BaseRenderer& renderer)
{
    if (m_LockCount > 0)
        return -1;
    const AABB& box = renderer.GetWorldAABB();
    return AddNode(&renderer, renderer.GetLayer(), box);
}

int RendererScene::AddNode(BaseRenderer* renderer, int layer, const AABB& worldBox)
{
    SceneNode node;
    node.renderer = renderer;
    node.layer = layer;
    m_Nodes.push_back(node);
    m_Boxes.push_back(worldBox);
    m_States.push_back(0);
    return static_cast<int>(m_Nodes.size()) - 1;
}

BaseRenderer* RendererScene::RemoveRenderer(int handle)
{
    const int count = static_cast<int>(m_Nodes.size());
    if (handle < 0 || handle >= count)
    {
        ErrorString("Invalid SceneHandle");
        return nullptr;
    }
    SceneNode& node = m_Nodes[handle];
    BaseRenderer* renderer = node.renderer;
    if (m_LockCount > 0)
    {
        // The node stays, skipped by culling, until the scene is walked no more.
        if (!node.pendingRemoval)
        {
            m_PendingRemoval.push_back(handle);
            node.pendingRemoval = true;
        }
        return renderer;
    }
    const int last = count - 1;
    if (handle != last)
    {
        m_Nodes[handle] = m_Nodes[last];
        m_Boxes[handle] = m_Boxes[last];
        // The moved node keeps its visibility bits as they are: reducing them would make it look
        // newly visible and send it a second OnBecameVisible in the same frame.
        m_States[handle] = m_States[last];
        if (m_Nodes[handle].dirtyAABB)
            m_DirtyQueue.push_back(handle);
        if (m_Nodes[handle].renderer != nullptr)
            m_Nodes[handle].renderer->SetSceneHandle(handle);
    }
    m_Nodes.pop_back();
    m_Boxes.pop_back();
    m_States.pop_back();
    return renderer;
}

void RendererScene::SetDirty(int handle)
{
    if (handle < 0 || handle >= static_cast<int>(m_Nodes.size()))
        return;
    SceneNode& node = m_Nodes[handle];
    if (!node.dirtyAABB)
    {
        m_DirtyQueue.push_back(handle);
        node.dirtyAABB = true;
    }
}

void RendererScene::UpdateDirtyBounds()
{
    const int count = static_cast<int>(m_Nodes.size());
    for (int handle : m_DirtyQueue)
    {
        if (handle >= count)
            continue;
        SceneNode& node = m_Nodes[handle];
        if (!node.dirtyAABB)
            continue;
        node.dirtyAABB = false;
        // A node waiting for removal may stand for a renderer that is already gone.
        if (node.renderer != nullptr && !node.pendingRemoval)
            m_Boxes[handle] = node.renderer->GetWorldAABB();
    }
    m_DirtyQueue.clear();
}

void RendererScene::BeginCameraRender()
{
    // Occlusion binding would be rebuilt here; this build culls by planes only.
}

void RendererScene::EndCameraRender()
{
    ApplyPendingRemovals();
}

void RendererScene::ApplyPendingRemovals()
{
    if (m_PendingRemoval.empty() || m_LockCount > 0)
        return;
    // Highest handles first: the last node moving into each hole is never one still to be removed.
    std::sort(m_PendingRemoval.begin(), m_PendingRemoval.end());
    dynamic_array<int> pending(kMemDynamicArray);
    pending.swap(m_PendingRemoval);
    for (size_t i = pending.size(); i-- > 0;)
    {
        const int handle = pending[i];
        if (handle < static_cast<int>(m_Nodes.size()))
            m_Nodes[handle].pendingRemoval = false;
        RemoveRenderer(handle);
    }
}

void RendererScene::NotifyVisible()
{
    LockAddRemove(true);
    const int count = static_cast<int>(m_Nodes.size());
    for (int i = 0; i < count; ++i)
    {
        // Runs of nodes with nothing to say are skipped sixteen at a time.
        if ((i & 15) == 0 && i + 16 <= count && !AnyStateEquals(m_States.data() + i, kVisibleCurrentFrame))
        {
            i += 15;
            continue;
        }
        if (m_States[i] != kVisibleCurrentFrame)
            continue;
        m_States[i] |= kBecameVisibleCalled;
        if (m_Nodes[i].renderer != nullptr && !m_Nodes[i].pendingRemoval)
            m_Nodes[i].renderer->RendererBecameVisible();
    }
    LockAddRemove(false);
}

void RendererScene::NotifyInvisible()
{
    // Every camera is done: removals deferred by any of them go first, so that no destroyed
    // renderer is reached below.
    ApplyPendingRemovals();
    LockAddRemove(true);
    const int count = static_cast<int>(m_Nodes.size());
    for (int i = 0; i < count; ++i)
    {
        // Sixteen nodes none of which went out of sight age in one step.
        if ((i & 15) == 0 && i + 16 <= count && !AnyStateEquals(m_States.data() + i, kVisiblePreviousFrame))
        {
            AgeStates(m_States.data() + i);
            i += 15;
            continue;
        }
        if (m_States[i] == kVisiblePreviousFrame && m_Nodes[i].renderer != nullptr && !m_Nodes[i].pendingRemoval)
            m_Nodes[i].renderer->RendererBecameInvisible();
        m_States[i] = (m_States[i] & kVisibleCurrentFrame) ? kVisiblePreviousFrame : 0;
    }
    LockAddRemove(false);
    ApplyPendingRemovals();

    // Animations no camera saw stop sampling. The list is walked detached, each node going back
    // first, so that an animation may unlink itself from inside the call.
    List<AnimationCullingNode> walked;
    while (!m_Animations.empty())
    {
        AnimationCullingNode& node = *m_Animations.begin();
        node.RemoveFromList();
        walked.push_back(node);
    }
    while (!walked.empty())
    {
        AnimationCullingNode& node = *walked.begin();
        node.RemoveFromList();
        m_Animations.push_back(node);
        const bool seen = node.visibleMark;
        node.visibleMark = false;
        if (!seen)
            node.animation->SetVisibleFromRenderer(false);
    }
}

void RendererScene::ClearVisibilityStates()
{
    std::fill(m_States.begin(), m_States.end(), static_cast<uint8_t>(0));
}

void RendererScene::Cull(CullingParameters& parameters, CullCallback callback, void* userData,
                         const IntermediateRenderers* extra)
{
    LODGroupManager* lods = GetLODGroupManagerPtr();
    parameters.lodMasks = lods != nullptr ? lods->ComputeLODMasks(parameters) : nullptr;
    CullNodes(parameters, callback, userData);
    CullAnimations(parameters);
    CullIntermediateRenderers(callback, userData, m_IntermediateRenderers, parameters);
    if (extra != nullptr)
        CullIntermediateRenderers(callback, userData, *extra, parameters);
    parameters.lodMasks = nullptr;
    parameters.occlusionBuffer = nullptr;
    NotifyVisible();
}

void RendererScene::CullNodes(CullingParameters& parameters, CullCallback callback, void* userData)
{
    UpdateDirtyBounds();
    const int count = static_cast<int>(m_Nodes.size());
    int stackIndices[kStackIndexCapacity];
    int* indices = stackIndices;
    // Larger scenes keep one index buffer from pass to pass, so that culling allocates only when
    // the scene has grown.
    if (count > kStackIndexCapacity)
    {
        if (m_CullIndices.size() < static_cast<size_t>(count))
            m_CullIndices.resize(static_cast<size_t>(count));
        indices = m_CullIndices.data();
    }

    // The frustum pass reads only the contiguous boxes; nodes are read for the survivors. The test
    // is IntersectAABBPlaneBounds with the planes' absolute normals taken once per pass, four planes
    // side by side: every lane does the scalar test's operations in the scalar test's order, so a
    // box lands on the same side of every plane bit for bit.
    const int planeCount = std::min<int>(std::max(parameters.cullingPlaneCount, 0), kMaxCullingPlanes);
    const int candidates = FrustumCandidates(m_Boxes.data(), count, parameters.cullingPlanes, planeCount, indices);
    const AABB* boxes = m_Boxes.data();

    int kept = 0;
    const SceneNode* nodes = m_Nodes.data();
    const uint32_t distanceCulledLayers = LayersToDistanceCull(parameters, planeCount);
    for (int c = 0; c < candidates; ++c)
    {
        const int i = indices[c];
        if (CandidatePassesTests(nodes[i], boxes[i], parameters, distanceCulledLayers))
            indices[kept++] = i;
    }

    for (int c = 0; c < kept; ++c)
    {
        const int i = indices[c];
        if (callback(userData, m_Nodes[i], boxes[i]))
            m_States[i] |= kVisibleCurrentFrame;
    }
}

bool IsLayerDistanceCulled(int layer, const AABB& box, const CullingParameters& parameters)
{
    if (layer < 0 || layer >= kNumLayers)
        return false;
    if (parameters.layerCull == kLayerCullSpherical)
    {
        const float distance = parameters.layerCullDistances[layer];
        if (distance == 0.0f)
            return false;
        return SqrMagnitude(box.GetCenter() - parameters.position) > distance * distance;
    }
    if (parameters.layerCull == kLayerCullPlanar)
    {
        const Plane plane(parameters.cullingPlanes[5].normal, parameters.layerCullDistances[layer]);
        return !IntersectAABBPlaneBounds(box, &plane, 1);
    }
    return false;
}

bool IsNodeVisible(const SceneNode& node, const AABB& box, const CullingParameters& parameters)
{
    return CandidatePassesTests(node, box, parameters, parameters.layerCull == kLayerCullNone ? 0u : ~0u);
}

RendererScene& GetRendererScene()
{
    MIREL_ASSERT(g_RendererScene != nullptr);
    return *g_RendererScene;
}

RendererScene* GetRendererScenePtr()
{
    return g_RendererScene.get();
}

void CreateRendererScene()
{
    if (!g_RendererScene)
        g_RendererScene.reset(new RendererScene());
}

void DestroyRendererScene()
{
    g_RendererScene.reset();
}
