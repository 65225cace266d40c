/*
 * Merges several mesh instances into one destination mesh. CombineMeshes checks the whole request
 * first, so every rejection returns before the destination is touched. CombineVertices then clears
 * and resizes the destination and fills its channels, and CombineIndices appends the triangles.
 * Both passes walk the instances in the same order and advance by each valid instance's full
 * vertex count, which keeps the indices pointing at the right vertices. Bounds and vertex layout
 * are settled last.
 */
#include "Runtime/Filters/MeshCombiner.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Filters/Mesh.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Matrix3x3.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector4.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The one test for taking part. The vertex count, the vertex copy and the index copy all use it,
// so they skip the same instances and their running offsets agree.
bool IsValidInstance(const CombineInstance& instance)
{
    return instance.mesh && instance.mesh->HasVertexData() && instance.subMeshIndex >= 0 &&
           size_t(instance.subMeshIndex) < instance.mesh->GetSubMeshCount();
}

// The matrix that turns an instance's normals, and whether the results need renormalising.
Matrix3x3f NormalMatrix(const Matrix4x4f& transform, bool& renormalise)
{
    // Starts at 1 so that the division below changes nothing if the classification leaves it
    // unset.
    float scale = 1.0f;
    const int kind = ClassifyMatrixScale(transform, scale, 1e-5f);
    Matrix3x3f normalMatrix(transform);
    renormalise = kind == 2;
    if (renormalise)
    {
        // One common scale cannot be divided out here. Stretching x by 2 halves a normal's x
        // instead: (0.71, 0.71, 0) becomes (0.35, 0.71, 0), about 0.79 long, hence the
        // renormalising.
        normalMatrix.InvertTranspose();
        return normalMatrix;
    }
    // Dividing by the common scale keeps unit normals at unit length without a square root per
    // vertex: a matrix scaling by 2 is multiplied by 0.5. A scale of zero leaves the matrix as it
    // is.
    const float inverse = scale != 0.0f ? 1.0f / scale : 1.0f;
    for (float& element : normalMatrix.m_Data)
        element *= inverse;
    return normalMatrix;
}

Vector3f TurnDirection(const Matrix3x3f& matrix, bool renormalise, const Vector3f& v)
{
    Vector3f n = matrix.MultiplyVector3(v);
    if (renormalise)
    {
        // A zero-length result stays zero instead of being divided by zero.
        const float length = Magnitude(n);
        if (length > 0.0f)
            n /= length;
    }
    return n;
}

void CombineVertices(const CombineInstances& instances, Mesh& destination, bool useMatrices, uint32_t totalVertices)
{
    // The destination gets the union of the channels of all valid instances, positions included
    // even if there are none. An instance lacking one of them is filled with defaults below. A
    // single instance with both bone weights and bind poses makes the whole result skinned.
    uint32_t channels = kChannelMaskVertex;
    bool skinned = false;
    for (const CombineInstance& instance : instances)
        if (IsValidInstance(instance))
        {
            channels |= instance.mesh->GetAvailableChannels();
            skinned = skinned || (!instance.mesh->GetBoneWeights().empty() && !instance.mesh->GetBindposes().empty());
        }
    destination.Clear(true);
    destination.ResizeVertices(totalVertices, channels, destination.GetStreamAssignment(), kVertexChannelsDefault);
    VertexData& data = destination.GetVertexDataForWriting();
    // Taken after the resize, since they address the storage it lays out. A null iterator means
    // that the union lacks the channel, and the blocks below skip it.
    StrideIterator<Vector3f> position = data.MakeChannelIterator<Vector3f>(kChannelVertex);
    StrideIterator<Vector3f> normal = data.MakeChannelIterator<Vector3f>(kChannelNormal);
    StrideIterator<Vector4f> tangent = data.MakeChannelIterator<Vector4f>(kChannelTangent);
    StrideIterator<Vector2f> uv0 = data.MakeChannelIterator<Vector2f>(kChannelTexCoord0);
    StrideIterator<Vector2f> uv1 = data.MakeChannelIterator<Vector2f>(kChannelTexCoord1);
    StrideIterator<ColorRGBA32> color = data.MakeChannelIterator<ColorRGBA32>(kChannelColor);

    Mesh::BoneInfluenceContainer skin(kMemGeometryTemp);
    Mesh::MatrixContainer poses(kMemGeometryTemp);
    if (skinned)
        skin.resize(totalVertices);

    uint32_t offset = 0;
    size_t boneOffset = 0;
    for (const CombineInstance& instance : instances)
    {
        if (!IsValidInstance(instance))
            continue;
        const Mesh& mesh = *instance.mesh;
        // All vertices of the mesh are copied, not just those its submesh uses. Two instances
        // showing different submeshes of one mesh therefore store its vertices twice.
        const uint32_t count = mesh.GetVertexCount();
        // A mesh without vertices has no channels to read: its arrays below would be empty, with
        // a null data() the readers must not be handed.
        const uint32_t has = count != 0 ? mesh.GetAvailableChannels() : 0;
        std::vector<Vector3f> vectors(count);
        if (count != 0)
            mesh.GetVertices(vectors.data());
        for (uint32_t v = 0; v < count; ++v)
            position[offset + v] = useMatrices ? instance.transform.MultiplyPoint3(vectors[v]) : vectors[v];
        bool renormalise = false;
        const Matrix3x3f normalMatrix = NormalMatrix(instance.transform, renormalise);
        if (!normal.IsNull())
        {
            // Reuses the array that held the positions, which have been written out by now.
            // Without normals it still holds positions, so the loop must write the constant up
            // vector instead.
            if (has & kChannelMaskNormal)
                mesh.GetNormals(vectors.data());
            for (uint32_t v = 0; v < count; ++v)
                normal[offset + v] = !(has & kChannelMaskNormal) ? Vector3f(0, 1, 0)
                                     : useMatrices ? TurnDirection(normalMatrix, renormalise, vectors[v])
                                                   : vectors[v];
        }
        if (!tangent.IsNull())
        {
            std::vector<Vector4f> tangents(count, Vector4f(1, 0, 0, 1));
            if (has & kChannelMaskTangent)
                mesh.GetTangents(tangents.data());
            for (uint32_t v = 0; v < count; ++v)
            {
                Vector4f t = tangents[v];
                // Only x, y and z are turned; w is carried over unchanged. The default tangent is
                // not turned at all.
                if (useMatrices && (has & kChannelMaskTangent))
                    t = Vector4f(TurnDirection(normalMatrix, renormalise, Vector3f(t.x, t.y, t.z)), t.w);
                tangent[offset + v] = t;
            }
        }
        std::vector<Vector2f> uvs(count, Vector2f(0, 0));
        if (!uv0.IsNull())
        {
            std::fill(uvs.begin(), uvs.end(), Vector2f(0, 0));
            if (has & kChannelMaskTexCoord0)
                mesh.GetUV(0, uvs.data());
            for (uint32_t v = 0; v < count; ++v)
                uv0[offset + v] = uvs[v];
        }
        if (!uv1.IsNull())
        {
            std::fill(uvs.begin(), uvs.end(), Vector2f(0, 0));
            // Without a second UV set the first one is repeated, and zeros are used only when both
            // are missing.
            if (has & kChannelMaskTexCoord1)
                mesh.GetUV(1, uvs.data());
            else if (has & kChannelMaskTexCoord0)
                mesh.GetUV(0, uvs.data());
            for (uint32_t v = 0; v < count; ++v)
                uv1[offset + v] = uvs[v];
        }
        if (!color.IsNull())
        {
            std::vector<ColorRGBA32> colors(count, ColorRGBA32(255, 255, 255, 255));
            if (has & kChannelMaskColor)
                mesh.GetColors32(colors.data());
            for (uint32_t v = 0; v < count; ++v)
                color[offset + v] = colors[v];
        }
        if (skinned)
        {
            const Mesh::BoneInfluenceContainer& source = mesh.GetBoneWeights();
            for (size_t v = 0; v < source.size() && v < count; ++v)
            {
                BoneInfluence influence = source[v];
                // Bind poses are concatenated in instance order, so bone indices move by the
                // number of poses already added. After an instance with 3 poses, bone 1 of the
                // next becomes bone 4. Bones shared between instances are not merged.
                for (int k = 0; k < 4; ++k)
                    influence.boneIndex[k] += int32_t(boneOffset);
                skin[offset + v] = influence;
            }
            poses.insert(poses.end(), mesh.GetBindposes().begin(), mesh.GetBindposes().end());
            boneOffset += mesh.GetBindposes().size();
        }
        offset += count;
    }
    if (skinned)
    {
        destination.AssignBoneWeightsUnchecked(skin);
        destination.SetBindposes(poses.data(), poses.size());
    }
    // The channels were written straight through iterators, so the change has to be reported here.
    // Indices are not part of this pass.
    destination.SetChannelsDirty(channels, false);
}

// The instance's triangles offset into the combined vertices, reversed under a mirroring matrix.
size_t CombineInstanceIndices(std::vector<uint32_t>& scratch, const CombineInstance& instance, uint32_t& offset,
                              std::vector<uint16_t>& out)
{
    if (!IsValidInstance(instance))
        return 0;
    // Must advance exactly as the offset in CombineVertices does: by the full vertex count, and
    // not at all for an invalid instance.
    const uint32_t base = offset;
    offset += instance.mesh->GetVertexCount();
    instance.mesh->GetSubMeshTriangles(scratch, size_t(instance.subMeshIndex));
    const Matrix4x4f& m = instance.transform;
    const float determinant = m.Get(0, 0) * (m.Get(1, 1) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 1)) -
                              m.Get(0, 1) * (m.Get(1, 0) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 0)) +
                              m.Get(0, 2) * (m.Get(1, 0) * m.Get(2, 1) - m.Get(1, 1) * m.Get(2, 0));
    // The sign tells whether the matrix flips handedness: scaling by (-1, 1, 1) gives -1, while
    // (-1, -1, 1) gives 1 and is a plain rotation.
    const bool mirrored = determinant < 0.0f;
    // Reversing the whole list flips the winding of every triangle and also their order: 0 1 2 3 4
    // 5 becomes 5 4 3 2 1 0.
    if (mirrored)
        std::reverse(scratch.begin(), scratch.end());
    // The limit of 65536 vertices in CombineMeshes keeps base + index at 65535 or less for indices
    // within their mesh, so the narrowing loses nothing.
    for (uint32_t index : scratch)
        out.push_back(uint16_t(base + index));
    return scratch.size();
}

void CombineIndices(const CombineInstances& instances, Mesh& destination, bool mergeSubMeshes)
{
    std::vector<uint32_t> scratch;
    std::vector<uint16_t> indices;
    uint32_t offset = 0;
    if (mergeSubMeshes)
    {
        destination.SetSubMeshCount(1);
        for (const CombineInstance& instance : instances)
            CombineInstanceIndices(scratch, instance, offset, indices);
        destination.SetIndices(indices.data(), indices.size(), 0, kMeshTopologyTriangles);
        return;
    }
    // Submesh i belongs to instance i. Skipped instances keep their slot without indices, so later
    // ones do not shift.
    destination.SetSubMeshCount(instances.size());
    for (size_t i = 0; i < instances.size(); ++i)
    {
        indices.clear();
        if (CombineInstanceIndices(scratch, instances[i], offset, indices))
            destination.SetIndices(indices.data(), indices.size(), i, kMeshTopologyTriangles);
    }
}
} // namespace

void CombineMeshes(const CombineInstances& instances, Mesh& destination, bool mergeSubMeshes, bool useMatrices)
{
    if (!destination.IsReadable())
    {
        ErrorStringObject(Format("Cannot combine into mesh that does not allow access: %s", destination.GetName()).c_str(),
                          destination.GetInstanceID());
        return;
    }
    // 64 bits wide so that the sum cannot wrap and slip under the limit below.
    uint64_t totalVertices = 0;
    for (size_t i = 0; i < instances.size(); ++i)
    {
        const CombineInstance& instance = instances[i];
        if (!instance.mesh)
        {
            WarningString(Format("Combine mesh instance %zu is null.", i).c_str());
            continue;
        }
        // Only a warning: the instance is left out and the rest are still combined. An unreadable
        // mesh, by contrast, cancels the whole call.
        if (instance.subMeshIndex < 0 || size_t(instance.subMeshIndex) >= instance.mesh->GetSubMeshCount())
            WarningStringObject(Format("Submesh index %d is invalid for mesh %s.", instance.subMeshIndex,
                                       instance.mesh->GetName())
                                    .c_str(),
                                instance.mesh->GetInstanceID());
        if (!instance.mesh->IsReadable())
        {
            ErrorStringObject(
                Format("Cannot combine mesh that does not allow access: %s", instance.mesh->GetName()).c_str(),
                instance.mesh->GetInstanceID());
            return;
        }
        if (IsValidInstance(instance))
            totalVertices += instance.mesh->GetVertexCount();
    }
    // Indices are 16-bit: more vertices would wrap them into a corrupted mesh.
    if (totalVertices > kMaxMeshVertexCount + 1)
    {
        ErrorStringObject(Format("Cannot combine meshes into %s: %llu vertices are more than 16-bit indices reach.",
                                 destination.GetName(), (unsigned long long)totalVertices)
                              .c_str(),
                          destination.GetInstanceID());
        return;
    }
    // Vertices come first because this pass clears the destination, which would undo an earlier
    // index pass.
    CombineVertices(instances, destination, useMatrices, uint32_t(totalVertices));
    CombineIndices(instances, destination, mergeSubMeshes);
    destination.RecalculateBounds();
    destination.ApplyVertexLayout();
}
