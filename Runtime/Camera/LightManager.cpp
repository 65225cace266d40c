/*
 * Keeps the list of enabled lights and turns it into the lights each object is drawn with.
 * BeginLightCulling walks the list once per camera and fills two parallel arrays: the culled
 * records and the compact ranked ones. The per-object searches read only the ranked array, sort
 * what reaches the object and pack light pointers into a block inside a shared buffer. The free
 * functions at the end then write such a block to the built-in shader values, the keywords or the
 * device's light slots. Searches belong between BeginLightCulling and EndLightCulling, because the
 * arrays are empty outside that span.
 */
#include "Runtime/Camera/LightManager.h"

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/BuiltinShaderParamNames.h"
#include "Runtime/Shaders/BuiltinShaderParamValues.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/Intersection.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/Sphere.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
LightManager* gLightManager = nullptr;
ShaderKeyword gVertexLightKeyword = -1;

const float kInfinity = std::numeric_limits<float>::infinity();

float Luminance(const ColorRGBAf& c)
{
    // The weights add up to 1, so white gives 1 and the result stays on the scale of the colour
    // itself.
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}

int BuiltinVector(const char* name)
{
    return BuiltinShaderParamNames::Find(BuiltinShaderParamNames::kVector, name);
}

void SetVector(float (*vectors)[4], int index, float x, float y, float z, float w)
{
    // Lookup results are passed in unchecked, so a negative index has to be dropped here;
    // otherwise it would write in front of the array.
    if (index < 0)
        return;
    vectors[index][0] = x;
    vectors[index][1] = y;
    vectors[index][2] = z;
    vectors[index][3] = w;
}

// The built-in vector indices the light code writes, looked up once.
struct LightVectorIndices
{
    int shAr, shAg, shAb, shBr, shBg, shBb, shC;
    int lightPosX, lightPosY, lightPosZ, lightAtten;
    int lightColor[kMaxForwardVertexLights];
    int worldSpaceLightPos, lightColor0;
    int lightMatrix;

    LightVectorIndices()
        : shAr(BuiltinVector("mirel_SHAr")), shAg(BuiltinVector("mirel_SHAg")), shAb(BuiltinVector("mirel_SHAb")),
          shBr(BuiltinVector("mirel_SHBr")), shBg(BuiltinVector("mirel_SHBg")), shBb(BuiltinVector("mirel_SHBb")),
          shC(BuiltinVector("mirel_SHC")), lightPosX(BuiltinVector("mirel_4LightPosX0")),
          lightPosY(BuiltinVector("mirel_4LightPosY0")), lightPosZ(BuiltinVector("mirel_4LightPosZ0")),
          lightAtten(BuiltinVector("mirel_4LightAtten0")), worldSpaceLightPos(BuiltinVector("_WorldSpaceLightPos0")),
          lightColor0(BuiltinVector("_LightColor0")),
          lightMatrix(BuiltinShaderParamNames::Find(BuiltinShaderParamNames::kMatrix, "_LightMatrix0"))
    {
        for (int i = 0; i < kMaxForwardVertexLights; ++i)
            lightColor[i] = BuiltinVector(Format("mirel_LightColor%d", i).c_str());
    }
};

const LightVectorIndices& Indices()
{
    // The lookup runs on the first call and its results are kept for the rest of the run.
    static const LightVectorIndices indices;
    return indices;
}

ShaderKeyword VertexLightKeyword()
{
    // A negative value means StaticInitialize has not run yet, so the keyword is created on first
    // use.
    if (gVertexLightKeyword < 0)
        gVertexLightKeyword = ShaderKeywordMap::GetOrCreate("VERTEXLIGHT_ON");
    return gVertexLightKeyword;
}

int MaxFixedFunctionLights()
{
    return GetGraphicsCaps().maxLights;
}

// The light's (0, 0, -1) in world space: where a directional light comes from.
Vector3f TowardsLight(const Light& light)
{
    return -light.GetWorldForward();
}

void SetLightMatrix(const Light& light)
{
    const int index = Indices().lightMatrix;
    if (index < 0)
        return;
    Matrix4x4f matrix;
    light.GetMatrix(light.GetWorldToLightMatrix(), matrix);
    std::memcpy(GetBuiltinShaderParamValues().matrices[index], matrix.GetPtr(), sizeof(float) * 16);
}

// Conservative sphere test: it fails only when the sphere lies wholly behind one plane. With unit
// normals, a centre 3 behind a plane fails for radius 2 (-3 < -2) and passes for radius 4. A
// sphere near a corner can pass although it is outside.
bool SphereInsidePlanes(const Vector3f& center, float radius, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
        if (Dot(planes[i].normal, center) + planes[i].distance < -radius)
            return false;
    return true;
}

// A light already in the lightmaps still counts as real-time when its mode is real-time only. In
// automatic or baked-only mode it does not.
bool IsRealtime(const Light& light)
{
    return light.GetType() != kLightArea &&
           (!light.GetActuallyLightmapped() || light.GetLightmapping() == kLightmappingRealtimeOnly);
}

// IntersectAABBAABB, IntersectAABBSphere and Light::IsValidToRender as the per-object light loop
// inlines them: the same comparisons on the same values, each axis worked out whatever the one
// before said so that the outcome costs no jump.
inline bool BoxesOverlap(const AABB& a, const AABB& b)
{
#if defined(__SSE2__)
    static_assert(sizeof(AABB) == 6 * sizeof(float), "boxes are six packed floats");
    // The three axes side by side: the same subtraction, absolute value, sum and comparison per
    // lane. The extents are read from the box's third float on, so no load leaves the box.
    const float* fa = reinterpret_cast<const float*>(&a);
    const float* fb = reinterpret_cast<const float*>(&b);
    // Each load takes the three centre values plus the first extent. That fourth lane means
    // nothing here and is masked off at the end.
    const __m128 centerA = _mm_loadu_ps(fa), centerB = _mm_loadu_ps(fb);
    const __m128 tailA = _mm_loadu_ps(fa + 2), tailB = _mm_loadu_ps(fb + 2);
    // The tail holds centre z, then extent x, y and z. The shuffle moves the extents down to lanes
    // 0 to 2, in line with the centres, and repeats z in the spare lane.
    const __m128 extentA = _mm_shuffle_ps(tailA, tailA, _MM_SHUFFLE(3, 3, 2, 1));
    const __m128 extentB = _mm_shuffle_ps(tailB, tailB, _MM_SHUFFLE(3, 3, 2, 1));
    // Negative zero has only the sign bit set, so and-not with it yields the absolute value.
    const __m128 signBit = _mm_set1_ps(-0.0f);
    const __m128 distance = _mm_andnot_ps(signBit, _mm_sub_ps(centerB, centerA));
    const __m128 reach = _mm_add_ps(extentA, extentB);
    // The mask 7 keeps the x, y and z lanes, and all three must pass. The comparison is strict, so
    // boxes that merely touch do not overlap.
    return (_mm_movemask_ps(_mm_cmplt_ps(distance, reach)) & 7) == 7;
#else
    const bool x = std::fabs(b.m_Center.x - a.m_Center.x) < a.m_Extent.x + b.m_Extent.x;
    const bool y = std::fabs(b.m_Center.y - a.m_Center.y) < a.m_Extent.y + b.m_Extent.y;
    const bool z = std::fabs(b.m_Center.z - a.m_Center.z) < a.m_Extent.z + b.m_Extent.z;
    return x & y & z;
#endif
}

// Squared distance by which an offset from the box centre lies beyond the box on one axis, 0 when
// inside. With extent 3, an offset of 5 gives (5 - 3)² = 4, -5 gives (-5 + 3)² = 4, and 2 gives 0.
inline float AxisOutside(float offset, float extent)
{
    const float below = offset + extent;
    const float above = offset - extent;
    const float belowSquared = below * below;
    const float aboveSquared = above * above;
    const float beyond = offset > extent ? aboveSquared : 0.0f;
    return offset < -extent ? belowSquared : beyond;
}

inline bool BoxTouchesSphere(const AABB& box, const Vector3f& center, float radius)
{
    const Vector3f o = center - box.m_Center;
    float sum = 0.0f;
    sum += AxisOutside(o.x, box.m_Extent.x);
    sum += AxisOutside(o.y, box.m_Extent.y);
    sum += AxisOutside(o.z, box.m_Extent.z);
    // Comparing squares avoids a root. The comparison is strict, so a sphere that just touches the
    // box is outside.
    return sum < radius * radius;
}

// Only the spot test needs more than the range, so it stays a call. Types other than spot and
// point pass; area lights do not get this far because culling skips them.
inline bool IsLightValidToRender(const Light& light, int type)
{
    if (type == kLightSpot)
        return light.IsValidToRender();
    if (type == kLightPoint)
        return !(light.GetRange() < 1e-8f);
    return true;
}

// A block with nothing in it, copied as a whole rather than cleared field by field.
const ForwardLightsBlock& EmptyForwardLightsBlock()
{
    // Built once. The fades start at 1, which the setup code reads as "no fading light", so
    // zeroing alone would not do.
    static const ForwardLightsBlock empty = [] {
        ForwardLightsBlock block;
        std::memset(&block, 0, sizeof(block));
        block.mainLight = nullptr;
        block.lastPixelLightFade = 1.0f;
        block.lastVertexLightFade = 1.0f;
        return block;
    }();
    return empty;
}

// Tells how far a candidate stands above the next one, relative to the gap between its two
// neighbours. Importances 3, 2, 1 give 1 / 2.001, about 0.5; a light nearly level with its
// successor gets close to 0. Both neighbours must exist, so callers check the index first. The
// 0.001 keeps the division defined when all three are equal.
float FadeBetween(const LightCandidate* candidates, int index)
{
    const float span = candidates[index - 1].importance - candidates[index + 1].importance;
    const float fade = (candidates[index].importance - candidates[index + 1].importance) / (span + 0.001f);
    return std::min(std::max(fade, 0.0f), 1.0f);
}
// Highest importance first. Up to sixteen candidates the library sort orders by insertion; this is
// the same insertion without the call, so equal importances keep the order they had.
void SortCandidatesByImportance(LightCandidate* candidates, size_t count)
{
    // std::sort does not promise to keep the order of equal importances, so that promise holds
    // only up to sixteen candidates.
    if (count > 16)
    {
        std::sort(candidates, candidates + count,
                  [](const LightCandidate& a, const LightCandidate& b) { return a.importance > b.importance; });
        return;
    }
    for (size_t i = 1; i < count; ++i)
    {
        // The copy is needed because the shifting below overwrites this slot. For 5, 2, 4 the 4 is
        // lifted out, the 2 moves up one place and the 4 lands between them.
        const LightCandidate moving = candidates[i];
        size_t j = i;
        for (; j > 0 && moving.importance > candidates[j - 1].importance; --j)
            candidates[j] = candidates[j - 1];
        candidates[j] = moving;
    }
}
} // namespace

LightsBlockBuffer::LightsBlockBuffer() : m_Data(nullptr), m_Size(0), m_Capacity(0)
{
}

LightsBlockBuffer::~LightsBlockBuffer()
{
    FreeMemory(m_Data, kMemTempAlloc);
}

// Appends uninitialised bytes and returns their offset rather than a pointer, since a later call
// may move the storage; pointers taken earlier are stale after that. From empty, 100 bytes
// allocate 200; another 150 need 250 and allocate max(400, 500) = 500.
size_t LightsBlockBuffer::Grow(size_t size)
{
    const size_t offset = m_Size;
    const size_t needed = m_Size + size;
    if (needed > m_Capacity)
    {
        const size_t capacity = std::max(m_Capacity * 2, needed * 2);
        m_Data = static_cast<uint8_t*>(
            ReallocateMemory(m_Data, capacity, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__));
        m_Capacity = capacity;
    }
    m_Size = needed;
    return offset;
}

LightManager::LightManager()
    : m_ActiveLights(kMemDynamicArray), m_RankedLights(kMemDynamicArray), m_MainLight(nullptr), m_MainLightScore(0.0f), m_CullingStarted(false),
      m_CullingDone(false)
{
}

// The lights are not owned here: the list links nodes that are members of the lights.
LightManager::~LightManager()
{
    m_ActiveLights.clear();
    m_RankedLights.clear();
    m_Lights.clear();
}

// Can be called again: an existing manager and its lights are kept.
void LightManager::StaticInitialize()
{
    if (gLightManager == nullptr)
        gLightManager = new LightManager();
    gVertexLightKeyword = ShaderKeywordMap::GetOrCreate("VERTEXLIGHT_ON");
}

// The pointer is cleared so that GetLightManager can build a new manager afterwards and
// GetLightManagerPtr reports none.
void LightManager::StaticDestroy()
{
    delete gLightManager;
    gLightManager = nullptr;
}

// Creates the manager on demand, unlike GetLightManagerPtr, which returns null when there is none.
LightManager& GetLightManager()
{
    if (gLightManager == nullptr)
        LightManager::StaticInitialize();
    return *gLightManager;
}

LightManager* GetLightManagerPtr()
{
    return gLightManager;
}

// The culled arrays are not touched, so a light added while a camera renders takes part from the
// next culling on.
void LightManager::AddLight(Light* light)
{
    ListNode<Light>& node = light->GetListNode();
    // Unlinking first makes a repeated add move the light to the end of the list instead of
    // linking its node twice.
    node.RemoveFromList();
    m_Lights.push_back(node);
    ConsiderMainLight(light);
}

void LightManager::RemoveLight(Light* light)
{
    // Must come before the main light is chosen again, because that walks this list and could pick
    // the same light.
    light->GetListNode().RemoveFromList();
    // A script may disable or destroy a light between culling and its end (while the camera
    // renders): the culled records must not keep pointing at it.
    for (size_t i = 0; i < m_ActiveLights.size();)
    {
        if (m_ActiveLights[i].light == light)
        {
            // Both arrays are erased at the same index to stay parallel. The index is not
            // advanced, since the next record has moved into this place.
            m_ActiveLights.erase(m_ActiveLights.begin() + i);
            m_RankedLights.erase(m_RankedLights.begin() + i);
        }
        else
            ++i;
    }
    if (light == m_MainLight)
        RecalculateMainLight();
}

void LightManager::ConsiderMainLight(Light* light)
{
    float score = 0.0f;
    const bool bakedOnly = light->GetActuallyLightmapped() && light->GetLightmapping() == kLightmappingBakedOnly;
    if (light->GetType() == kLightDirectional && light->GetRenderMode() != kLightRenderModeNotImportant && !bakedOnly)
    {
        score = Luminance(light->GetColor()) * light->GetIntensity();
        if (light->GetShadows() != 0)
            score *= 16.0f;
    }
    // The current main light has become weaker, so any other might now win and the whole list is
    // compared again. This cannot recurse further, because the rescan clears m_MainLight first and
    // meets each light once.
    if (light == m_MainLight && score < m_MainLightScore)
    {
        RecalculateMainLight();
        return;
    }
    // The comparison is strict: on equal scores the light already chosen stays, and a score of 0
    // is never chosen.
    if ((m_MainLight == nullptr || score > m_MainLightScore) && score > 0.0f)
    {
        m_MainLight = light;
        m_MainLightScore = score;
    }
}

void LightManager::RecalculateMainLight()
{
    // Both values are cleared before the walk; a leftover score would keep weaker lights from
    // being chosen. With no suitable light the pointer stays null.
    m_MainLight = nullptr;
    m_MainLightScore = 0.0f;
    for (ListNode<Light>& node : m_Lights)
        ConsiderMainLight(node.GetData());
}

void LightManager::BeginLightCulling(const ShadowCullData& cullData)
{
    // The two flags bracket the work: while culling runs, started is set and done is not yet.
    m_CullingStarted = true;
    CullLights(cullData);
    m_CullingDone = true;
}

void LightManager::EndLightCulling()
{
    m_CullingStarted = false;
    m_CullingDone = false;
    // The storage stays for the next camera: culling allocates nothing once it has seen the most
    // lights.
    m_ActiveLights.clear();
    m_RankedLights.clear();
}

// Adds one entry to each array, which keeps their indices in step. The ranked entry copies values
// such as range, mask and colour brightness, so changes to those during rendering show only after
// the next culling.
void LightManager::AppendActiveLight(const ActiveLight& active)
{
    m_ActiveLights.push_back(active);
    const Light& light = *active.light;
    RankedLight ranked;
    ranked.bounds = active.bounds;
    ranked.position = light.GetWorldPosition();
    ranked.range = light.GetRange();
    ranked.type = uint8_t(light.GetType());
    ranked.renderMode = uint8_t(light.GetRenderMode());
    // A light that cannot render lights no layer; an automatic light already in the lightmaps
    // lights no layer of a lightmapped object.
    const bool valid = IsLightValidToRender(light, light.GetType());
    const bool bakedAuto = light.GetActuallyLightmapped() && light.GetLightmapping() == kLightmappingAuto;
    // The two masks spare the object loop its validity and lightmap tests: it picks one by index,
    // and a zero mask fails against any layer. Slot 1 is for lightmapped objects.
    ranked.layers[0] = valid ? light.GetCullingMask() : 0u;
    ranked.layers[1] = valid && !bakedAuto ? light.GetCullingMask() : 0u;
    ranked.visible = active.visible;
    ranked.light = active.light;
    float importance = Luminance(light.GetColor()) * light.GetIntensity();
    if (ranked.type == kLightDirectional)
    {
        // Nothing of a directional light's importance depends on the object.
        if (light.GetShadows() != 0)
            importance *= 16.0f;
        // The 1000 splits the render modes into bands that ordinary importances do not bridge: an
        // importance of 16 becomes 1016 or -984. Spot and point lights get the same shift per
        // object, after their distance falloff.
        if (ranked.renderMode == kLightRenderModeImportant)
            importance += 1000.0f;
        else if (ranked.renderMode == kLightRenderModeNotImportant)
            importance -= 1000.0f;
    }
    ranked.importance = importance;
    m_RankedLights.push_back(ranked);
}

// Decides for each light whether this camera sees it and whether it can cast shadows in range, and
// stores its screen rectangle and bounds. Lights that are not visible are still recorded, because
// they may light an object per vertex or through the spherical harmonics.
void LightManager::CullLights(const ShadowCullData& cullData)
{
    m_ActiveLights.clear();
    m_RankedLights.clear();
    const Vector3f& cameraPosition = cullData.position;
    const float shadowDistance = cullData.shadowDistance;
    for (ListNode<Light>& node : m_Lights)
    {
        Light& light = *node.GetData();
        const int type = light.GetType();
        if (type == kLightArea)
            continue;
        if (light.GetActuallyLightmapped() && light.GetLightmapping() == kLightmappingBakedOnly)
            continue;
        if (light.GetCullingMask() == 0 || light.GetIntensity() < 0.01f)
            continue;

        ActiveLight active;
        active.light = &light;
        if (type == kLightDirectional)
        {
            // A directional light reaches everything: full screen, unbounded box, and a depth of
            // minus infinity that puts it ahead of any other light. None of the distance tests
            // below apply.
            light.SetScreenRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
            active.shadow = 1;
            active.visible = 1;
            active.viewDistance = -kInfinity;
            active.bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(kInfinity, kInfinity, kInfinity));
            AppendActiveLight(active);
            continue;
        }

        const Matrix4x4f lightMatrix = light.GetPositionAndRotationMatrix();
        const Vector3f position = lightMatrix.GetPosition();
        const float range = light.GetRange();
        // A spot's rim is farther from its origin than its range along the axis. At a half angle
        // of 60 degrees the inverse cosine is 2, so range 10 needs a sphere of radius 20.
        const float radius = type == kLightSpot ? range * light.GetInvCosHalfSpotAngle() : range;
        // Depth along the view direction, not straight-line distance; it is negative for a light
        // behind the camera.
        const float distance = Dot(position - cameraPosition, cullData.viewDir);
        bool visible = SphereInsidePlanes(position, radius, cullData.cameraCullPlanes, kShadowCullPlaneCount);

        float nearest;
        if (type == kLightSpot)
        {
            Vector3f points[5];
            GetSpotLightFrustumPoints(light, lightMatrix, points);
            MinMaxAABB box;
            float closest = kInfinity;
            for (const Vector3f& point : points)
            {
                closest = std::min(closest, Dot(point - cameraPosition, cullData.viewDir));
                box.Encapsulate(point);
            }
            // Both values are lower bounds for the depth of the cone, so the larger one is the
            // tighter. With distance 30 and radius 20 the sphere starts at 10, but if the closest
            // corner lies at 25, then 25 is used.
            nearest = std::max(closest, distance - radius);
            if (nearest > cullData.projectionFar)
                visible = false;
            active.bounds = AABB(box);
        }
        else
        {
            nearest = distance - range;
            active.bounds = AABB(position, Vector3f(range, range, range));
        }

        // The second condition matters because the nearest depth can be negative: with a shadow
        // distance of 0, a light around the camera would otherwise pass.
        bool shadow = nearest < shadowDistance && shadowDistance > 0.0f;
        if (shadow)
        {
            // The two spheres are compared by squared distance to avoid a root. A light that
            // passes, or any light when sphere culling is off, must still pass the bounds test.
            if (cullData.useSphereCulling &&
                SqrMagnitude(position - cullData.shadowCullCenter) >
                    (cullData.shadowCullRadius + radius) * (cullData.shadowCullRadius + radius))
                shadow = false;
            else if (!IsLightBoundsInShadowRange(cullData, active.bounds))
                shadow = false;
        }
        // Automatic lights already in the lightmaps matter only for the shadows they cast.
        if (light.GetActuallyLightmapped() && light.GetLightmapping() == kLightmappingAuto)
            visible = visible && shadow;

        Rectf rect(0.0f, 0.0f, 0.0f, 0.0f);
        if (visible)
        {
            rect = CalculateLightScreenRect(cullData.worldToClip, light, lightMatrix);
            // Written as "not greater" so that a NaN size is rejected along with an empty one.
            if (!(rect.width > 1e-5f) || !(rect.height > 1e-5f))
                visible = false;
        }
        // The rectangle is written for hidden lights too, or they would keep the one from the
        // previous camera.
        light.SetScreenRect(visible ? rect : Rectf(0.0f, 0.0f, 0.0f, 0.0f));
        active.shadow = shadow ? 1 : 0;
        active.visible = visible ? 1 : 0;
        active.viewDistance = distance;
        AppendActiveLight(active);
    }
}

// Appends the lights that reach the object to tempArray, sorts only that new part by importance
// and returns its length. Entries already in the array stay untouched, and the caller cuts it back
// to its old size when done.
int LightManager::FindLightsForObject(const VisibleNode& node, uint32_t layerMask, bool skipBakedAuto,
                                      LightCandidateArray& tempArray) const
{
    const size_t start = tempArray.size();
    const size_t lightCount = m_RankedLights.size();
    tempArray.reserve(start + lightCount);
    const AABB& worldBox = node.worldAABB;
    const RankedLight* ranked = m_RankedLights.data();
    const int layersIndex = skipBakedAuto ? 1 : 0;
    for (size_t l = 0; l < lightCount; ++l)
    {
        const RankedLight& record = ranked[l];
        // Rejects wrong layers, lights that cannot render and, for lightmapped objects, automatic
        // lights already baked.
        if ((record.layers[layersIndex] & layerMask) == 0)
            continue;

        const int type = record.type;
        const float range = record.range;
        float importance = record.importance;
        if (type != kLightDirectional)
        {
            if (!BoxesOverlap(worldBox, record.bounds))
                continue;
            if (type == kLightSpot)
            {
                // The spot cone as a frustum in the object's local space, so the local box is tested exactly.
                const Light& light = *record.light;
                Matrix4x4f projection;
                // The near distance must stay above zero for the projection to exist: range 100
                // gives 0.001, and from range 10 down the floor of 0.0001 holds.
                projection.SetPerspectiveCotan(light.GetCotanHalfSpotAngle(), std::max(range * 0.00001f, 0.0001f),
                                               range);
                Matrix4x4f flip;
                // The light shines along +z while the projection looks along -z, so z is mirrored
                // first.
                flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
                // Read from the right: object to world, world to light, mirror, projection. As the
                // matrix starts in object space, the planes taken from it are in object space as
                // well and fit the local box.
                const Matrix4x4f clip = projection * (flip * light.GetWorldToLightMatrix()) * node.worldMatrix;
                Plane planes[kPlaneFrustumNum];
                ExtractProjectionPlanes(clip, planes);
                if (!IntersectAABBPlaneBounds(node.localAABB, planes, kPlaneFrustumNum))
                    continue;
            }
            else if (type == kLightPoint)
            {
                // The light into object space: undo the translation, then the rotation (the transposed
                // rotation part, which still holds the scale twice over), then the uniform scale.
                const Vector3f offset = record.position - node.worldMatrix.GetPosition();
                const Matrix4x4f& m = node.worldMatrix;
                Vector3f local(m.Get(0, 0) * offset.x + m.Get(1, 0) * offset.y + m.Get(2, 0) * offset.z,
                               m.Get(0, 1) * offset.x + m.Get(1, 1) * offset.y + m.Get(2, 1) * offset.z,
                               m.Get(0, 2) * offset.x + m.Get(1, 2) * offset.y + m.Get(2, 2) * offset.z);
                // With scale 2 and an offset of 4 along x, the transposed matrix gives 8; times
                // 0.5 squared that is 2, the offset in local units. The range shrinks by the same
                // factor once. This holds for uniform scale only.
                local = local * (node.invScale * node.invScale);
                if (!BoxTouchesSphere(node.localAABB, local, range * node.invScale))
                    continue;
            }
            const float d2 = SqrMagnitude(record.position - worldBox.m_Center);
            // Falls to 1/26 at the edge of the range and to 1/7.25 at half of it. The range cannot
            // be 0 here, because such a light has empty layer masks.
            importance /= 1.0f + d2 * 25.0f / (range * range);
            // Added after the falloff, otherwise distance would shrink the 1000 and the bands
            // would mix.
            if (record.renderMode == kLightRenderModeImportant)
                importance += 1000.0f;
            else if (record.renderMode == kLightRenderModeNotImportant)
                importance -= 1000.0f;
        }

        LightCandidate candidate;
        candidate.light = record.light;
        candidate.importance = importance;
        candidate.visible = record.visible;
        tempArray.push_back(candidate);
    }
    SortCandidatesByImportance(tempArray.data() + start, tempArray.size() - start);
    return int(tempArray.size() - start);
}

// Fills one block for an object: the main light for the base pass, per-pixel lights, up to
// kMaxForwardVertexLights per-vertex lights and the rest folded into spherical harmonics. Lights
// are taken in order of importance, and the last one inside a limit may get a fade so that it does
// not pop when the order changes. Returns the block's offset in the buffer.
size_t LightManager::FindForwardLightsForObject(const VisibleNode& node, bool isLightmapped, bool /*dualLightmaps*/,
                                                bool vertexLitOnly, int pixelLightCount, bool noAdditionalPasses,
                                                const ColorRGBAf& ambientLinear, LightsBlockBuffer& outBuffer,
                                                LightCandidateArray& tempArray) const
{
    // Light probes never resolve here, so dual lightmaps change nothing.
    const size_t start = tempArray.size();
    // A node without a renderer counts as layer 0.
    const uint32_t layerMask = 1u << (node.renderer ? node.renderer->GetLayer() : 0);
    const int count = FindLightsForObject(node, layerMask, isLightmapped, tempArray);
    const LightCandidate* candidates = tempArray.data() + start;

    // Room for the header and every candidate (the most the block can list); trimmed at the end.
    const size_t offset = outBuffer.Grow(sizeof(ForwardLightsBlock) + sizeof(Light*) * size_t(count + 1));
    // Written in place: every block's size is a multiple of the pointer size, so each starts aligned.
    MIREL_ASSERT(offset % alignof(ForwardLightsBlock) == 0);
    // This reference and the list behind it stay valid because the buffer does not grow again
    // before the function ends.
    ForwardLightsBlock& block = *outBuffer.At<ForwardLightsBlock>(offset);
    block = EmptyForwardLightsBlock();
    // One list holds the per-pixel lights followed by the per-vertex ones. A fading light appears
    // in both parts, which is why there is room for one entry more than there are candidates.
    const Light** pixelLights = reinterpret_cast<const Light**>(outBuffer.GetData() + offset + sizeof(ForwardLightsBlock));

    if (vertexLitOnly)
    {
        const int n = std::min(std::min(count, int(kMaxVertexLitLights)), MaxFixedFunctionLights());
        // The list is sorted, so the limit drops the least important lights.
        block.vertexLightCount = std::max(n, 0);
        for (int i = 0; i < block.vertexLightCount; ++i)
            pixelLights[i] = candidates[i].light;
    }
    else
    {
        // The scene's main light serves this object only if it lights the object's layer and has
        // no cookie.
        if (m_MainLight && (m_MainLight->GetCullingMask() & layerMask) != 0 && !m_MainLight->HasCookie())
            block.mainLight = m_MainLight;
        // The factor is 2 times the root of pi, the inverse of the constant factor in
        // SetSHConstants, so the ambient colour comes out unchanged: 0.2 is stored as 0.709 and
        // read back as 0.2.
        for (int c = 0; c < 3; ++c)
            block.sh[0][c] = (&ambientLinear.r)[c] * 3.5449077f;

        // The extra slot takes the fading per-pixel light, which is put in front further down.
        const Light* vertexLights[kMaxForwardVertexLights + 1];
        int vertexCount = 0;
        int lastAutoPixel = -1;
        for (int i = 0; i < count; ++i)
        {
            const Light& light = *candidates[i].light;
            const bool realtimeOnLightmapped = isLightmapped && IsRealtime(light);
            if (&light == block.mainLight && !realtimeOnLightmapped)
                continue;
            // Without a usable scene-wide main light, the first suitable directional light takes
            // its place. The candidates are sorted, so that is the most important one.
            if (block.mainLight == nullptr && light.GetType() == kLightDirectional &&
                light.GetRenderMode() != kLightRenderModeNotImportant && !light.HasCookie() && !realtimeOnLightmapped)
            {
                block.mainLight = &light;
                continue;
            }
            const int mode = light.GetRenderMode();
            // Important lights ignore the limit but still use it up. With a limit of 2 and three
            // important lights, all three are per pixel and no automatic light is.
            bool perPixel = mode == kLightRenderModeImportant ||
                            (mode == kLightRenderModeAuto && block.pixelLightCount < pixelLightCount);
            if (perPixel && noAdditionalPasses)
                perPixel = false;
            if (perPixel)
            {
                // A light off screen is skipped entirely: it takes no per-pixel place and does not
                // drop to per-vertex either.
                if (!candidates[i].visible)
                    continue;
                pixelLights[block.pixelLightCount++] = &light;
                // Remembers the automatic light that filled the last place; only this one can
                // fade. It stays -1 when the limit was not reached or an important light filled
                // it.
                if (block.pixelLightCount == pixelLightCount && mode != kLightRenderModeImportant)
                    lastAutoPixel = i;
                continue;
            }
            // Lightmapped objects get neither per-vertex lights nor spherical harmonics from
            // lights.
            if (isLightmapped)
                continue;
            // The per-vertex constants hold positions, which a directional light lacks. Local
            // lights beyond the limit end up in the harmonics too.
            if (light.GetType() == kLightDirectional || vertexCount >= kMaxForwardVertexLights)
                AddLightToSH(node, light, block, 1.0f);
            else
                vertexLights[vertexCount++] = &light;
        }

        bool cut = false;
        // The fade needs a neighbour on each side. A gap of 1000 or more means the neighbours
        // belong to different render modes: 1002, 1.5 and 1 span 1001, and a fade computed from
        // that would say nothing about the light losing its place.
        if (lastAutoPixel >= 1 && lastAutoPixel < count - 1 &&
            candidates[lastAutoPixel - 1].importance - candidates[lastAutoPixel + 1].importance < 1000.0f)
        {
            const float fade = FadeBetween(candidates, lastAutoPixel);
            block.lastPixelLightFade = fade;
            if (!isLightmapped)
            {
                // The fading pixel light also shines per vertex with the rest of its weight.
                const Light& last = *candidates[lastAutoPixel].light;
                if (last.GetType() == kLightDirectional)
                    AddLightToSH(node, last, block, 1.0f - fade);
                else
                {
                    // The fading light has to be in slot 0, because SetupForwardBaseLights applies
                    // the remaining weight there.
                    for (int k = vertexCount; k > 0; --k)
                        vertexLights[k] = vertexLights[k - 1];
                    vertexLights[0] = &last;
                    // With four per-vertex lights already listed, the fading one makes five, and
                    // the last and least important is dropped.
                    if (++vertexCount > kMaxForwardVertexLights)
                    {
                        vertexCount = kMaxForwardVertexLights;
                        cut = true;
                    }
                }
            }
        }

        if (vertexCount >= 1)
        {
            block.lastVertexLightFade = 1.0f;
            const int v = block.pixelLightCount + vertexCount - 1 - (cut ? 1 : 0);
            // The same conditions as for the per-pixel fade; they also keep FadeBetween inside the
            // array.
            if (v >= 1 && v < count - 1 && candidates[v - 1].importance - candidates[v + 1].importance < 1000.0f)
                block.lastVertexLightFade = FadeBetween(candidates, v);
        }
        block.vertexLightCount = vertexCount;
        // SetupForwardBaseLights looks for these right behind the per-pixel lights, so this has to
        // wait until pixelLightCount is final.
        for (int k = 0; k < vertexCount; ++k)
            pixelLights[block.pixelLightCount + k] = vertexLights[k];
    }

    // GetSize depends on the counts, so they must be set before the unused tail is given back.
    outBuffer.Shrink(offset + block.GetSize());
    tempArray.resize(start);
    return offset;
}

// The search for the vertex-lit path: the most important lights up to the device's limit, without
// fades or harmonics. The number is known before the buffer grows, so the block needs no trimming.
size_t LightManager::FindVertexLightsForObject(const VisibleNode& node, bool isLightmapped,
                                               LightsBlockBuffer& outBuffer, LightCandidateArray& tempArray) const
{
    const size_t start = tempArray.size();
    const uint32_t layerMask = 1u << (node.renderer ? node.renderer->GetLayer() : 0);
    const int count = FindLightsForObject(node, layerMask, isLightmapped, tempArray);
    const int n = std::max(0, std::min(std::min(count, int(kMaxVertexLitLights)), MaxFixedFunctionLights()));
    const size_t offset = outBuffer.Grow(sizeof(VertexLightsBlock) + sizeof(Light*) * size_t(n));
    VertexLightsBlock* block = outBuffer.At<VertexLightsBlock>(offset);
    block->lightCount = n;
    const Light** lights = reinterpret_cast<const Light**>(block + 1);
    for (int i = 0; i < n; ++i)
        lights[i] = tempArray[start + size_t(i)].light;
    tempArray.resize(start);
    return offset;
}

// Adds one light, scaled by weight, to the block's nine coefficients per colour channel. A local
// light is treated as a directional one, seen from the centre of the object's bounds and dimmed
// for its distance.
void AddLightToSH(const VisibleNode& node, const Light& light, ForwardLightsBlock& block, float weight)
{
    const Vector3f center = node.worldAABB.m_Center;
    Vector3f direction;
    float intensity = light.GetIntensity();
    if (light.GetType() == kLightDirectional)
        direction = TowardsLight(light);
    else
    {
        const Vector3f toLight = light.GetWorldPosition() - center;
        const float length = Magnitude(toLight);
        // At almost no distance there is no direction to normalise; the zero vector avoids the
        // division and leaves the linear terms empty.
        direction = length > 0.00001f ? toLight / length : Vector3f(0.0f, 0.0f, 0.0f);
        const float range = light.GetRange();
        const float range2 = range * range;
        const float radius = Magnitude(node.worldAABB.m_Extent);
        const float radius2 = radius * radius;
        // A light inside a large object lights it as if from its surface, no closer.
        if (radius > range)
            intensity *= range2 / radius2;
        // The distance is taken as at least the object's radius. With range 5 and radius 10, a
        // light at the centre is first scaled by 25 / 100 and then by 1 / (1 + 100 * 25 / 25) =
        // 1/101.
        intensity *= 1.0f / (1.0f + std::max(length * length, radius2) * 25.0f / range2);
    }
    const ColorRGBAf& color = light.GetColor();
    // The colour is converted before the intensity is applied, since the conversion need not be
    // linear.
    const float channel[3] = {ColorChannelToActiveSpace(color.r) * intensity,
                              ColorChannelToActiveSpace(color.g) * intensity,
                              ColorChannelToActiveSpace(color.b) * intensity};
    const float x = direction.x, y = direction.y, z = direction.z;
    // The order and signs here are a contract with SetSHConstants, which negates the same terms
    // again; change them only together.
    const float basis[kSHCoefficientCount] = {0.282095f,
                                              -0.488603f * y,
                                              0.488603f * z,
                                              -0.488603f * x,
                                              1.092548f * x * y,
                                              -1.092548f * y * z,
                                              0.946175f * (z * z - 1.0f / 3.0f),
                                              -1.092548f * x * z,
                                              0.546274f * (x * x - y * y)};
    // 16 pi / 17 turns a directional light into the cosine lobe the SH approximate, doubled for the
    // engine's light scale.
    const float scale = weight * 2.0f * 2.956793f;
    // Adds to what is there, so the ambient term and earlier lights are kept.
    for (int k = 0; k < kSHCoefficientCount; ++k)
        for (int c = 0; c < 3; ++c)
            block.sh[k][c] += channel[c] * scale * basis[k];
}

// Folds the basis constants and the cosine lobe into seven vectors, so that a shader needs only
// products of the normal. A directional channel of 1 along +z gives a constant part of 0.18, a
// linear part of 0.94 and a squared part of 0.88: 2 in all for a normal facing the light.
void SetSHConstants(const float sh[kSHCoefficientCount][3], float builtinVectors[][4])
{
    const float sqrtPi = 1.7724539f;
    const float c0 = 1.0f / (2.0f * sqrtPi);
    const float c1 = std::sqrt(3.0f) / (3.0f * sqrtPi);
    const float c2 = std::sqrt(5.0f) / (16.0f * sqrtPi);
    const float c3 = std::sqrt(15.0f) / (8.0f * sqrtPi);
    const LightVectorIndices& indices = Indices();
    const int shA[3] = {indices.shAr, indices.shAg, indices.shAb};
    const int shB[3] = {indices.shBr, indices.shBg, indices.shBb};
    for (int c = 0; c < 3; ++c)
    {
        // The basis term in z squared carries a -1/3. That share is taken out of the constant
        // here, and the matching 3 appears with z squared in the second vector.
        SetVector(builtinVectors, shA[c], -c1 * sh[3][c], -c1 * sh[1][c], c1 * sh[2][c], c0 * sh[0][c] - c2 * sh[6][c]);
        SetVector(builtinVectors, shB[c], c3 * sh[4][c], -c3 * sh[5][c], 3.0f * c2 * sh[6][c], -c3 * sh[7][c]);
    }
    SetVector(builtinVectors, indices.shC, c3 * 0.5f * sh[8][0], c3 * 0.5f * sh[8][1], c3 * 0.5f * sh[8][2], 1.0f);
}

// Writes the base pass state for one object: harmonics, up to four per-vertex lights and the main
// light. It changes global shader values and keywords, so it has to run before the object's draw.
void SetupForwardBaseLights(const ForwardLightsBlock& block)
{
    float(*vectors)[4] = GetBuiltinShaderParamValues().vectors;
    SetSHConstants(block.sh, vectors);

    const LightVectorIndices& indices = Indices();
    const int count = std::min(block.vertexLightCount, int(kMaxForwardVertexLights));
    if (count >= 1)
    {
        float posX[4], posY[4], posZ[4], atten[4];
        float colors[4][4];
        const Light* const* vertexLights = block.GetLights() + block.pixelLightCount;
        for (int k = 0; k < kMaxForwardVertexLights; ++k)
        {
            if (k >= count)
            {
                // Unused slots are filled as well, because all slots are uploaded together; black
                // makes them add nothing.
                posX[k] = posY[k] = posZ[k] = 0.0f;
                atten[k] = 1.0f;
                colors[k][0] = colors[k][1] = colors[k][2] = colors[k][3] = 0.0f;
                continue;
            }
            const Light& light = *vertexLights[k];
            // The doubling matches the factor 2 in AddLightToSH, so a light keeps its brightness
            // when it moves between the two.
            float weight = 2.0f * light.GetIntensity();
            // Slot 0 holds the light that is also drawn per pixel at the fade, so here it gets the
            // rest: a fade of 0.7 leaves 0.3. If it is the only light, this rule wins over the
            // per-vertex fade.
            if (k == 0 && block.lastPixelLightFade != 1.0f)
                weight *= 1.0f - block.lastPixelLightFade;
            else if (k == count - 1)
                weight *= block.lastVertexLightFade;
            const ColorRGBAf& color = light.GetColor();
            colors[k][0] = ColorChannelToActiveSpace(color.r) * weight;
            colors[k][1] = ColorChannelToActiveSpace(color.g) * weight;
            colors[k][2] = ColorChannelToActiveSpace(color.b) * weight;
            colors[k][3] = color.a * weight;
            const Vector3f& position = light.GetWorldPosition();
            posX[k] = position.x;
            posY[k] = position.y;
            posZ[k] = position.z;
            const float range = light.GetRange();
            // The same falloff as the importance: range 5 gives 1, so a squared distance of 25 at
            // the edge leads to 1/26. The check avoids dividing by 0.
            atten[k] = range != 0.0f ? 25.0f / (range * range) : 0.0f;
        }
        SetVector(vectors, indices.lightPosX, posX[0], posX[1], posX[2], posX[3]);
        SetVector(vectors, indices.lightPosY, posY[0], posY[1], posY[2], posY[3]);
        SetVector(vectors, indices.lightPosZ, posZ[0], posZ[1], posZ[2], posZ[3]);
        SetVector(vectors, indices.lightAtten, atten[0], atten[1], atten[2], atten[3]);
        for (int k = 0; k < kMaxForwardVertexLights; ++k)
            SetVector(vectors, indices.lightColor[k], colors[k][0], colors[k][1], colors[k][2], colors[k][3]);
        // The keyword is global, so the case without per-vertex lights must switch it off again
        // after an earlier object.
        g_ShaderKeywords.Enable(VertexLightKeyword());
    }
    else
        g_ShaderKeywords.Disable(VertexLightKeyword());

    if (block.mainLight == nullptr)
    {
        // Only the colour is cleared; the direction, matrix and light keyword keep their earlier
        // values.
        SetVector(vectors, indices.lightColor0, 0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    const Light& main = *block.mainLight;
    const Vector3f towards = TowardsLight(main);
    // A w of 0 marks a direction; SetupForwardAddLight writes 1 for a position.
    SetVector(vectors, indices.worldSpaceLightPos, towards.x, towards.y, towards.z, 0.0f);
    SetLightMatrix(main);
    main.SetLightKeyword();
    main.SetLightShaderProperties(1.0f);
}

// Sets up one additional per-pixel pass. The fade scales the light's colour and complements the
// share that SetupForwardBaseLights gives the same light per vertex.
void SetupForwardAddLight(const Light& light, float fade)
{
    float(*vectors)[4] = GetBuiltinShaderParamValues().vectors;
    const LightVectorIndices& indices = Indices();
    if (light.GetType() == kLightDirectional)
    {
        const Vector3f towards = TowardsLight(light);
        SetVector(vectors, indices.worldSpaceLightPos, towards.x, towards.y, towards.z, 0.0f);
    }
    else
    {
        const Vector3f& position = light.GetWorldPosition();
        SetVector(vectors, indices.worldSpaceLightPos, position.x, position.y, position.z, 1.0f);
    }
    SetLightMatrix(light);
    light.SetLightKeyword();
    light.SetLightShaderProperties(fade);
}

// Fills device slots 0 to n - 1 in list order. Lights beyond the device's limit are ignored.
void SetupDeviceLights(int count, const Light* const* lights)
{
    const int n = std::max(0, std::min(count, MaxFixedFunctionLights()));
    // The record each light caches is refreshed here, the only change a draw makes to a light.
    for (int k = 0; k < n; ++k)
        const_cast<Light*>(lights[k])->SetupVertexLight(k);
    if (IsGfxDeviceValid())
        GetGfxDevice().DisableLights(n);
}

void SetLightScissorRect(const Rectf& lightScreenRect, const Rectf& viewport, bool viewportIsOrigin, GfxDevice& device)
{
    // The light's rectangle is a fraction of the viewport. For (0.25, 0.5, 0.5, 0.25) in an 800 by
    // 600 viewport this gives (200, 300, 400, 150) in pixels.
    Rectf pixels(lightScreenRect.x * viewport.width, lightScreenRect.y * viewport.height,
                 lightScreenRect.width * viewport.width, lightScreenRect.height * viewport.height);
    // When the target does not start at the viewport's corner, the corner is added: with a
    // viewport at (100, 50) the example moves to (300, 350).
    if (!viewportIsOrigin)
    {
        pixels.x += viewport.x;
        pixels.y += viewport.y;
    }
    RectInt rect = RoundToPixelRect(pixels);
    SetGLViewport(device, rect);
    device.SetScissorRect(rect.x, rect.y, rect.width, rect.height);
}

// Undoes SetLightScissorRect: the caller passes the scissor state it saved, with the rectangle as
// x, y, width and height. The rectangle is read only when enable is 1.
void ClearLightScissorRect(int enable, const int rect[4], GfxDevice& device)
{
    if (enable == 1)
        device.SetScissorRect(rect[0], rect[1], rect[2], rect[3]);
    else
        device.DisableScissor();
}
