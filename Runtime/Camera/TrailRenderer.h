// TrailRenderer: leaves a fading ribbon behind a moving object. While its Transform moves it
// records world positions with their time stamps, forgets those older than m_Time seconds and
// draws the path newest first (the head pinned to the current position) with widths from
// m_StartWidth at the head to m_EndWidth at the tail and colours from a five-key gradient. It can
// destroy its GameObject once the trail has run out.
#pragma once

#include "Runtime/Camera/LineBuilder.h"
#include "Runtime/Camera/Renderer.h"

#include <deque>

class TrailRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(TrailRenderer, Renderer, 96, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    TrailRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~TrailRenderer() override;

    void Reset() override;
    void UpdateTransformInfo() override;
    // Once per frame through the update list: expires old points, records the new position.
    void UpdateRenderer() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    void TransformChangedMessage(int changeMask) override;

    float GetTime() const { return m_Time; }
    void SetTime(float seconds) { m_Time = seconds; }
    float GetMinVertexDistance() const { return m_MinVertexDistance; }
    void SetMinVertexDistance(float distance) { m_MinVertexDistance = distance; }
    bool GetAutodestruct() const { return m_Autodestruct; }
    void SetAutodestruct(bool value) { m_Autodestruct = value; }
    void SetWidths(float startWidth, float endWidth);
    const LineGradient& GetColors() const { return m_Colors; }
    void SetColor(int key, const ColorRGBA32& color);
    // The recorded world positions, newest first.
    const std::deque<Vector3f>& GetPoints() const { return m_Points; }
    const MinMaxAABB& GetTrailBounds() const { return m_TrailBounds; }

private:
    float m_Time;              // lifetime of a point, seconds
    float m_StartWidth;        // at the head, world units
    float m_EndWidth;          // at the tail
    LineGradient m_Colors;     // head first
    float m_MinVertexDistance; // world units between recorded points
    bool m_Autodestruct;

    // Not serialized.
    std::deque<Vector3f> m_Points; // newest at the front
    std::deque<float> m_Times;     // TimeManager seconds, parallel to m_Points
    MinMaxAABB m_TrailBounds;      // grows between renders, recomputed at each render
    LineParameters m_Parameters;
    bool m_Moved;                  // set by transform changes and Reset, cleared by each update
    bool m_HasDrawn;               // the trail has once had two points
};

template<class TransferFunction>
void TrailRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Time, "m_Time", kDebugPropertyMask);
    transfer.Transfer(m_StartWidth, "m_StartWidth", kDebugPropertyMask);
    transfer.Transfer(m_EndWidth, "m_EndWidth", kDebugPropertyMask);
    transfer.Transfer(m_Colors, "m_Colors", kDebugPropertyMask);
    transfer.Transfer(m_MinVertexDistance, "m_MinVertexDistance");
    transfer.Transfer(m_Autodestruct, "m_Autodestruct");
    transfer.Align();
    // A loaded trail that cannot destroy itself forgets that it has drawn.
    if (transfer.IsReading() && !m_Autodestruct)
        m_HasDrawn = false;
}
