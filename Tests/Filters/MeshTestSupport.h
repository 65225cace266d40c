// Test helpers of the mesh tests: the object model started once per program, meshes made in code,
// and the bytes of a mesh written and read back through the serialized form.
#pragma once

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Filters/Mesh.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Utilities/UserListNode.h"

struct MeshDeleter
{
    void operator()(Mesh* mesh) const;
};
typedef std::unique_ptr<Mesh, MeshDeleter> MeshPtr;

MeshPtr NewMesh(const char* name = "Test Mesh");
// A mesh of the positions with one triangle submesh of the indices.
MeshPtr NewTriangleMesh(const std::vector<Vector3f>& positions, const std::vector<uint32_t>& indices);
std::vector<uint8_t> WriteMesh(Mesh& mesh);
// False when the stream reported corruption.
bool ReadMesh(Mesh& mesh, const std::vector<uint8_t>& bytes);
std::vector<Vector3f> VerticesOf(const Mesh& mesh);
// A draw's binding that reads each of the channels into the input of its own kind.
ChannelAssigns Reading(uint32_t channels);

// A user of a mesh that counts the mesh messages it gets.
class MeshMessageRecorder : public Component
{
    DECLARE_OBJECT_CLASS(MeshMessageRecorder, Component, 219, 0)
public:
    MeshMessageRecorder(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode), m_Node(this) {}
    static void PostInitializeClass();
    void Watch(Mesh& mesh) { mesh.GetUserList().AddUser(m_Node); }
    int modified = 0, boundsChanged = 0, deleted = 0;

private:
    UserListNode m_Node;
};
MeshMessageRecorder* NewRecorder();
