// Mesh editing: the setters and recomputations that change a mesh after it exists, and the
// bookkeeping every change shares (fence wait, dirty flags, caches, messages to users).
#include "Runtime/Filters/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Filters/TriangleStripConversion.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Matrix3x3.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector4.h"
#include "Runtime/Utilities/Word.h"

// Returns the channels that were added, and 0 when nothing changed or channels were only removed.
// It writes no default values itself: callers fill new vertices and channels, either directly or
// with InitChannelsToDefault.
uint32_t Mesh::ResizeVertices(uint32_t count, uint32_t channels, const VertexStreamsLayout& streams,
                              const VertexChannelFormats& formats)
{
    // An exact match of count, channels, streams and formats returns before the fence wait, so
    // callers may ask for the layout they already have at little cost.
    if (count == GetVertexCount() && channels == GetAvailableChannels() && m_VertexData.StreamsFit(streams) &&
        m_VertexData.FormatsMatch(formats))
        return 0;
    // The device may still be drawing from the present storage, so the wait has to come before
    // Resize replaces it.
    WaitOnBatchFence();
    const uint32_t before = GetAvailableChannels();
    const uint32_t oldCount = GetVertexCount();
    m_VertexData.Resize(count, channels, streams, formats);
    if (!m_Skin.empty())
    {
        // Skin entries run parallel to the vertices: growth adds default influences, a smaller
        // count cuts the tail. A change of channels alone keeps the count, and with it the skin
        // caches.
        m_Skin.resize(count, BoneInfluence());
        if (count != oldCount)
            DropSkinCaches();
    }
    // Bits set now that were not set before: going from 0b0011 to 0b1011 returns 0b1000.
    return GetAvailableChannels() & ~before;
}

// Stream assignment and formats are asked for anew at each call, so a change in what they depend
// on, such as the skin, takes effect even when count and channels stay the same.
uint32_t Mesh::FormatVertices(uint32_t count, uint32_t channels)
{
    return ResizeVertices(count, channels, GetStreamAssignment(), GetFormatSet());
}

// Colours become white, the second UV set copies the first where both share format and dimension,
// and the rest becomes zero. The range is cut to the vertex count, and channels the mesh lacks are
// ignored.
void Mesh::InitChannelsToDefault(uint32_t begin, uint32_t count, uint32_t channels)
{
    const uint32_t end = std::min(begin + count, GetVertexCount());
    channels &= GetAvailableChannels();
    if (!HasVertexData())
        return;
    for (int c = 0; c < kChannelCount; ++c)
    {
        if (!(channels & (1u << c)))
            continue;
        const ChannelInfo& info = m_VertexData.GetChannel(c);
        // Typed as bytes, the iterator still steps by the channel's stride. Only the channel's own
        // size is filled at each vertex, 12 bytes for three 4-byte components, so interleaved
        // neighbours stay untouched.
        StrideIterator<uint8_t> it = m_VertexData.MakeChannelIterator<uint8_t>(c);
        const size_t bytes = size_t(info.dimension) * size_t(GetChannelFormatSize(info.format));
        for (uint32_t v = begin; v < end; ++v)
        {
            uint8_t* target = &it[v];
            if (c == kChannelColor)
                std::memset(target, 0xFF, bytes);
            else if (c == kChannelTexCoord1 && m_VertexData.HasChannel(kChannelTexCoord0) &&
                     m_VertexData.GetChannel(kChannelTexCoord0).format == info.format &&
                     m_VertexData.GetChannel(kChannelTexCoord0).dimension == info.dimension)
                std::memcpy(target, &m_VertexData.MakeChannelIterator<uint8_t>(kChannelTexCoord0)[v], bytes);
            else
                std::memset(target, 0, bytes);
        }
    }
}

// Walks the indices and not a vertex range, so vertices the submesh does not reference cannot
// widen its box. Each index must be below the vertex count, which SetIndicesImpl checks before
// storing.
void Mesh::RecalculateSubMeshBounds(SubMesh& submesh) const
{
    StrideIterator<Vector3f> position = m_VertexData.MakeChannelIterator<Vector3f>(kChannelVertex);
    if (submesh.indexCount == 0 || position.IsNull() || m_IndexBuffer.empty())
    {
        submesh.localAABB = AABB();
        return;
    }
    MinMaxAABB box;
    // firstByte counts bytes while an index takes two, so a firstByte of 12 starts at index 6.
    const uint16_t* indices = m_IndexBuffer.data() + submesh.firstByte / 2;
    for (uint32_t i = 0; i < submesh.indexCount; ++i)
        box.Encapsulate(position[indices[i]]);
    submesh.localAABB = AABB(box);
}

// The mesh box covers all vertices, referenced or not, so it can be larger than the submesh boxes
// together. The notification comes last, when every box is up to date.
void Mesh::RecalculateAllBoundsAndNotify()
{
    StrideIterator<Vector3f> position = m_VertexData.MakeChannelIterator<Vector3f>(kChannelVertex);
    if (GetVertexCount() > 0 && !position.IsNull())
    {
        MinMaxAABB box;
        for (uint32_t v = 0; v < GetVertexCount(); ++v)
            box.Encapsulate(position[v]);
        m_LocalAABB = AABB(box);
    }
    else
        m_LocalAABB = AABB();
    for (SubMesh& submesh : m_SubMeshes)
        RecalculateSubMeshBounds(submesh);
    NotifyBoundsChanged();
}

void Mesh::RecalculateBounds()
{
    RecalculateAllBoundsAndNotify();
}

// Replaces the mesh box only. The submesh boxes stay as they are, and a later recalculation
// overwrites the value given here.
void Mesh::SetBounds(const AABB& bounds)
{
    m_LocalAABB = bounds;
    NotifyBoundsChanged();
}

// Sets the positions and, through their number, the vertex count of the mesh. The checks run
// before any change, so a refused array leaves the mesh as it was; a mesh with stream compression
// ignores the call without an error.
void Mesh::SetVertices(const Vector3f* positions, size_t count)
{
    if (m_StreamCompression != 0)
        return;
    if (count > kMaxMeshVertexCount)
    {
        ErrorStringObject("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.", GetInstanceID());
        return;
    }
    const uint32_t oldCount = GetVertexCount();
    // Only shrinking can leave an index pointing past the end: with index 3 in use, an array of 3
    // positions is refused because 3 >= 3.
    if (count < oldCount)
        for (uint16_t index : m_IndexBuffer)
            if (index >= count)
            {
                ErrorStringObject("Mesh.vertices is too small. The supplied vertex array has less vertices than are "
                                  "referenced by the triangles array.",
                                  GetInstanceID());
                return;
            }
    WaitOnBatchFence();
    if (count != oldCount || !m_VertexData.HasChannel(kChannelVertex))
    {
        FormatVertices(uint32_t(count), GetAvailableChannels() | kChannelMaskVertex);
        // Added vertices get defaults in their other channels: going from 4 to 6 fills vertices 4
        // and 5. Positions are left out because the loop below writes them.
        if (count > oldCount && oldCount != 0)
            InitChannelsToDefault(oldCount, uint32_t(count) - oldCount, GetAvailableChannels() & ~kChannelMaskVertex);
    }
    StrideIterator<Vector3f> it = m_VertexData.MakeChannelIterator<Vector3f>(kChannelVertex);
    for (size_t i = 0; i < count && positions && !it.IsNull(); ++i)
        it[i] = positions[i];
    SetChannelsDirty(kChannelMaskVertex, false);
    // With an unchanged count the boxes are not recomputed, so after moving vertices in place the
    // caller has to use RecalculateBounds.
    if (count != oldCount)
        RecalculateAllBoundsAndNotify();
}

// Common gate of the per-vertex setters. True means the channel exists and the caller must write
// its values and mark it dirty. False means the caller has nothing left to do: the call was
// refused, there is no vertex data, or the channel was removed here.
bool Mesh::PrepareChannelWrite(int channel, size_t count, const void* data, const char* memberName)
{
    if (m_StreamCompression != 0)
        return false;
    WaitOnBatchFence();
    // An empty or null array removes the channel. It is marked dirty here because the setters
    // return at once on false.
    if (count == 0 || !data)
    {
        FormatVertices(GetVertexCount(), GetAvailableChannels() & ~(1u << channel));
        SetChannelsDirty(1u << channel, false);
        return false;
    }
    if (count != GetVertexCount())
    {
        ErrorStringObject(Format("Mesh.%s is out of bounds. The supplied array needs to be the same size as the "
                                 "Mesh.vertices array.",
                                 memberName)
                              .c_str(),
                          GetInstanceID());
        return false;
    }
    if (!m_VertexData.HasChannel(channel))
        FormatVertices(GetVertexCount(), GetAvailableChannels() | (1u << channel));
    return HasVertexData();
}

namespace
{
// Copies the values as they are, so T must be the type the channel is stored in. A null iterator
// writes nothing.
template<class T>
void WriteChannel(VertexData& data, int channel, const T* values, size_t count)
{
    StrideIterator<T> it = data.MakeChannelIterator<T>(channel);
    for (size_t i = 0; i < count && !it.IsNull(); ++i)
        it[i] = values[i];
}
}

void Mesh::SetNormals(const Vector3f* normals, size_t count)
{
    if (!PrepareChannelWrite(kChannelNormal, count, normals, "normals"))
        return;
    WriteChannel(m_VertexData, kChannelNormal, normals, count);
    SetChannelsDirty(kChannelMaskNormal, false);
}

void Mesh::SetTangents(const Vector4f* tangents, size_t count)
{
    if (!PrepareChannelWrite(kChannelTangent, count, tangents, "tangents"))
        return;
    WriteChannel(m_VertexData, kChannelTangent, tangents, count);
    SetChannelsDirty(kChannelMaskTangent, false);
}

void Mesh::SetUV(int set, const Vector2f* uv, size_t count)
{
    // Set 0 is the first UV channel; any other number means the second.
    const int channel = set == 0 ? kChannelTexCoord0 : kChannelTexCoord1;
    if (!PrepareChannelWrite(channel, count, uv, set == 0 ? "uv" : "uv2"))
        return;
    WriteChannel(m_VertexData, channel, uv, count);
    SetChannelsDirty(1u << channel, false);
}

void Mesh::SetColors32(const ColorRGBA32* colors, size_t count)
{
    if (!PrepareChannelWrite(kChannelColor, count, colors, "colors"))
        return;
    WriteChannel(m_VertexData, kChannelColor, colors, count);
    SetChannelsDirty(kChannelMaskColor, false);
}

void Mesh::SetColors(const ColorRGBAf* colors, size_t count)
{
    if (!PrepareChannelWrite(kChannelColor, count, colors, "colors"))
        return;
    // The channel stores 8 bits per component, so each float colour is converted on its way in.
    // WriteChannel cannot do this, as it takes source and stored values to be of one type.
    StrideIterator<ColorRGBA32> it = m_VertexData.MakeChannelIterator<ColorRGBA32>(kChannelColor);
    for (size_t i = 0; i < count && !it.IsNull(); ++i)
        it[i] = ColorRGBA32(colors[i]);
    SetChannelsDirty(kChannelMaskColor, false);
}

// Appends without clearing, which lets GetAllTriangles chain the submeshes into one list. Quads
// and strips are turned into triangles; indices of other topologies are passed on unchanged.
void Mesh::AppendSubMeshTriangles(std::vector<uint32_t>& out, size_t index) const
{
    if (index >= m_SubMeshes.size())
    {
        ErrorStringObject("Failed getting triangles. Submesh index is out of bounds.", GetInstanceID());
        return;
    }
    const SubMesh& submesh = m_SubMeshes[index];
    const uint16_t* indices = GetSubMeshBuffer16(index);
    if (!indices || submesh.indexCount == 0)
        return;
    if (submesh.topology == kMeshTopologyQuads)
    {
        // Whole groups of four only: a trailing partial group has no quad to split.
        for (uint32_t q = 0; q + 4 <= submesh.indexCount; q += 4)
        {
            const uint16_t a = indices[q], b = indices[q + 1], c = indices[q + 2], d = indices[q + 3];
            // Splits the quad along its a-c diagonal and keeps the winding: 4, 5, 6, 7 becomes 4,
            // 5, 6 and 4, 6, 7.
            out.insert(out.end(), {a, b, c, a, c, d});
        }
    }
    else if (submesh.topology == kMeshTopologyTriangleStrip)
        StripToTriangles(indices, submesh.indexCount, out);
    else
        out.insert(out.end(), indices, indices + submesh.indexCount);
}

void Mesh::GetAllTriangles(std::vector<uint32_t>& out) const
{
    out.clear();
    for (size_t s = 0; s < m_SubMeshes.size(); ++s)
        AppendSubMeshTriangles(out, s);
}

void Mesh::GetSubMeshTriangles(std::vector<uint32_t>& out, size_t submesh) const
{
    out.clear();
    AppendSubMeshTriangles(out, submesh);
}

// Gives the indices in the submesh's own topology, so a quad stays four indices here where
// GetSubMeshTriangles would return six.
void Mesh::GetIndices(std::vector<uint32_t>& out, size_t submesh) const
{
    out.clear();
    if (submesh >= m_SubMeshes.size())
    {
        ErrorStringObject("Failed getting indices. Submesh index is out of bounds.", GetInstanceID());
        return;
    }
    const uint16_t* indices = GetSubMeshBuffer16(submesh);
    if (indices)
        out.insert(out.end(), indices, indices + m_SubMeshes[submesh].indexCount);
}

// Replaces one submesh's part of the shared index buffer. All checks come before the first change,
// so on false the indices and submeshes are as they were.
template<class Index>
bool Mesh::SetIndicesImpl(const Index* indices, size_t count, size_t index, int topology)
{
    WaitOnBatchFence();
    if (!indices && count > 0)
    {
        ErrorStringObject("failed setting triangles. triangles is NULL", GetInstanceID());
        return false;
    }
    if (index >= m_SubMeshes.size())
    {
        ErrorStringObject("Failed setting triangles. Submesh index is out of bounds.", GetInstanceID());
        return false;
    }
    if (topology == kMeshTopologyTriangles && count % 3 != 0)
    {
        ErrorStringObject("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.",
                          GetInstanceID());
        return false;
    }
    // Compares at full 32-bit width, before the values are narrowed for storage: 65536 is refused
    // here, where a cast to 16 bits would have turned it into 0.
    for (size_t i = 0; i < count; ++i)
        if (uint32_t(indices[i]) >= GetVertexCount())
        {
            ErrorStringObject("Failed setting triangles. Some indices are referencing out of bounds vertices.",
                              GetInstanceID());
            return false;
        }

    SubMesh& submesh = m_SubMeshes[index];
    const size_t first = submesh.firstByte / 2;
    const size_t oldCount = submesh.indexCount;
    // Submeshes lie back to back in one buffer, so room is made or closed at the end of this one's
    // old range. Growing from 6 to 9 indices with first at 12 inserts three zeros at position 18.
    if (count > oldCount)
        m_IndexBuffer.insert(m_IndexBuffer.begin() + first + oldCount, count - oldCount, uint16_t(0));
    else if (count < oldCount)
        m_IndexBuffer.erase(m_IndexBuffer.begin() + first + count, m_IndexBuffer.begin() + first + oldCount);
    submesh.indexCount = uint32_t(count);
    submesh.topology = topology;
    // The later submeshes have moved, and each start is derived from its predecessor, so the loop
    // must run upwards. After a submesh at byte 0 with 9 indices the next one starts at byte 18.
    for (size_t s = index + 1; s < m_SubMeshes.size(); ++s)
        m_SubMeshes[s].firstByte = m_SubMeshes[s - 1].firstByte + 2 * m_SubMeshes[s - 1].indexCount;
    uint32_t lowest = 0xFFFFFFFFu, highest = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const uint16_t value = uint16_t(indices[i]);
        m_IndexBuffer[first + i] = value;
        lowest = std::min<uint32_t>(lowest, value);
        highest = std::max<uint32_t>(highest, value);
    }
    // Stores the span of vertices in use, gaps included: indices 4, 5 and 9 give firstVertex 4 and
    // vertexCount 6. The case of no indices is split off so that the starting values of the search
    // are not stored.
    submesh.firstVertex = count ? lowest : 0;
    submesh.vertexCount = count ? highest - lowest + 1 : 0;
    // The mesh box is computed from all vertices and does not depend on indices, so only this
    // submesh's box is redone.
    RecalculateSubMeshBounds(submesh);
    NotifyBoundsChanged();
    SetChannelsDirty(0, true);
    return true;
}

bool Mesh::SetIndices(const uint16_t* indices, size_t count, size_t submesh, int topology)
{
    return SetIndicesImpl(indices, count, submesh, topology);
}

bool Mesh::SetIndices(const uint32_t* indices, size_t count, size_t submesh, int topology)
{
    return SetIndicesImpl(indices, count, submesh, topology);
}

// Shrinking also drops the indices of the removed submeshes; growing leaves the existing indices
// alone.
void Mesh::SetSubMeshCount(size_t count)
{
    WaitOnBatchFence();
    const size_t current = m_SubMeshes.size();
    if (count == current)
        return;
    if (count == 0)
    {
        m_IndexBuffer.clear();
        m_SubMeshes.clear();
    }
    else if (count < current)
    {
        // m_SubMeshes[count] is the first one to go, so its start must be read before the list is
        // cut. Since submeshes are stored in order, cutting the buffer there removes its indices
        // and those of all after it. The minimum keeps resize from ever growing the buffer.
        m_IndexBuffer.resize(std::min<size_t>(m_SubMeshes[count].firstByte / 2, m_IndexBuffer.size()));
        m_SubMeshes.resize(count);
    }
    else
    {
        SubMesh added;
        // All added submeshes start at the present end of the buffer. When one of them is filled,
        // SetIndicesImpl moves the starts of those behind it.
        added.firstByte = uint32_t(m_IndexBuffer.size() * 2);
        m_SubMeshes.resize(count, added);
        RecalculateAllBoundsAndNotify();
    }
}

// Leaves a mesh without vertices, indices, shapes or skin but with one fresh submesh, so
// SetIndices can be used on submesh 0 straight away.
void Mesh::Clear(bool keepVertexLayout)
{
    WaitOnBatchFence();
    // Read before the vertex data goes, because the channels that existed until now are the ones
    // to mark dirty.
    const uint32_t before = GetAvailableChannels();
    m_SubMeshes.clear();
    m_SubMeshes.push_back(SubMesh());
    m_Shapes.clear();
    m_IndexBuffer.clear();
    if (GetVertexCount() > 0)
    {
        // Resizing to 0 keeps the channel set for refilling with the same layout. Swapping with an
        // empty VertexData gives up the channels too, and the old data dies with the local
        // variable.
        if (keepVertexLayout)
            FormatVertices(0, GetAvailableChannels());
        else
        {
            VertexData empty;
            m_VertexData.Swap(empty);
        }
    }
    m_Skin.clear();
    DropSkinCaches();
    SetChannelsDirty(before, true);
}

// Adds up the face normals of every triangle at its three vertices and normalises at the end.
// Vertices are told apart by index and not by place, so an edge whose vertices are split stays
// hard.
void Mesh::RecalculateNormals()
{
    if (m_StreamCompression != 0)
        return;
    WaitOnBatchFence();
    if (GetVertexCount() > 0 && HasVertexData())
    {
        // The new channel needs no InitChannelsToDefault, as the loop below zeroes every normal
        // before the sums start.
        if (!m_VertexData.HasChannel(kChannelNormal))
            FormatVertices(GetVertexCount(), GetAvailableChannels() | kChannelMaskNormal);
        std::vector<uint32_t> triangles;
        GetAllTriangles(triangles);
        StrideIterator<Vector3f> position = m_VertexData.MakeChannelIterator<Vector3f>(kChannelVertex);
        StrideIterator<Vector3f> normal = m_VertexData.MakeChannelIterator<Vector3f>(kChannelNormal);
        for (uint32_t v = 0; v < GetVertexCount(); ++v)
            normal[v] = Vector3f(0, 0, 0);
        if (!position.IsNull())
            for (size_t t = 0; t + 3 <= triangles.size(); t += 3)
            {
                const uint32_t i0 = triangles[t], i1 = triangles[t + 1], i2 = triangles[t + 2];
                // The length of the cross product is twice the triangle's area, so larger faces
                // weigh more: a right triangle with legs of 1 adds a vector of length 1, one with
                // legs of 2 adds length 4. A triangle without area adds nothing.
                const Vector3f face = Cross(position[i1] - position[i0], position[i2] - position[i0]);
                normal[i0] += face;
                normal[i1] += face;
                normal[i2] += face;
            }
        for (uint32_t v = 0; v < GetVertexCount(); ++v)
        {
            const float squared = Dot(normal[v], normal[v]);
            // A vertex that no triangle uses has a zero sum and keeps it; dividing by its length
            // would give NaN.
            if (squared != 0.0f)
                normal[v] /= std::sqrt(squared);
        }
    }
    SetChannelsDirty(kChannelMaskNormal, false);
}

// A count of 0 removes the skin; any other count must equal the vertex count, since influences are
// matched to vertices by position in the array.
bool Mesh::SetBoneWeights(const BoneInfluence* weights, size_t count)
{
    WaitOnBatchFence();
    DropSkinCaches();
    if (count == 0)
        m_Skin.clear();
    else if (count != GetVertexCount())
    {
        ErrorStringObject("Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the "
                          "Mesh.vertices array.",
                          GetInstanceID());
        return false;
    }
    else
    {
        m_Skin.assign(weights, weights + count);
        SetChannelsDirty(0, false);
        m_CachedBonesAABB.clear();
    }
    // Gaining or losing bone weights switches the stream assignment.
    FormatVertices(GetVertexCount(), GetAvailableChannels());
    return true;
}

// Replaces the whole list. The count is not compared with the bones that the weights refer to, so
// weights and bind poses may be set in either order.
void Mesh::SetBindposes(const Matrix4x4f* matrices, size_t count)
{
    m_BindPose.assign(matrices, matrices + count);
}

// Adds white vertex colours when the wanted channels include colour and the mesh has none. An
// existing colour channel is left alone.
void Mesh::EnsureColorChannel(uint32_t wantedChannels)
{
    if (!HasVertexData() || !(wantedChannels & kChannelMaskColor) || m_VertexData.HasChannel(kChannelColor))
        return;
    FormatVertices(GetVertexCount(), GetAvailableChannels() | kChannelMaskColor);
    InitChannelsToDefault(0, GetVertexCount(), kChannelMaskColor);
}

// Takes over the source's vertex count, channels, indices, submeshes and skin, with positions,
// normals and tangents carried through the matrix.
void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    const uint32_t count = source.GetVertexCount();
    const uint32_t channels = source.GetAvailableChannels();
    // Comes before the iterators below are made, because they point into the storage that this
    // call may replace.
    FormatVertices(count, channels);
    const VertexData& from = source.GetVertexData();
    if (HasVertexData() && source.HasVertexData())
    {
        // Channels other than positions, normals and tangents are copied as they are.
        CopyVertexDataChannels(count, channels & (kChannelMaskColor | kChannelMaskTexCoord0 | kChannelMaskTexCoord1),
                               from, m_VertexData);
        StrideIterator<Vector3f> sourcePosition = from.MakeChannelIterator<Vector3f>(kChannelVertex);
        StrideIterator<Vector3f> position = m_VertexData.MakeChannelIterator<Vector3f>(kChannelVertex);
        if (!sourcePosition.IsNull() && !position.IsNull())
            TransformPoints3x4(matrix, &*sourcePosition, size_t(sourcePosition.GetStride()), &*position,
                               size_t(position.GetStride()), int(count));
        Matrix3x3f normalMatrix(matrix);
        // The inverse transpose keeps normals perpendicular under uneven scale. With scale (2, 1,
        // 1) the surface direction (1, -1, 0) becomes (2, -1, 0), and the normal (1, 1, 0) becomes
        // (0.5, 1, 0), whose dot product with it is still 0.
        normalMatrix.InvertTranspose();
        auto transformDirection = [&](const Vector3f& v) {
            const Vector3f n = normalMatrix.MultiplyVector3(v);
            const float length = Magnitude(n);
            // Renormalises, since scale changes the length. A result too short to have a
            // dependable direction becomes zero, which also avoids a division by zero.
            return length > 1e-5f ? n / length : Vector3f(0, 0, 0);
        };
        StrideIterator<Vector3f> sourceNormal = from.MakeChannelIterator<Vector3f>(kChannelNormal);
        StrideIterator<Vector3f> normal = m_VertexData.MakeChannelIterator<Vector3f>(kChannelNormal);
        if (!sourceNormal.IsNull() && !normal.IsNull() && from.GetChannel(kChannelNormal).format == kChannelFormatFloat)
            for (uint32_t v = 0; v < count; ++v)
                normal[v] = transformDirection(sourceNormal[v]);
        StrideIterator<Vector4f> sourceTangent = from.MakeChannelIterator<Vector4f>(kChannelTangent);
        StrideIterator<Vector4f> tangent = m_VertexData.MakeChannelIterator<Vector4f>(kChannelTangent);
        if (!sourceTangent.IsNull() && !tangent.IsNull() &&
            from.GetChannel(kChannelTangent).format == kChannelFormatFloat)
            for (uint32_t v = 0; v < count; ++v)
            {
                const Vector4f t = sourceTangent[v];
                const Vector3f xyz = transformDirection(Vector3f(t.x, t.y, t.z));
                // w holds the sign that orients the bitangent and is no part of the direction, so
                // it passes through unchanged.
                tangent[v] = Vector4f(xyz.x, xyz.y, xyz.z, t.w);
            }
    }
    m_IndexBuffer.assign(source.m_IndexBuffer.begin(), source.m_IndexBuffer.end());
    m_SubMeshes.assign(source.m_SubMeshes.begin(), source.m_SubMeshes.end());
    m_Skin.assign(source.m_Skin.begin(), source.m_Skin.end());
    m_LocalAABB = source.m_LocalAABB;
    SetChannelsDirty(channels, true);
    // Whatever was cached belongs to the skin and vertices that have just been replaced.
    DropSkinCaches();
}
