/*
 * Records where an object has been and draws the path as a ribbon. A transform change only sets
 * m_Moved; the next UpdateRenderer drops expired points, adds the new position and grows the
 * bounds. UpdateTransformInfo passes those bounds on, and Render draws a copy of the points and
 * then replaces the grown box with the drawn one. m_Points and m_Times must always be pushed,
 * popped and cleared together, because an index in one belongs to the same index in the other.
 */
#include "Runtime/Camera/TrailRenderer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Player/CloneObject.h"

#include <algorithm>

namespace
{
// Before any other delayed destruction of the frame.
const float kAutodestructDelay = -100.0f;

// Adds a cube of side 2 x halfWidth around the point, so the ribbon's width is covered whichever
// way it faces.
void GrowBox(MinMaxAABB& box, const Vector3f& point, float halfWidth)
{
    const Vector3f h(halfWidth, halfWidth, halfWidth);
    box.Encapsulate(point - h);
    box.Encapsulate(point + h);
}
} // namespace

TrailRenderer::TrailRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererTrail, label, mode), m_Time(5.0f), m_StartWidth(1.0f), m_EndWidth(1.0f),
      m_MinVertexDistance(0.1f), m_Autodestruct(false),
      m_TrailBounds(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)), m_Moved(true), m_HasDrawn(false)
{
    // The first four keys are opaque white and the last has alpha 0, which makes the tail fade
    // out.
    for (int i = 0; i < 4; ++i)
        m_Colors.m_Color[i] = ColorRGBA32(255, 255, 255, 255);
    m_Colors.m_Color[4] = ColorRGBA32(255, 255, 255, 0);
}

TrailRenderer::~TrailRenderer() = default;

void TrailRenderer::Reset()
{
    Super::Reset();
    for (int i = 0; i < 4; ++i)
        m_Colors.m_Color[i] = ColorRGBA32(255, 255, 255, 255);
    m_Colors.m_Color[4] = ColorRGBA32(255, 255, 255, 0);
    m_Time = 5.0f;
    m_MinVertexDistance = 0.1f;
    m_Moved = true;
    m_Points.clear();
    m_Times.clear();
}

// The change mask is ignored: a pure rotation sets m_Moved too, and the distance test in
// UpdateRenderer then keeps it from adding a point.
void TrailRenderer::TransformChangedMessage(int)
{
    TransformChanged();
    m_Moved = true;
}

void TrailRenderer::SetWidths(float startWidth, float endWidth)
{
    m_StartWidth = startWidth;
    m_EndWidth = endWidth;
}

void TrailRenderer::SetColor(int key, const ColorRGBA32& color)
{
    if (key >= 0 && key < 5)
        m_Colors.m_Color[key] = color;
}

void TrailRenderer::UpdateRenderer()
{
    Super::UpdateRenderer();

    const TimeManager* time = GetTimeManagerPtrIfExists();
    const float now = time != nullptr ? static_cast<float>(time->GetCurTime()) : 0.0f;
    // Times are pushed at the front, so the oldest is at the back and the loop can stop at the
    // first live point. With m_Time 5, a point recorded at 2 goes once the clock passes 7.
    while (!m_Times.empty() && now > m_Time + m_Times.back())
    {
        m_Times.pop_back();
        m_Points.pop_back();
    }

    if (m_Moved)
    {
        if (Transform* transform = QueryComponent<Transform>())
        {
            const Vector3f position = transform->GetPosition();
            // Distance is measured from the last recorded point, not the last frame, so slow
            // movement adds up until it counts. Both sides are squared, which avoids a root: 0.1
            // compares as 0.01.
            if (m_Points.empty() || SqrMagnitude(position - m_Points.front()) > m_MinVertexDistance * m_MinVertexDistance)
            {
                m_Points.push_front(position);
                m_Times.push_front(now);
            }
            GrowBox(m_TrailBounds, m_Points.front(), std::max(m_StartWidth, m_EndWidth) * 0.5f);
            BoundsChanged();
        }
    }

    // m_HasDrawn keeps a trail that has not yet had two points from destroying its object at the
    // start.
    if (m_Points.size() > 1)
        m_HasDrawn = true;
    else if (m_Autodestruct && m_HasDrawn && IsWorldPlaying())
    {
        if (GameObject* gameObject = GetGameObject())
            DestroyObjectDelayed(gameObject, kAutodestructDelay);
    }

    // Points expire with time alone, so the renderer must stay listed even while the object stands
    // still.
    SetInUpdateList(true);
    m_Moved = false;
}

void TrailRenderer::UpdateTransformInfo()
{
    TransformInfo& info = m_TransformInfo;
    Transform* transform = QueryComponent<Transform>();
    UpdateWorldMatrix(transform);
    // The bounds are already in world space, so the local box is derived from them by undoing
    // position and rotation, the reverse of the usual direction.
    info.worldAABB = AABB(m_TrailBounds);
    if (transform != nullptr)
        InverseTransformAABB(info.worldAABB, transform->GetPosition(), transform->GetRotation(), info.localAABB);
    else
        info.localAABB = info.worldAABB;
}

void TrailRenderer::Render(int, const ChannelAssigns& channels)
{
    const int count = static_cast<int>(m_Points.size());
    if (count < 2)
        return;

    LinePointScratch scratch(count);
    Vector3f* points = scratch.Get();
    // Drawing from a copy lets the head be moved to the object without changing the recorded point
    // that the distance test uses.
    std::copy(m_Points.begin(), m_Points.end(), points);
    // The head follows the object even when it moved less than the recording distance.
    if (Transform* transform = QueryComponent<Transform>())
        points[0] = transform->GetPosition();

    m_Parameters.gradient = &m_Colors;
    m_Parameters.startWidth = m_StartWidth;
    m_Parameters.endWidth = m_EndWidth;
    MinMaxAABB drawnBounds;
    if (!DrawLineStrip(m_Parameters, points, count, drawnBounds, GetCustomProperties(), channels))
        return;

    // The bounds grow between renders; each render makes them exact again.
    const float halfWidth = std::max(m_StartWidth, m_EndWidth) * 0.5f;
    const Vector3f h(halfWidth, halfWidth, halfWidth);
    drawnBounds.m_Min -= h;
    drawnBounds.m_Max += h;
    // Reporting only a real difference spares a bounds update for a trail that did not change.
    if (drawnBounds.m_Min != m_TrailBounds.m_Min || drawnBounds.m_Max != m_TrailBounds.m_Max)
    {
        m_TrailBounds = drawnBounds;
        BoundsChanged();
    }
}
