/*
 * Packs a mesh's vertex channels, indices and skin into bit vectors and rebuilds the mesh from
 * them. Compress reduces normals and tangents to x, y and sign bits, and skin weights to whole
 * steps that add up to 31 per vertex; Decompress relies on both conventions. Decompress first
 * checks the streams against each other and unpacks indices and skin into temporaries, and only
 * then starts to fill the mesh. The submeshes must already be in the mesh by then, because their
 * ranges are checked against the unpacked indices at the end.
 */
#include "Runtime/Filters/CompressedMesh.h"

#include <cmath>
#include <cstring>

#include "Runtime/Filters/Mesh.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector4.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Bits requested for each stored float of a channel, not for a whole vertex: at level 1 a position
// asks for 3 x 20 = 60 bits, at level 3 for 3 x 10 = 30.
struct LevelBits
{
    int vertices, uv, normals, tangents;
};

LevelBits GetLevelBits(int level)
{
    switch (level)
    {
    case 1: return {20, 16, 8, 8};
    case 2: return {16, 10, 8, 8};
    case 3: return {10, 8, 6, 6};
    default: return {0, 0, 0, 0};
    }
}

// Weights are stored in 31ths; the last one of a vertex is implied when the others leave room.
const int kWeightSteps = 31;

// x and y decoded, z rebuilt from unit length; a pair outside the unit circle is projected onto it.
Vector3f RebuildUnitVector(float x, float y, bool positiveZ)
{
    // s is z squared. For x = 0.6, y = 0 it is 0.64, so z is 0.8; quantisation can push x and y
    // slightly too far out and make it negative.
    const float s = 1.0f - x * x - y * y;
    float z = 0.0f;
    if (s >= 0.0f)
        z = std::sqrt(s);
    else
    {
        // Here x * x + y * y is above 1, so the length cannot be 0. A pair of 0.8 and 0.8 has
        // length 1.131 and becomes 0.707 and 0.707 with z at 0.
        const float length = std::sqrt(x * x + y * y);
        x /= length;
        y /= length;
    }
    return Vector3f(x, y, positiveZ ? z : -z);
}
} // namespace

// A channel the mesh lacks leaves its vector untouched, and Decompress takes an empty vector for
// an absent channel. That is why the record has to be empty beforehand. Bind poses are not written
// here.
void CompressedMesh::Compress(const Mesh& mesh, int level)
{
    const LevelBits bits = GetLevelBits(level);
    const VertexData& data = mesh.GetVertexData();
    const uint32_t count = mesh.GetVertexCount();
    const bool hasData = mesh.HasVertexData();

    auto channel = [&](int c) { return data.MakeChannelIterator<float>(c); };
    if (hasData && data.HasChannel(kChannelVertex))
    {
        // Positions are read in place as 32-bit floats, stepping by the channel's stride. UVs,
        // normals and tangents go through the mesh's getters instead, which also convert half
        // floats and signed bytes.
        StrideIterator<float> it = channel(kChannelVertex);
        m_Vertices.EncodeFloats(it.GetPointer(), 3, it.GetStride(), count, bits.vertices, false);
    }
    m_Triangles.EncodeIntegers(mesh.GetIndexBuffer().data(), uint32_t(mesh.GetIndexBuffer().size()));

    const bool uv0 = hasData && data.HasChannel(kChannelTexCoord0);
    const bool uv1 = hasData && data.HasChannel(kChannelTexCoord1);
    if (uv0)
    {
        // Both sets share one stream, the whole of set 0 before set 1. Three vertices with two
        // sets give 6 pairs, so 12 items; Decompress recognises the second set by that count of 4
        // per vertex.
        dynamic_array<Vector2f> uvs(size_t(count) * (uv1 ? 2 : 1), kMemGeometryTemp);
        mesh.GetUV(0, uvs.data());
        if (uv1)
            mesh.GetUV(1, uvs.data() + count);
        m_UV.EncodeFloats(uvs.data(), 2, sizeof(Vector2f), uint32_t(uvs.size()), bits.uv, true);
    }
    else if (uv1)
        ErrorStringObject("Mesh compression doesn't work on Meshes wich only have a UV1 channel but no UV0 channel. UVs "
                          "will be dropped.",
                          mesh.GetInstanceID());

    if (hasData && data.HasChannel(kChannelNormal))
    {
        dynamic_array<Vector3f> normals(count, kMemGeometryTemp);
        mesh.GetNormals(normals.data());
        // Two floats are taken per Vector3f stride, so z is skipped. It comes back from unit
        // length plus the sign below, which means a normal of another length does not keep that
        // length.
        m_Normals.EncodeFloats(normals.data(), 2, sizeof(Vector3f), count, bits.normals, false);
        dynamic_array<uint32_t> signs(count, kMemGeometryTemp);
        for (uint32_t v = 0; v < count; ++v)
            signs[v] = normals[v].z > 0.0f ? 1 : 0;
        m_NormalSigns.EncodeIntegers(signs.data(), count);
    }
    if (hasData && data.HasChannel(kChannelTangent))
    {
        dynamic_array<Vector4f> tangents(count, kMemGeometryTemp);
        mesh.GetTangents(tangents.data());
        m_Tangents.EncodeFloats(tangents.data(), 2, sizeof(Vector4f), count, bits.tangents, false);
        // Two signs per tangent, z at 2 * v and w at 2 * v + 1. Decompress returns w as exactly 1
        // or -1, so its magnitude is not kept.
        dynamic_array<uint32_t> signs(size_t(count) * 2, kMemGeometryTemp);
        for (uint32_t v = 0; v < count; ++v)
        {
            signs[2 * v] = tangents[v].z > 0.0f ? 1 : 0;
            signs[2 * v + 1] = tangents[v].w > 0.0f ? 1 : 0;
        }
        m_TangentSigns.EncodeIntegers(signs.data(), uint32_t(signs.size()));
    }
    if (hasData && data.HasChannel(kChannelColor))
    {
        dynamic_array<ColorRGBA32> colors(count, kMemGeometryTemp);
        mesh.GetColors32(colors.data());
        dynamic_array<uint32_t> packed(count, kMemGeometryTemp);
        for (uint32_t v = 0; v < count; ++v)
            packed[v] = colors[v].GetUInt32();
        m_Colors.EncodeIntegers(packed.data(), count);
    }

    const Mesh::BoneInfluenceContainer& skin = mesh.GetBoneWeights();
    if (!skin.empty())
    {
        dynamic_array<uint32_t> weights(kMemGeometryTemp), bones(kMemGeometryTemp);
        // Each vertex writes one to three weights, and one bone index per weight, plus a fourth
        // index when the fourth bone counts. No length is stored: the reader knows a vertex is
        // complete when its steps reach 31 or its fourth bone is read.
        for (const BoneInfluence& influence : skin)
        {
            // The highest slot with a non-zero weight; it stays 0 when only the first bone, or
            // none, has weight.
            int last = 0;
            for (int k = 1; k < 4; ++k)
                if (influence.weight[k] != 0.0f)
                    last = k;
            int sum = 0;
            size_t lastStored = 0;
            for (int k = 0; k < 3; ++k)
            {
                // Truncating rather than rounding keeps the sum of weights that total 1 from
                // passing 31. What is cut off is given to the last bone afterwards.
                const int q = int(influence.weight[k] * kWeightSteps);
                lastStored = weights.size();
                weights.push_back(uint32_t(std::max(q, 0)));
                bones.push_back(uint32_t(influence.boneIndex[k]));
                sum += q;
                // Stops after the last used slot, after the third, or once the steps are used up.
                // The reader stops at 31 too, so writing on past that sum would shift every later
                // vertex.
                if (!(k + 1 <= last && k + 1 <= 2 && sum < kWeightSteps))
                    break;
            }
            // With four bones only the index is written, as the weight is the remainder: four
            // times 0.25 stores 7, 7, 7 and implies 10. With fewer, the remainder goes to the last
            // stored weight: 0.5 and 0.5 truncate to 15 and 15 and are stored as 15 and 16, which
            // ends the vertex at 31.
            if (last == 3 && sum <= kWeightSteps - 1)
                bones.push_back(uint32_t(influence.boneIndex[3]));
            else if (last <= 2 && sum <= kWeightSteps - 1)
                weights[lastStored] += uint32_t(kWeightSteps - sum);
        }
        m_Weights.EncodeIntegers(weights.data(), uint32_t(weights.size()));
        m_BoneIndices.EncodeIntegers(bones.data(), uint32_t(bones.size()));
    }
}

// The first problem found is kept and switches off the checks after it, so a refused mesh gets one
// message. Up to the refusal below, nothing has been written to the mesh.
bool CompressedMesh::Decompress(Mesh& mesh) const
{
    const char* problem = nullptr;
    // Checked before the count is multiplied or used to size anything; on failure the count
    // becomes 0.
    if (m_Vertices.m_NumItems / 3 > kMaxMeshVertexCount)
        problem = "it has too many vertices";
    const uint32_t count = problem ? 0 : m_Vertices.m_NumItems / 3;
    // Every count that sizes an unpacking below must be one its stream can hold. A stream of
    // 0-bit items holds no bytes at all (every item is the same value: all-zero signs, colours or
    // bone indices are written that way), so its count is bounded by what the vertices can use:
    // the encoder writes at most 3 weights and 4 bone indices per vertex, never stores bind poses,
    // and a 0-bit index stream names vertex 0 only, one degenerate triangle per vertex at most.
    const uint64_t n = count;
    const struct
    {
        const PackedBitVector& vector;
        // The largest item count accepted from a 0-bit stream. The extra 2 for positions covers
        // the remainder that the division by 3 drops: 14 items make 4 vertices, and 3 * 4 + 2 =
        // 14.
        uint64_t zeroBitLimit;
    } streams[] = {
        {m_Vertices, 3 * n + 2}, {m_UV, 4 * n},          {m_BindPoses, 0},          {m_Normals, 2 * n},
        {m_Tangents, 2 * n},     {m_Weights, 3 * n},     {m_NormalSigns, n},        {m_TangentSigns, 2 * n},
        {m_BoneIndices, 4 * n},  {m_Triangles, 3 * n},   {m_Colors, n},
    };
    for (const auto& stream : streams)
        if (!problem && !stream.vector.HoldsItems(stream.vector.m_BitSize, stream.zeroBitLimit))
            problem = "a packed vector is shorter than its items";
    // An empty channel is simply absent, but one that is present must cover every vertex, and
    // normals and tangents need their signs as well. The decoding below reads by vertex count and
    // relies on this. Surplus items are tolerated.
    if (!problem && ((!m_UV.IsEmpty() && m_UV.m_NumItems < 2 * count) ||
                     (!m_Normals.IsEmpty() && (m_Normals.m_NumItems < 2 * count || m_NormalSigns.m_NumItems < count)) ||
                     (!m_Tangents.IsEmpty() &&
                      (m_Tangents.m_NumItems < 2 * count || m_TangentSigns.m_NumItems < 2 * count)) ||
                     (!m_Colors.IsEmpty() && m_Colors.m_NumItems < count)))
        problem = "a vertex channel holds fewer items than vertices";

    // Sized only once the count is known to be one the stream holds.
    dynamic_array<uint16_t> indices(problem ? 0 : m_Triangles.m_NumItems, kMemVertexDataTemp);
    if (!problem)
    {
        m_Triangles.DecodeIntegers(indices.data(), m_Triangles.m_NumItems);
        for (uint16_t index : indices)
            if (index >= count)
            {
                problem = "an index is not below the vertex count";
                break;
            }
    }
    // Skin: decode into records first; a stream that runs out of bone indices or weights is refused.
    Mesh::BoneInfluenceContainer skin(kMemGeometryTemp);
    // The weights stream alone decides whether there is a skin; bone indices without weights are
    // ignored.
    if (!problem && !m_Weights.IsEmpty())
    {
        dynamic_array<uint32_t> weights(m_Weights.m_NumItems, kMemGeometryTemp);
        dynamic_array<uint32_t> bones(m_BoneIndices.m_NumItems, kMemGeometryTemp);
        m_Weights.DecodeIntegers(weights.data(), m_Weights.m_NumItems);
        m_BoneIndices.DecodeIntegers(bones.data(), m_BoneIndices.m_NumItems);
        skin.resize(count);
        // Separate cursors, because a vertex with four bones uses four indices but only three
        // weights.
        size_t w = 0, b = 0;
        for (uint32_t v = 0; v < count && !problem; ++v)
        {
            BoneInfluence& influence = skin[v];
            uint32_t sum = 0;
            for (int k = 0; k < 4; ++k)
            {
                // Tested before either cursor is read. The fourth slot needs just a bone index,
                // since its weight is computed.
                if (b >= bones.size() || (k < 3 && w >= weights.size()))
                {
                    problem = "its bone weights run out before the vertices";
                    break;
                }
                // The fourth slot is reached only while the sum is below 31, so this unsigned
                // subtraction cannot wrap. After 7, 7 and 7 it gives 10, a weight of 10/31.
                const uint32_t q = k < 3 ? weights[w++] : kWeightSteps - sum;
                influence.weight[k] = float(q) / kWeightSteps;
                influence.boneIndex[k] = int32_t(bones[b++]);
                sum += q;
                if (sum >= uint32_t(kWeightSteps) || k == 3)
                    break;
            }
        }
    }
    if (problem)
    {
        ErrorStringObject(Format("Mesh '%s' is refused: %s.", mesh.GetName(), problem).c_str(), mesh.GetInstanceID());
        mesh.Clear(false);
        return false;
    }

    uint32_t channels = 0;
    if (!m_Vertices.IsEmpty())
        channels |= kChannelMaskVertex;
    if (!m_Normals.IsEmpty())
        channels |= kChannelMaskNormal;
    if (!m_UV.IsEmpty())
        channels |= kChannelMaskTexCoord0;
    // Exactly 4 items per vertex mean a second set; any other accepted count is read as set 0
    // alone.
    if (!m_UV.IsEmpty() && m_UV.m_NumItems == 4 * count)
        channels |= kChannelMaskTexCoord1;
    if (!m_Tangents.IsEmpty())
        channels |= kChannelMaskTangent;
    if (!m_Colors.IsEmpty())
        channels |= kChannelMaskColor;

    // Must come before the resize: GetStreamAssignment picks the skinned stream layout by whether
    // the mesh has a skin, and the vertices would otherwise be laid out as unskinned.
    if (!skin.empty())
        mesh.AssignBoneWeightsUnchecked(skin);
    // Laid out in the default formats because the decoding below writes 32-bit floats.
    // Mesh::AwakeFromLoad converts to another format set where one applies.
    mesh.ResizeVertices(count, channels, mesh.GetStreamAssignment(), kVertexChannelsDefault);
    VertexData& data = mesh.GetVertexDataForWriting();
    auto decodeInto = [&](const PackedBitVector& vector, int channel, int items, uint32_t firstItem) {
        StrideIterator<float> it = data.MakeChannelIterator<float>(channel);
        if (!it.IsNull())
            vector.DecodeFloats(it.GetPointer(), items, it.GetStride(), firstItem, count);
    };
    decodeInto(m_Vertices, kChannelVertex, 3, 0);
    decodeInto(m_UV, kChannelTexCoord0, 2, 0);
    // Skips the items of set 0: with 3 vertices, set 1 starts at item 6.
    if (channels & kChannelMaskTexCoord1)
        decodeInto(m_UV, kChannelTexCoord1, 2, 2 * count);
    if (!m_BindPoses.IsEmpty())
    {
        Mesh::MatrixContainer poses(m_BindPoses.m_NumItems / 16, kMemGeometryTemp);
        m_BindPoses.DecodeFloats(poses.data(), 16, sizeof(Matrix4x4f), 0, poses.size());
        mesh.SetBindposes(poses.data(), poses.size());
    }
    if (channels & kChannelMaskNormal)
    {
        // x and y are unpacked into a tight array first, 8 bytes per vertex, since z can only be
        // computed once the matching sign is at hand.
        dynamic_array<float> xy(size_t(count) * 2, kMemGeometryTemp);
        dynamic_array<uint32_t> signs(count, kMemGeometryTemp);
        m_Normals.DecodeFloats(xy.data(), 2, 8, 0, count);
        m_NormalSigns.DecodeIntegers(signs.data(), count);
        StrideIterator<Vector3f> normal = data.MakeChannelIterator<Vector3f>(kChannelNormal);
        for (uint32_t v = 0; v < count; ++v)
            normal[v] = RebuildUnitVector(xy[2 * v], xy[2 * v + 1], signs[v] != 0);
    }
    if (channels & kChannelMaskTangent)
    {
        dynamic_array<float> xy(size_t(count) * 2, kMemGeometryTemp);
        dynamic_array<uint32_t> signs(size_t(count) * 2, kMemGeometryTemp);
        m_Tangents.DecodeFloats(xy.data(), 2, 8, 0, count);
        m_TangentSigns.DecodeIntegers(signs.data(), count * 2);
        StrideIterator<Vector4f> tangent = data.MakeChannelIterator<Vector4f>(kChannelTangent);
        for (uint32_t v = 0; v < count; ++v)
            tangent[v] = Vector4f(RebuildUnitVector(xy[2 * v], xy[2 * v + 1], signs[2 * v] != 0),
                                  signs[2 * v + 1] != 0 ? 1.0f : -1.0f);
    }
    if (channels & kChannelMaskColor)
    {
        dynamic_array<uint32_t> packed(count, kMemGeometryTemp);
        m_Colors.DecodeIntegers(packed.data(), count);
        StrideIterator<ColorRGBA32> color = data.MakeChannelIterator<ColorRGBA32>(kChannelColor);
        for (uint32_t v = 0; v < count; ++v)
            color[v] = ColorRGBA32(packed[v]);
    }
    // The submeshes read before the packed data keep their ranges; they must fit the new indices.
    Mesh::SubMeshContainer submeshes(mesh.GetSubMeshes());
    // firstByte is a byte offset into 16-bit indices, hence the halving: an offset of 12 with 6
    // indices needs at least 12 entries. The sum is taken in 64 bits so that it cannot wrap.
    for (SubMesh& submesh : submeshes)
        if (uint64_t(submesh.firstByte) / 2 + submesh.indexCount > indices.size())
        {
            ErrorStringObject(Format("Mesh '%s' is refused: a submesh reaches past the index buffer.", mesh.GetName()).c_str(),
                              mesh.GetInstanceID());
            mesh.Clear(false);
            return false;
        }
    // Comes last because it notifies the mesh's users, who then find vertices and skin already in
    // place.
    mesh.AssignIndicesAndSubMeshes(indices, submeshes);
    return true;
}
