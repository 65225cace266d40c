/*
 * Stores a polyline and hands it to DrawLineStrip at draw time, so no ribbon geometry is kept
 * between draws. Changes to the positions or their space call BoundsChanged, and
 * UpdateTransformInfo recomputes the local and world boxes while the bounds are dirty. A line
 * needs two positions to be drawn: scene registration follows that threshold, and Render checks it
 * again.
 */
#include "Runtime/Camera/LineRenderer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/TransferNameConversionHook.h"

LineRenderer::LineRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererLine, label, mode), m_UseWorldSpace(true)
{
}

LineRenderer::~LineRenderer() = default;

void LineRenderer::PostInitializeClass()
{
    // Lets data saved under m_WorldSpace load into the field that Transfer names m_UseWorldSpace.
    AddTransferNameConversion("LineRenderer", "m_WorldSpace", "m_UseWorldSpace");
}

void LineRenderer::Reset()
{
    Super::Reset();
    m_UseWorldSpace = true;
    // Two positions are the fewest that make a ribbon, which is why registration can be requested
    // unconditionally below.
    m_Positions.assign({Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f)});
    m_Parameters.startColor = ColorRGBA32(255, 255, 255, 255);
    m_Parameters.endColor = ColorRGBA32(255, 255, 255, 255);
    UpdateSceneRegistration(true);
}

void LineRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UpdateSceneRegistration(m_Positions.size() >= 2);
    if ((static_cast<int>(mode) & 1) == 0)
        BoundsChanged();
}

void LineRenderer::UpdateRenderer()
{
    Super::UpdateRenderer();
    if (m_BoundsDirty)
        BoundsChanged();
}

void LineRenderer::UpdateTransformInfo()
{
    TransformInfo& info = m_TransformInfo;
    Transform* transform = GetRenderTransform();
    // The matrix and the boxes have separate dirty flags, so the matrix is refreshed even when the
    // boxes are kept.
    if (m_TransformDirty)
        UpdateWorldMatrix(transform);
    if (!m_BoundsDirty)
        return;

    // The width is left out: the box holds the points, so a line along a plane has a flat box.
    MinMaxAABB corners;
    for (const Vector3f& position : m_Positions)
        corners.Encapsulate(position);
    // With no positions the corners were never grown, so a default box is used instead of
    // converting them.
    const AABB box = m_Positions.empty() ? AABB() : AABB(corners);
    // The box is exact in the space the positions are stored in and is transformed into the other
    // one. Without a transform the two spaces are treated as the same.
    if (m_UseWorldSpace)
    {
        info.worldAABB = box;
        if (transform != nullptr)
            TransformAABB(box, transform->GetWorldToLocalMatrix(), info.localAABB);
        else
            info.localAABB = box;
    }
    else
    {
        info.localAABB = box;
        if (transform != nullptr)
            TransformAABB(box, transform->GetLocalToWorldMatrix(), info.worldAABB);
        else
            info.worldAABB = box;
    }
}

void LineRenderer::Render(int, const ChannelAssigns& channels)
{
    const int count = static_cast<int>(m_Positions.size());
    if (count < 2)
        return;

    // Up to 165 points fit on the stack, as (1999 - 15) / 12 rounds down to 165; a 166th moves
    // them all to the heap until this function returns.
    LinePointScratch scratch(count);
    Vector3f* points = scratch.Get();
    // DrawLineStrip expects world positions; a null transform here means the stored ones are used
    // unchanged.
    Transform* transform = m_UseWorldSpace ? nullptr : QueryComponent<Transform>();
    for (int i = 0; i < count; ++i)
        points[i] = transform != nullptr ? transform->TransformPoint(m_Positions[static_cast<size_t>(i)])
                                         : m_Positions[static_cast<size_t>(i)];

    // DrawLineStrip requires a box to grow, but this one is discarded: the renderer's own boxes
    // come from UpdateTransformInfo.
    MinMaxAABB drawnBounds;
    m_Parameters.gradient = nullptr;
    DrawLineStrip(m_Parameters, points, count, drawnBounds, GetCustomProperties(), channels);
}

void LineRenderer::SetUseWorldSpace(bool value)
{
    m_UseWorldSpace = value;
    BoundsChanged();
}

void LineRenderer::SetVertexCount(int count)
{
    // Without the clamp, a negative count would become a huge size_t in the resize.
    if (count < 0)
        count = 0;
    m_Positions.resize(static_cast<size_t>(count), Vector3f(0.0f, 0.0f, 0.0f));
    UpdateSceneRegistration(count >= 2);
    BoundsChanged();
}

void LineRenderer::SetPosition(int index, const Vector3f& position)
{
    if (index < 0 || index >= static_cast<int>(m_Positions.size()))
        return;
    m_Positions[static_cast<size_t>(index)] = position;
    BoundsChanged();
}

// No bounds update is needed, because the boxes leave the width out.
void LineRenderer::SetWidth(float startWidth, float endWidth)
{
    m_Parameters.startWidth = startWidth;
    m_Parameters.endWidth = endWidth;
}

void LineRenderer::SetColors(const ColorRGBA32& startColor, const ColorRGBA32& endColor)
{
    m_Parameters.startColor = startColor;
    m_Parameters.endColor = endColor;
}
