// What a particle system renderer draws: the count and gathering of a system's particles with
// those of its descendants that have no renderer of their own, the render-time modules on them,
// and the optional sort that reorders the drawn buffer in place.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/Quaternion.h"

namespace
{
// The child systems of system's Transform, in child order.
template<class Visit>
void ForEachChildSystem(const ParticleSystem& system, Visit visit)
{
    // A system without a game object or Transform simply has no children to visit.
    GameObject* gameObject = system.GetGameObject();
    Transform* transform = gameObject ? gameObject->QueryComponent<Transform>() : nullptr;
    if (!transform)
        return;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
    {
        Transform* child = transform->GetChild(i);
        GameObject* childObject = child ? child->GetGameObject() : nullptr;
        // Only direct children that carry a system are visited. A plain object in between ends the
        // walk, so systems below it are not reached through it.
        if (ParticleSystem* childSystem = childObject ? childObject->QueryComponent<ParticleSystem>() : nullptr)
            visit(*childSystem);
    }
}

// A float to a 32-bit integer, truncating toward zero and saturating (not a number gives 0).
inline int32_t SaturatingKey(float value)
{
    // Only not-a-number compares unequal to itself. It has to be caught first, because converting
    // it to an integer is undefined.
    if (!(value == value))
        return 0;
    // The literal rounds to 2147483648 as a float, one more than int32_t holds, so the test has to
    // include equality.
    if (value >= 2147483647.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(value);
}

template<class T>
inline void SwapAt(T* array, size_t i, size_t j)
{
    std::swap(array[i], array[j]);
}
} // namespace

// ---- ParticleRenderData -------------------------------------------------------------------------

void ParticleRenderData::Allocate(int count)
{
    // Old arrays are released first, so a second call replaces them. A zero or negative count
    // leaves null pointers and capacity 0, which ApplyRenderModules and SortParticles test for.
    Free();
    capacity = std::max(count, 0);
    if (capacity == 0)
        return;
    // The memory comes uninitialized; ApplyRenderModules fills each system's range before its
    // modules run.
    colors = static_cast<ColorRGBA32*>(MIREL_MALLOC(kMemParticles, sizeof(ColorRGBA32) * size_t(capacity)));
    sizes = static_cast<float*>(MIREL_MALLOC(kMemParticles, sizeof(float) * size_t(capacity)));
}

// Frames are created only on demand, sized by the capacity that Allocate has set, so Allocate has
// to come first. A repeated call keeps the existing array.
void ParticleRenderData::AllocateFrames()
{
    if (frames == nullptr && capacity > 0)
        frames = static_cast<float*>(MIREL_MALLOC(kMemParticles, sizeof(float) * size_t(capacity)));
}

void ParticleRenderData::Free()
{
    MIREL_FREE(kMemParticles, colors);
    MIREL_FREE(kMemParticles, sizes);
    MIREL_FREE(kMemParticles, frames);
    colors = nullptr;
    sizes = nullptr;
    frames = nullptr;
    capacity = 0;
}

// ---- gathering ----------------------------------------------------------------------------------

bool ParticleSystem::HasOwnRenderer() const
{
    ParticleSystemRendererInfo info;
    return FindRenderer(info);
}

// Carries position and rotation only: the Transform's scale does not reach the gathered particles.
Matrix4x4f ParticleSystem::GetPositionAndRotationMatrix() const
{
    Matrix4x4f matrix;
    if (Transform* transform = GetTransformIfExists())
    {
        Vector3f position;
        Quaternionf rotation;
        transform->GetPositionAndRotation(position, rotation);
        matrix.SetTR(position, rotation);
    }
    return matrix;
}

// Walks the hierarchy by the same rule as GatherRenderedParticles, so the total can size its
// destination. With 100 particles in the root, 20 in a child without a renderer and 50 in a child
// with one, the total is 120. A child that draws itself takes its whole subtree out of the count.
void ParticleSystem::CountRenderedParticles(int& total, const ParticleSystem& system, bool isRoot)
{
    if (!isRoot && system.HasOwnRenderer())
        return; // that system draws itself
    total += int(system.particles.GetCount());
    ForEachChildSystem(system, [&](const ParticleSystem& child) { CountRenderedParticles(total, child, false); });
}

// Copies depth first, parent before children, with offset as the write cursor shared by the whole
// recursion. A root of 100 particles fills 0..99 and its first child starts at 100. A system that
// does not fit is left out together with its descendants.
void ParticleSystem::GatherRenderedParticles(size_t& offset, ParticleBuffer& destination, ParticleRenderData& renderData,
                                             const ParticleSystem& system, bool isRoot, bool withAxis)
{
    if (!isRoot && system.HasOwnRenderer())
        return;
    const ParticleBuffer& source = system.particles;
    const size_t n = source.GetCount();
    // The destination was sized for the whole count; a system that grew since cannot overrun it.
    if (n > destination.GetCount() - std::min(offset, destination.GetCount()))
        return;
    // The axis is copied only if the source has one. Otherwise the range gets the up axis below,
    // the same default ParticleMatrices uses for a buffer without axes.
    destination.CopyFrom(source, offset, withAxis && source.hasAxis, false);
    if (withAxis && destination.hasAxis && !source.hasAxis)
        std::fill(destination.axis.begin() + offset, destination.axis.begin() + offset + n, Vector3f(0.0f, 1.0f, 0.0f));
    // Systems of both kinds share one destination, so local-space particles are moved out of their
    // own system's space here. Positions take rotation and translation, while velocities and axes
    // are directions and go through MultiplyVector3.
    if (system.settings->localSpace)
    {
        const Matrix4x4f m = system.GetPositionAndRotationMatrix();
        for (size_t i = offset; i < offset + n; ++i)
        {
            destination.position[i] = m.MultiplyPoint3(destination.position[i]);
            destination.velocity[i] = m.MultiplyVector3(destination.velocity[i]);
            destination.animatedVelocity[i] = m.MultiplyVector3(destination.animatedVelocity[i]);
            if (destination.hasAxis)
                destination.axis[i] = m.MultiplyVector3(destination.axis[i]);
        }
    }
    // The modules work on the range just copied, so this has to run before offset moves past it.
    ApplyRenderModules(system, destination, renderData, offset, offset + n);
    offset += n;
    ForEachChildSystem(system, [&](const ParticleSystem& child) {
        GatherRenderedParticles(offset, destination, renderData, child, false, withAxis);
    });
}

// Derives the drawn colours, sizes and frames of the range [first, end) from one system's modules.
// The particle buffer is only read, so its stored colour and size remain the starting values.
void ParticleSystem::ApplyRenderModules(const ParticleSystem& system, const ParticleBuffer& buffer,
                                        ParticleRenderData& renderData, size_t first, size_t end)
{
    if (end <= first || renderData.colors == nullptr || end > size_t(renderData.capacity))
        return;
    std::copy(buffer.color.begin() + first, buffer.color.begin() + end, renderData.colors + first);
    std::copy(buffer.size.begin() + first, buffer.size.begin() + end, renderData.sizes + first);
    // Both colour modules work on the same array, so the by-speed module receives what the
    // lifetime module left. The two size modules are chained in the same way.
    if (IsModuleEnabled(system.colorOverLifetime))
        system.colorOverLifetime->Apply(buffer, renderData.colors, first, end);
    if (IsModuleEnabled(system.colorBySpeed))
        system.colorBySpeed->Apply(buffer, renderData.colors, first, end);
    if (IsModuleEnabled(system.sizeOverLifetime))
        system.sizeOverLifetime->Apply(buffer, renderData.sizes, first, end);
    if (IsModuleEnabled(system.sizeBySpeed))
        system.sizeBySpeed->Apply(buffer, renderData.sizes, first, end);
    if (IsModuleEnabled(system.textureSheetAnimation))
    {
        // The first system with this module creates the array. Systems gathered before it own the
        // entries below first, which are set to frame 0 because the new memory is uninitialized.
        // Later systems without the module zero their own range in the else branch.
        if (renderData.frames == nullptr)
        {
            renderData.AllocateFrames();
            std::fill(renderData.frames, renderData.frames + first, 0.0f);
        }
        system.textureSheetAnimation->Apply(buffer, renderData.frames, first, end);
    }
    else if (renderData.frames != nullptr)
        std::fill(renderData.frames + first, renderData.frames + end, 0.0f);
}

void ParticleSystem::GetTextureSheetTiles(const ParticleSystem& system, int& tilesX, int& tilesY)
{
    // Without the module the whole texture counts as a single tile.
    if (IsModuleEnabled(system.textureSheetAnimation))
        system.textureSheetAnimation->GetTiles(tilesX, tilesY);
    else
        tilesX = tilesY = 1;
}

// ---- sorting ------------------------------------------------------------------------------------

void ParticleSystemRenderer::ComputeSortKeys(ParticleSortItem* items, const Matrix4x4f& matrix,
                                             const ParticleBuffer& buffer, int sortMode)
{
    const size_t n = buffer.GetCount();
    // Keys are floats scaled by 40000 and truncated, so differences below 1/40000 can vanish: a
    // depth of 2.5 becomes 100000. Depths beyond about 53687 units saturate and compare equal. The
    // matrix translation is left out because it would shift all depths alike and not change their
    // order.
    if (sortMode == kParticleSortByDistance)
    {
        // The depth along the camera axis: the third row of the view matrix. Farther is smaller.
        const Vector3f d(matrix.Get(2, 0), matrix.Get(2, 1), matrix.Get(2, 2));
        for (size_t i = 0; i < n; ++i)
            items[i] = {int32_t(i), SaturatingKey(Dot(buffer.position[i], d) * 40000.0f)};
    }
    else
    {
        // Start lifetime minus remaining lifetime is the age. For ages 0.5 and 2 the keys are
        // 20000 and 80000, which puts the youngest first; the negative scale gives -20000 and
        // -80000 and reverses that.
        const float scale = sortMode == kParticleSortYoungestFirst ? 40000.0f : -40000.0f;
        for (size_t i = 0; i < n; ++i)
            items[i] = {int32_t(i), SaturatingKey((buffer.startLifetime[i] - buffer.lifetime[i]) * scale)};
    }
}

// The keys must be a permutation of 0..n-1, or the inner loop could index outside the arrays or
// not end. With keys 2, 0, 1, slot 0 swaps with 2, then with 1, and all three are in place. Every
// swap settles one particle for good, so there are fewer than n swaps.
void ParticleSystemRenderer::ApplyPermutation(ParticleSortItem* items, ParticleRenderData& renderData,
                                              ParticleBuffer& buffer, bool withRenderData)
{
    // items[i].key is where particle i goes; each cycle is closed by swaps, every particle moving
    // straight to its place.
    const size_t n = buffer.GetCount();
    for (size_t i = 0; i < n; ++i)
    {
        while (size_t(items[i].key) != i)
        {
            const size_t j = size_t(items[i].key);
            // The item moves along with its particle, so items[i].key again describes whatever now
            // sits in slot i.
            std::swap(items[i], items[j]);
            buffer.Swap(i, j);
            if (withRenderData)
            {
                SwapAt(renderData.colors, i, j);
                SwapAt(renderData.sizes, i, j);
                if (renderData.frames)
                    SwapAt(renderData.frames, i, j);
            }
        }
    }
}

void ParticleSystemRenderer::SortParticles(const Matrix4x4f& matrix, ParticleBuffer& buffer, int sortMode,
                                           ParticleRenderData& renderData, bool withRenderData)
{
    if (sortMode < kParticleSortByDistance || sortMode > kParticleSortOldestFirst)
        return;
    const size_t n = buffer.GetCount();
    if (n < 2)
        return;
    // Reordering the buffer without its colours and sizes would pair particles with the wrong
    // values, so nothing is sorted if the render data cannot cover all n.
    if (withRenderData && (renderData.colors == nullptr || size_t(renderData.capacity) < n))
        return;
    alignas(16) ParticleSortItem stackItems[kParticleSortStackItems];
    ParticleSortItem* items = stackItems;
    // Small counts use the stack array and larger ones the heap. The pointer comparison at the end
    // decides whether there is memory to free.
    if (n * sizeof(ParticleSortItem) + 15 > kParticleSortStackBytes)
        items = static_cast<ParticleSortItem*>(MIREL_MALLOC(kMemParticles, n * sizeof(ParticleSortItem)));
    ComputeSortKeys(items, matrix, buffer, sortMode);
    // The sort is not stable, so particles with equal keys may come out in either order.
    // Afterwards the sort keys are no longer needed, and the key field is reused for the
    // destinations.
    std::sort(items, items + n, [](const ParticleSortItem& a, const ParticleSortItem& b) { return a.key < b.key; });
    // The inverse permutation: particle items[i].index ends at i.
    for (size_t i = 0; i < n; ++i)
        items[items[i].index].key = int32_t(i);
    ApplyPermutation(items, renderData, buffer, withRenderData);
    if (items != stackItems)
        MIREL_FREE(kMemParticles, items);
}
