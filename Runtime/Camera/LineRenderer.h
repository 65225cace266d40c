// LineRenderer: draws a polyline through its stored positions (world positions, or local to its
// Transform) as a camera-facing ribbon whose width and colour run linearly from the first to the
// last position. The ribbon is rebuilt at every draw, for each camera.
#pragma once

#include "Runtime/Camera/LineBuilder.h"
#include "Runtime/Camera/Renderer.h"

#include <vector>

class LineRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(LineRenderer, Renderer, 120, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    LineRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~LineRenderer() override;

    static void PostInitializeClass();

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void UpdateTransformInfo() override;
    void UpdateRenderer() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    void SetUseWorldSpace(bool value);
    const std::vector<Vector3f>& GetPositions() const { return m_Positions; }
    // Resizes the list (new positions at the origin); the line joins the scene at two positions.
    void SetVertexCount(int count);
    // Out-of-range indices are ignored.
    void SetPosition(int index, const Vector3f& position);
    void SetWidth(float startWidth, float endWidth);
    void SetColors(const ColorRGBA32& startColor, const ColorRGBA32& endColor);
    const LineParameters& GetParameters() const { return m_Parameters; }

private:
    std::vector<Vector3f> m_Positions;
    LineParameters m_Parameters; // widths and colours saved; the rest is per-draw scratch
    bool m_UseWorldSpace;
};

template<class TransferFunction>
void LineRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Positions, "m_Positions", kDebugPropertyMask);
    transfer.Transfer(m_Parameters, "m_Parameters", kDebugPropertyMask);
    transfer.Transfer(m_UseWorldSpace, "m_UseWorldSpace");
    transfer.Align();
}
