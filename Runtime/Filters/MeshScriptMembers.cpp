/*
 * Gives scripts access to a mesh's triangle strips, bone weights and bind poses. Every function
 * first asks CheckReadable; getters clear their output before that, so a refusal never leaves old
 * contents behind. Strips are converted to and from triangle lists, the form in which the mesh is
 * read and written here.
 */
#include "Runtime/Filters/MeshScriptMembers.h"

#include "Runtime/Filters/TriangleStripConversion.h"
#include "Runtime/Filters/TriangleStripper.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Logs the error itself, so callers only need to return.
bool CheckReadable(const Mesh& mesh, const char* member)
{
    if (mesh.IsReadable())
        return true;
    ErrorStringObject(Format("Not allowed to access %s on mesh '%s'", member, mesh.GetName()).c_str(),
                      mesh.GetInstanceID());
    return false;
}
} // namespace

void MeshGetTriangleStrip(const Mesh& mesh, size_t submesh, std::vector<uint32_t>& strip)
{
    strip.clear();
    if (!CheckReadable(mesh, "triangles"))
        return;
    std::vector<uint32_t> triangles;
    mesh.GetSubMeshTriangles(triangles, submesh);
    // A failed conversion may leave part of a strip, which is cleared so that callers see all or
    // nothing.
    if (!Stripify(triangles.data(), triangles.size(), strip))
        strip.clear();
}

bool MeshSetTriangleStrip(Mesh& mesh, const uint32_t* strip, size_t count, size_t submesh)
{
    if (!CheckReadable(mesh, "triangles"))
        return false;
    std::vector<uint32_t> triangles;
    // A strip of 4 distinct indices becomes two triangles, or 6 list indices.
    Destripify(strip, count, triangles);
    return mesh.SetTriangles(triangles.data(), triangles.size(), submesh, kMeshTopologyTriangles);
}

void MeshGetBoneWeights(const Mesh& mesh, std::vector<BoneInfluence>& out)
{
    out.clear();
    if (CheckReadable(mesh, "boneWeights"))
        out.assign(mesh.GetBoneWeights().begin(), mesh.GetBoneWeights().end());
}

bool MeshSetBoneWeights(Mesh& mesh, const BoneInfluence* weights, size_t count)
{
    // The short circuit leaves an unreadable mesh untouched; otherwise the mesh's own verdict is
    // returned.
    return CheckReadable(mesh, "boneWeights") && mesh.SetBoneWeights(weights, count);
}

void MeshGetBindposes(const Mesh& mesh, std::vector<Matrix4x4f>& out)
{
    out.clear();
    if (CheckReadable(mesh, "bindposes"))
        out.assign(mesh.GetBindposes().begin(), mesh.GetBindposes().end());
}

void MeshSetBindposes(Mesh& mesh, const Matrix4x4f* poses, size_t count)
{
    if (CheckReadable(mesh, "bindposes"))
        mesh.SetBindposes(poses, count);
}
