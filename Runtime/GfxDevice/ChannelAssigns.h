// Which mesh channel feeds each vertex input of a program (input numbers as in VertexComponent,
// channels as in ShaderChannel). Filled when a GLSL program binds its attributes.
#pragma once

#include <cstdint>

class ChannelAssigns
{
public:
    enum
    {
        kInputCount = 29
    };

    ChannelAssigns()
    {
        for (int& source : m_Source)
            source = -1;
    }
    void Bind(int sourceChannel, int vertexInput)
    {
        if (vertexInput < 0 || vertexInput >= kInputCount || sourceChannel < 0)
            return;
        m_Source[vertexInput] = sourceChannel;
        m_TargetMask |= 1u << vertexInput;
        m_SourceMask |= 1u << sourceChannel;
    }
    void Unbind(int vertexInput)
    {
        if (vertexInput < 0 || vertexInput >= kInputCount)
            return;
        m_Source[vertexInput] = -1;
        m_TargetMask &= ~(1u << vertexInput);
    }
    // Copies bindings and masks as a parse tree holds them (sources per input, then the masks).
    void Assign(const int* sources, uint32_t targetMask, uint32_t sourceMask)
    {
        for (int input = 0; input < kInputCount; ++input)
            m_Source[input] = sources[input];
        m_TargetMask = targetMask;
        m_SourceMask = sourceMask;
    }
    // The channel feeding the input, or -1.
    int GetSourceForTarget(int vertexInput) const
    {
        return vertexInput >= 0 && vertexInput < kInputCount ? m_Source[vertexInput] : -1;
    }
    uint32_t GetTargetMask() const { return m_TargetMask; }
    // True when every bound input reads the channel of its own kind (position to vertex, normal to
    // normal, colour to colour, uv0 and uv1 to the first two texture coordinates, tangent to the
    // third), so that a vertex-array object recorded for one source mask fits every such draw.
    bool IsDirectlyWired() const
    {
        static const int kNatural[kInputCount] = {-1, 0, 2, 1, -1, 3, 4, 5, -1, -1, -1, -1, -1,
                                                  -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
        for (int input = 0; input < kInputCount; ++input)
            if (m_Source[input] != -1 && m_Source[input] != kNatural[input])
                return false;
        return true;
    }
    uint32_t GetSourceMask() const { return m_SourceMask; }

private:
    int m_Source[kInputCount];
    uint32_t m_TargetMask = 0;
    uint32_t m_SourceMask = 0;
};
