// Native side of MirelEngine.Mesh, MeshFilter and SkinnedMeshRenderer: script-made meshes, their
// vertex channels, index lists, submeshes, strips, bounds, bone weights, bind poses and combining,
// the filter's mesh, and the skinned renderer's bones, mesh, quality and bounds. Most data calls
// first ask whether the mesh keeps its data for scripts: a mesh that does not logs one error naming
// it, and the call answers an empty array or does nothing.
#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/ExportGenerated/ScriptingObjectConversion.h"
#include "Runtime/ExportGenerated/ScriptingObjectServices.h"
#include "Runtime/ExportGenerated/ScriptingValueArrays.h"
#include "Runtime/Filters/Mesh.h"
#include "Runtime/Filters/MeshCombiner.h"
#include "Runtime/Filters/MeshFilter.h"
#include "Runtime/Filters/SkinnedMeshRenderer.h"
#include "Runtime/Filters/TriangleStripConversion.h"
#include "Runtime/Filters/TriangleStripper.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Word.h"

#include <vector>

namespace
{
// The managed CombineInstance: the mesh is named by instance ID, not by wrapper.
struct ScriptingCombineInstance
{
    // The field order and types mirror the managed struct, because array elements are read in
    // place: two 4-byte integers and a 64-byte matrix make the 72 bytes asserted below.
    int32_t meshInstanceID;
    int32_t subMeshIndex;
    Matrix4x4f transform;
};
// With another size, element 0 would still start in the right place but element 1 would be read
// from a wrong offset, so a mismatch stops the build.
static_assert(sizeof(ScriptingCombineInstance) == 72, "CombineInstance is 72 bytes per element");
// Bone weights cross in both directions as raw elements, so the native struct must have the same
// size as the managed one.
static_assert(sizeof(BoneInfluence) == 32, "BoneWeight is 32 bytes per element");

// Raises NullReferenceException for a null or destroyed mesh, so the calls below use the result
// without testing it.
Mesh* Self(MonoObject* self) { return ScriptingObjectToObjectOfClassChecked<Mesh>(self); }

// False, after one error naming the mesh, when the mesh does not keep its data for scripts.
bool Readable(const Mesh& mesh, const char* messageFormat)
{
    if (mesh.IsReadable())
        return true;
    // The message format is filled with the mesh name alone, so a guard text must hold exactly one
    // %s. The instance ID ties the error to the mesh.
    ErrorStringObject(Format(messageFormat, mesh.GetName()).c_str(), mesh.GetInstanceID());
    return false;
}

// These texts are shared by the getter and the setter of a channel, so both directions report a
// refusal in the same words.
const char* const kVerticesGuard = "Not allowed to access vertices on mesh '%s'";
const char* const kNormalsGuard = "Not allowed to access normals on mesh '%s'";
const char* const kTangentsGuard = "Not allowed to access tangents on mesh '%s'";
const char* const kUVGuard = "Not allowed to access uv on mesh '%s'";
const char* const kUV2Guard = "Not allowed to access uv2 on mesh '%s'";
// Serves both colour forms, colors and colors32, since they read and write the same channel.
const char* const kColorsGuard = "Not allowed to access colors on mesh '%s'";
const char* const kTrianglesGuard = "Not allowed to access triangles on mesh '%s'";

// One vertex channel as a managed array: empty without the channel or without vertex data.
template<class T, class Read>
MonoArray* ChannelArray(MonoObject* self, const char* guard, int channel, const char* className, Read read)
{
    Mesh* mesh = Self(self);
    // Readability is tested first, so an unreadable mesh logs its error, whereas a readable mesh
    // that merely lacks the channel gives an empty array silently. The script gets an array of
    // length 0 in these cases, not null.
    if (!Readable(*mesh, guard) || !mesh->GetVertexData().HasChannel(channel) || !mesh->HasVertexData())
        return CreateValueArray<T>(className, nullptr, 0);
    // Allocated with no source data and then filled in place by the reader, which saves a second
    // buffer. T has to match the element layout of className, since the reader writes T values
    // straight into the managed memory.
    MonoArray* array = CreateValueArray<T>(className, nullptr, mesh->GetVertexCount());
    // The pointer test skips the read when the array offers no elements to write to.
    if (T* elements = ScriptingArrayElements<T>(array))
        read(*mesh, elements);
    return array;
}

MonoArray* IndexArray(const std::vector<uint32_t>& indices)
{
    // The indices are unsigned natively and Int32 in managed code; both are 4 bytes, so the values
    // cross without conversion. An empty vector gives an array of length 0.
    return CreateValueArray<uint32_t>("Int32", indices.data(), indices.size());
}

// Produce gives the mesh its run-time instance ID.
void Mesh_Internal_Create(MonoObject* managed)
{
    Object* object = Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    // Unlike texture creation, a failure here raises nothing: the managed mesh simply stays
    // unconnected, and a later call on it fails in the checked conversion.
    if (!object)
        return;
    // Defaults are set first, then the wrapper is tied to the mesh, and AwakeFromLoad runs last on
    // an object that is complete.
    object->Reset();
    ConnectScriptingWrapperToObject(managed, object);
    object->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

void Mesh_Clear(MonoObject* self, MonoBoolean keepVertexLayout) { Self(self)->Clear(keepVertexLayout != 0); }
MonoBoolean Mesh_get_isReadable(MonoObject* self) { return Self(self)->IsReadable(); }

MonoArray* Mesh_get_vertices(MonoObject* self)
{
    // The channel constant, the element type, the class name and the reader must agree.
    // ChannelArray tests the channel and sizes the array by the vertex count, and the lambda only
    // copies.
    return ChannelArray<Vector3f>(self, kVerticesGuard, kChannelVertex, "Vector3",
                                  [](const Mesh& mesh, Vector3f* out) { mesh.GetVertices(out); });
}
MonoArray* Mesh_get_normals(MonoObject* self)
{
    return ChannelArray<Vector3f>(self, kNormalsGuard, kChannelNormal, "Vector3",
                                  [](const Mesh& mesh, Vector3f* out) { mesh.GetNormals(out); });
}
MonoArray* Mesh_get_tangents(MonoObject* self)
{
    return ChannelArray<Vector4f>(self, kTangentsGuard, kChannelTangent, "Vector4",
                                  [](const Mesh& mesh, Vector4f* out) { mesh.GetTangents(out); });
}
MonoArray* Mesh_get_uv(MonoObject* self)
{
    // Texture coordinate sets count from 0 natively: the script's uv is set 0 in
    // kChannelTexCoord0.
    return ChannelArray<Vector2f>(self, kUVGuard, kChannelTexCoord0, "Vector2",
                                  [](const Mesh& mesh, Vector2f* out) { mesh.GetUV(0, out); });
}
MonoArray* Mesh_get_uv2(MonoObject* self)
{
    // The script's uv2 is set 1 in kChannelTexCoord1; channel constant and set number have to
    // change together.
    return ChannelArray<Vector2f>(self, kUV2Guard, kChannelTexCoord1, "Vector2",
                                  [](const Mesh& mesh, Vector2f* out) { mesh.GetUV(1, out); });
}
MonoArray* Mesh_get_colors(MonoObject* self)
{
    return ChannelArray<ColorRGBAf>(self, kColorsGuard, kChannelColor, "Color",
                                    [](const Mesh& mesh, ColorRGBAf* out) { mesh.GetColors(out); });
}
MonoArray* Mesh_get_colors32(MonoObject* self)
{
    // Tests the same channel as colors and differs in the element type handed out, so a mesh with
    // colours answers both calls.
    return ChannelArray<ColorRGBA32>(self, kColorsGuard, kChannelColor, "Color32",
                                     [](const Mesh& mesh, ColorRGBA32* out) { mesh.GetColors32(out); });
}

// The array's length is the count the mesh checks against its own size rules.
template<class T, class Write>
void SetChannel(MonoObject* self, const char* guard, MonoArray* values, Write write)
{
    Mesh* mesh = Self(self);
    // An unreadable mesh is left as it was after the logged error. The setter does not ask whether
    // the channel exists, since assigning it may be what creates it.
    if (Readable(*mesh, guard))
        write(*mesh, ScriptingArrayElements<T>(values), ScriptingArrayLength(values));
}
void Mesh_set_vertices(MonoObject* self, MonoArray* values)
{
    SetChannel<Vector3f>(self, kVerticesGuard, values, [](Mesh& m, const Vector3f* v, size_t n) { m.SetVertices(v, n); });
}
void Mesh_set_normals(MonoObject* self, MonoArray* values)
{
    SetChannel<Vector3f>(self, kNormalsGuard, values, [](Mesh& m, const Vector3f* v, size_t n) { m.SetNormals(v, n); });
}
void Mesh_set_tangents(MonoObject* self, MonoArray* values)
{
    SetChannel<Vector4f>(self, kTangentsGuard, values, [](Mesh& m, const Vector4f* v, size_t n) { m.SetTangents(v, n); });
}
void Mesh_set_uv(MonoObject* self, MonoArray* values)
{
    SetChannel<Vector2f>(self, kUVGuard, values, [](Mesh& m, const Vector2f* v, size_t n) { m.SetUV(0, v, n); });
}
void Mesh_set_uv2(MonoObject* self, MonoArray* values)
{
    // Writes set 1, the counterpart of the set that the uv2 getter reads.
    SetChannel<Vector2f>(self, kUV2Guard, values, [](Mesh& m, const Vector2f* v, size_t n) { m.SetUV(1, v, n); });
}
void Mesh_set_colors(MonoObject* self, MonoArray* values)
{
    SetChannel<ColorRGBAf>(self, kColorsGuard, values, [](Mesh& m, const ColorRGBAf* v, size_t n) { m.SetColors(v, n); });
}
void Mesh_set_colors32(MonoObject* self, MonoArray* values)
{
    // Passes the colours as ColorRGBA32 through SetColors32, under the same guard text as the
    // ColorRGBAf form.
    SetChannel<ColorRGBA32>(self, kColorsGuard, values, [](Mesh& m, const ColorRGBA32* v, size_t n) { m.SetColors32(v, n); });
}

// Bounds are read and written without the readability test, so both calls work on a mesh that does
// not keep its data for scripts.
void Mesh_INTERNAL_get_bounds(MonoObject* self, AABB* value) { *value = Self(self)->GetBounds(); }
void Mesh_INTERNAL_set_bounds(MonoObject* self, const AABB* value) { Self(self)->SetBounds(*value); }

void Mesh_RecalculateBounds(MonoObject* self)
{
    Mesh* mesh = Self(self);
    // Guarded, unlike reading or setting the bounds, so an unreadable mesh logs the error and
    // keeps the bounds it has.
    if (Readable(*mesh, "Not allowed to call RecalculateBounds() on mesh '%s'"))
        mesh->RecalculateBounds();
}
void Mesh_RecalculateNormals(MonoObject* self)
{
    Mesh* mesh = Self(self);
    if (Readable(*mesh, "Not allowed to call RecalculateNormals() on mesh '%s'"))
        mesh->RecalculateNormals();
}
void Mesh_Optimize(MonoObject* self) { Self(self); }

MonoArray* Mesh_get_triangles(MonoObject* self)
{
    Mesh* mesh = Self(self);
    // Stays empty when the mesh refuses access, so the single return below serves both outcomes
    // and the script gets an empty array rather than null.
    std::vector<uint32_t> indices;
    if (Readable(*mesh, kTrianglesGuard))
        mesh->GetAllTriangles(indices);
    return IndexArray(indices);
}
// The submesh count becomes 1 before the indices are checked.
void Mesh_set_triangles(MonoObject* self, MonoArray* indices)
{
    Mesh* mesh = Self(self);
    if (!Readable(*mesh, kTrianglesGuard))
        return;
    mesh->SetSubMeshCount(1);
    // The managed integers are read as unsigned, so an index of -1 reaches the mesh as 4294967295.
    // The target is submesh 0, which the line above has made the one submesh.
    mesh->SetTriangles(ScriptingArrayElements<uint32_t>(indices), ScriptingArrayLength(indices), 0, kMeshTopologyTriangles);
}
// Negative submesh indices become huge ones, which the mesh refuses as out of bounds.
MonoArray* Mesh_GetTriangles(MonoObject* self, int submesh)
{
    Mesh* mesh = Self(self);
    std::vector<uint32_t> indices;
    if (Readable(*mesh, "Not allowed to call GetTriangles() on mesh '%s'"))
        mesh->GetSubMeshTriangles(indices, size_t(uint32_t(submesh)));
    return IndexArray(indices);
}
void Mesh_SetTriangles(MonoObject* self, MonoArray* indices, int submesh)
{
    Mesh* mesh = Self(self);
    // Unlike the triangles property, this leaves the submesh count alone: the script sets
    // subMeshCount first and then fills the submeshes one by one.
    if (Readable(*mesh, "Not allowed to call SetTriangles() on mesh '%s'"))
        mesh->SetTriangles(ScriptingArrayElements<uint32_t>(indices), ScriptingArrayLength(indices), size_t(uint32_t(submesh)),
                           kMeshTopologyTriangles);
}
MonoArray* Mesh_GetIndices(MonoObject* self, int submesh)
{
    Mesh* mesh = Self(self);
    std::vector<uint32_t> indices;
    if (Readable(*mesh, "Not allowed to call GetIndices() on mesh '%s'"))
        mesh->GetIndices(indices, size_t(uint32_t(submesh)));
    return IndexArray(indices);
}
void Mesh_SetIndices(MonoObject* self, MonoArray* indices, int topology, int submesh)
{
    Mesh* mesh = Self(self);
    if (Readable(*mesh, "Not allowed to call SetIndices() on mesh '%s'"))
        mesh->SetTriangles(ScriptingArrayElements<uint32_t>(indices), ScriptingArrayLength(indices), size_t(uint32_t(submesh)),
                           topology);
}
int Mesh_GetTopology(MonoObject* self, int submesh)
{
    Mesh* mesh = Self(self);
    // One unsigned comparison covers both ends. With two submeshes, 0 and 1 pass, 2 is refused,
    // and -1 is refused because it becomes 4294967295.
    if (uint32_t(submesh) >= mesh->GetSubMeshCount())
    {
        ErrorStringObject("Failed getting topology. Submesh index is out of bounds.", mesh->GetInstanceID());
        // The logged error is what marks the failure; the returned 0 is just a filler value.
        return 0;
    }
    // The topology is read from the submesh record without the readability test, so it is
    // available for meshes that refuse their index data.
    return mesh->GetSubMesh(size_t(submesh)).topology;
}
int Mesh_get_vertexCount(MonoObject* self) { return int(Self(self)->GetVertexCount()); }
int Mesh_get_subMeshCount(MonoObject* self) { return int(Self(self)->GetSubMeshCount()); }
void Mesh_set_subMeshCount(MonoObject* self, int count)
{
    Mesh* mesh = Self(self);
    // Tested while the value is still signed: after the cast to size_t, -1 would look like an
    // enormous count. Zero passes and goes on to the mesh.
    if (count < 0)
    {
        ErrorStringObject("subMeshCount can't be set to negative value", mesh->GetInstanceID());
        return;
    }
    mesh->SetSubMeshCount(size_t(count));
}

// Strips work on any mesh: they need no vertex data, only indices.
void Mesh_SetTriangleStrip(MonoObject* self, MonoArray* strip, int submesh)
{
    Mesh* mesh = Self(self);
    std::vector<uint32_t> triangles;
    // The strip is unrolled into a plain triangle list, and that list is what the mesh stores. A
    // strip of four indices describes two triangles, which take six indices as a list.
    Destripify(ScriptingArrayElements<uint32_t>(strip), ScriptingArrayLength(strip), triangles);
    mesh->SetTriangles(triangles.data(), triangles.size(), size_t(uint32_t(submesh)), kMeshTopologyTriangles);
}
MonoArray* Mesh_GetTriangleStrip(MonoObject* self, int submesh)
{
    Mesh* mesh = Self(self);
    std::vector<uint32_t> triangles, strip;
    // The strip is built anew from the stored triangles, so its index order need not match the
    // strip a script once set.
    mesh->GetSubMeshTriangles(triangles, size_t(uint32_t(submesh)));
    // A failed conversion may leave part of a strip behind; clearing it makes the script see an
    // empty array instead.
    if (!Stripify(triangles.data(), triangles.size(), strip))
        strip.clear();
    return IndexArray(strip);
}

void Mesh_CombineMeshes(MonoObject* self, MonoArray* combine, MonoBoolean mergeSubMeshes, MonoBoolean useMatrices)
{
    Mesh* mesh = Self(self);
    const ScriptingCombineInstance* elements = ScriptingArrayElements<ScriptingCombineInstance>(combine);
    // Sized to the managed array from the start, so entry i of the native list describes element i
    // of the script's array, including those whose mesh is null.
    CombineInstances instances(ScriptingArrayLength(combine));
    for (size_t i = 0; i < instances.size(); ++i)
    {
        // A destroyed or never-made mesh goes on as null; the combiner names and skips it.
        instances[i].mesh = PPtr<Mesh>(elements[i].meshInstanceID).Get();
        // Copied without a range test at this point; the index goes to the combiner as the script
        // gave it.
        instances[i].subMeshIndex = elements[i].subMeshIndex;
        instances[i].transform = elements[i].transform;
    }
    // The mesh the script called is the destination; the sources are in the instance list. The two
    // flags are turned from managed bytes into bool.
    CombineMeshes(instances, *mesh, mergeSubMeshes != 0, useMatrices != 0);
}

MonoArray* Mesh_get_boneWeights(MonoObject* self)
{
    // Held by reference, so the native weights are not copied until the managed array is made.
    // There is no readability test, and a mesh without weights gives an empty array.
    const Mesh::BoneInfluenceContainer& weights = Self(self)->GetBoneWeights();
    return CreateValueArray<BoneInfluence>("BoneWeight", weights.data(), weights.size());
}
void Mesh_set_boneWeights(MonoObject* self, MonoArray* weights)
{
    // Pointer and length are passed together; the elements are read directly as BoneInfluence,
    // which is why the 32-byte size is asserted above.
    Self(self)->SetBoneWeights(ScriptingArrayElements<BoneInfluence>(weights), ScriptingArrayLength(weights));
}
MonoArray* Mesh_get_bindposes(MonoObject* self)
{
    // Follows the same path as the bone weights: no guard, and an empty array when there are no
    // poses.
    const Mesh::MatrixContainer& poses = Self(self)->GetBindposes();
    return CreateValueArray<Matrix4x4f>("Matrix4x4", poses.data(), poses.size());
}
void Mesh_set_bindposes(MonoObject* self, MonoArray* poses)
{
    // The matrices are taken from the managed array in order. That order matters, because a bind
    // pose belongs to the bone at the same position in the renderer's list.
    Self(self)->SetBindposes(ScriptingArrayElements<Matrix4x4f>(poses), ScriptingArrayLength(poses));
}
void Mesh_MarkDynamic(MonoObject* self)
{
    Mesh* mesh = Self(self);
    // An unreadable mesh is passed over silently here; this call logs no error, unlike the guarded
    // data calls.
    if (mesh->IsReadable())
        mesh->MarkDynamic();
}

MonoObject* MeshFilter_get_mesh(MonoObject* self)
{
    // Goes through GetInstantiatedMesh, whereas the skinned renderer's sharedMesh getter below
    // asks for GetMesh.
    return ObjectToScriptingObject(ScriptingObjectToObjectOfClassChecked<MeshFilter>(self)->GetInstantiatedMesh());
}
void MeshFilter_set_mesh(MonoObject* self, MonoObject* mesh)
{
    // The filter is required but the mesh is not: a null or destroyed mesh reaches SetMesh as
    // null.
    ScriptingObjectToObjectOfClassChecked<MeshFilter>(self)->SetMesh(ScriptingObjectToObjectOfClass<Mesh>(mesh));
}

SkinnedMeshRenderer* SelfSkinned(MonoObject* self)
{
    // The one place where the renderer calls below resolve their target; it raises
    // NullReferenceException for a null or destroyed renderer.
    return ScriptingObjectToObjectOfClassChecked<SkinnedMeshRenderer>(self);
}

// Selects the managed element class of the array that the bones getter returns.
const int kTransformClassID = 4;

// One wrapper per bone reference, null where the reference names nothing live.
MonoArray* SkinnedMeshRenderer_get_bones(MonoObject* self)
{
    const dynamic_array<PPtr<Transform>>& bones = SelfSkinned(self)->GetBones();
    std::vector<Object*> resolved;
    resolved.reserve(bones.size());
    // Dead references are kept as null instead of being dropped, so positions stay true. Three
    // bones with the middle one destroyed give an array of three with null at index 1, and index 2
    // still names the third bone.
    for (const PPtr<Transform>& bone : bones)
        resolved.push_back(bone.Get());
    return CreateScriptingObjectArray(ClassIDToScriptingClass(kTransformClassID), resolved);
}

// The wrappers' instance IDs as they are (0 for null elements): a destroyed Transform keeps its old
// ID, so the bone slot stays but resolves to nothing. The count is checked against the mesh's bind
// poses when the renderer is skinned, with that check's own message.
void SkinnedMeshRenderer_set_bones(MonoObject* self, MonoArray* bones)
{
    SkinnedMeshRenderer* renderer = SelfSkinned(self);
    const size_t count = ScriptingArrayLength(bones);
    // A local list of references is filled first and handed over in one call, so the renderer is
    // not touched while the managed array is still being read.
    dynamic_array<PPtr<Transform>> references(kMemTempAlloc);
    references.reserve(count);
    for (size_t i = 0; i < count; ++i)
        references.push_back(PPtr<Transform>(GetInstanceIDFromScriptingWrapper(mono_array_get(bones, MonoObject*, i))));
    renderer->SetBones(references);
}

MonoObject* SkinnedMeshRenderer_get_rootBone(MonoObject* self)
{
    // Get resolves the stored reference to a live object, or to null when there is none, before
    // the wrapper is looked up.
    return ObjectToScriptingObject(SelfSkinned(self)->GetRootBone().Get());
}

// A destroyed Transform stores 0, unlike a bone element.
void SkinnedMeshRenderer_set_rootBone(MonoObject* self, MonoObject* root)
{
    SkinnedMeshRenderer* renderer = SelfSkinned(self);
    Transform* transform = ScriptingObjectToObjectOfClass<Transform>(root);
    // The unchecked conversion yields null for a null or destroyed Transform, and both are stored
    // as instance ID 0, meaning no root bone.
    renderer->SetRootBone(PPtr<Transform>(transform != nullptr ? transform->GetInstanceID() : 0));
}

int SkinnedMeshRenderer_get_quality(MonoObject* self) { return SelfSkinned(self)->GetQuality(); }
// The quality number goes to the renderer as given; no range test is made here.
void SkinnedMeshRenderer_set_quality(MonoObject* self, int quality) { SelfSkinned(self)->SetQuality(quality); }

MonoObject* SkinnedMeshRenderer_get_sharedMesh(MonoObject* self)
{
    return ObjectToScriptingObject(SelfSkinned(self)->GetMesh());
}
void SkinnedMeshRenderer_set_sharedMesh(MonoObject* self, MonoObject* mesh)
{
    // Null is accepted, so a script can take the mesh away from the renderer.
    SelfSkinned(self)->SetMesh(ScriptingObjectToObjectOfClass<Mesh>(mesh));
}

MonoBoolean SkinnedMeshRenderer_get_updateWhenOffscreen(MonoObject* self)
{
    return SelfSkinned(self)->GetUpdateWhenOffscreen();
}
void SkinnedMeshRenderer_set_updateWhenOffscreen(MonoObject* self, MonoBoolean update)
{
    SelfSkinned(self)->SetUpdateWhenOffscreen(update != 0);
}

void SkinnedMeshRenderer_INTERNAL_get_localBounds(MonoObject* self, AABB* bounds)
{
    *bounds = SelfSkinned(self)->GetLocalAABB();
}
void SkinnedMeshRenderer_INTERNAL_set_localBounds(MonoObject* self, const AABB* bounds)
{
    // The bounds come by pointer from managed code and are handed on by reference, the reverse of
    // the getter, which writes its result through the pointer.
    SelfSkinned(self)->SetLocalAABB(*bounds);
}

// The target is required: null or destroyed raises NullReferenceException.
void SkinnedMeshRenderer_BakeMesh(MonoObject* self, MonoObject* mesh)
{
    // The renderer is resolved before the target mesh, so when both are missing the exception
    // comes from the renderer.
    SkinnedMeshRenderer* renderer = SelfSkinned(self);
    renderer->BakeMesh(*ScriptingObjectToObjectOfClassChecked<Mesh>(mesh));
}

// Forms the managed name and the function name from the same words: MESH_CALL(Mesh, Clear)
// registers "MirelEngine.Mesh::Clear" with &Mesh_Clear. Prefixes such as INTERNAL_ are thus part
// of the managed name.
#define MESH_CALL(klass, name) table.push_back({"MirelEngine." #klass "::" #name, reinterpret_cast<const void*>(&klass##_##name)})
} // namespace

// Entries hold untyped pointers, so a change to a function's parameters compiles here even when
// the managed declaration no longer fits. Change both together.
void AppendMeshBindings(std::vector<InternalCallEntry>& table)
{
    MESH_CALL(Mesh, Internal_Create);
    MESH_CALL(Mesh, Clear);
    MESH_CALL(Mesh, get_isReadable);
    // Written out because the macro would look for a function called Mesh_get_canAccess. Both
    // managed names lead to the same function and so give the same answer.
    table.push_back({"MirelEngine.Mesh::get_canAccess", reinterpret_cast<const void*>(&Mesh_get_isReadable)});
    MESH_CALL(Mesh, get_vertices);
    MESH_CALL(Mesh, set_vertices);
    MESH_CALL(Mesh, get_normals);
    MESH_CALL(Mesh, set_normals);
    MESH_CALL(Mesh, get_tangents);
    MESH_CALL(Mesh, set_tangents);
    MESH_CALL(Mesh, get_uv);
    MESH_CALL(Mesh, set_uv);
    MESH_CALL(Mesh, get_uv2);
    MESH_CALL(Mesh, set_uv2);
    MESH_CALL(Mesh, get_colors);
    MESH_CALL(Mesh, set_colors);
    MESH_CALL(Mesh, get_colors32);
    MESH_CALL(Mesh, set_colors32);
    MESH_CALL(Mesh, INTERNAL_get_bounds);
    MESH_CALL(Mesh, INTERNAL_set_bounds);
    MESH_CALL(Mesh, RecalculateBounds);
    MESH_CALL(Mesh, RecalculateNormals);
    MESH_CALL(Mesh, Optimize);
    MESH_CALL(Mesh, get_triangles);
    MESH_CALL(Mesh, set_triangles);
    MESH_CALL(Mesh, GetTriangles);
    MESH_CALL(Mesh, SetTriangles);
    MESH_CALL(Mesh, GetIndices);
    MESH_CALL(Mesh, SetIndices);
    MESH_CALL(Mesh, GetTopology);
    MESH_CALL(Mesh, get_vertexCount);
    MESH_CALL(Mesh, get_subMeshCount);
    MESH_CALL(Mesh, set_subMeshCount);
    MESH_CALL(Mesh, SetTriangleStrip);
    MESH_CALL(Mesh, GetTriangleStrip);
    MESH_CALL(Mesh, CombineMeshes);
    MESH_CALL(Mesh, get_boneWeights);
    MESH_CALL(Mesh, set_boneWeights);
    MESH_CALL(Mesh, get_bindposes);
    MESH_CALL(Mesh, set_bindposes);
    MESH_CALL(Mesh, MarkDynamic);
    MESH_CALL(MeshFilter, get_mesh);
    MESH_CALL(MeshFilter, set_mesh);
    MESH_CALL(SkinnedMeshRenderer, get_bones);
    MESH_CALL(SkinnedMeshRenderer, set_bones);
    MESH_CALL(SkinnedMeshRenderer, get_rootBone);
    MESH_CALL(SkinnedMeshRenderer, set_rootBone);
    MESH_CALL(SkinnedMeshRenderer, get_quality);
    MESH_CALL(SkinnedMeshRenderer, set_quality);
    MESH_CALL(SkinnedMeshRenderer, get_sharedMesh);
    MESH_CALL(SkinnedMeshRenderer, set_sharedMesh);
    MESH_CALL(SkinnedMeshRenderer, get_updateWhenOffscreen);
    MESH_CALL(SkinnedMeshRenderer, set_updateWhenOffscreen);
    MESH_CALL(SkinnedMeshRenderer, INTERNAL_get_localBounds);
    MESH_CALL(SkinnedMeshRenderer, INTERNAL_set_localBounds);
    MESH_CALL(SkinnedMeshRenderer, BakeMesh);
}
