// Test helper: the meshes the data builder wrote from Tests/Fixtures/Scenes/Meshes, read from
// TestData/Meshes/meshes.assets and woken as a load wakes them (threaded awake, then awake mode 3).
#pragma once

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Serialize/ReferenceTablePersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tests/Filters/MeshTestSupport.h"

// Returns the meshes keyed by name. A missing, empty or unreadable file gives an empty map instead
// of a failure, so callers check for the names they need. When two meshes share a name, the later
// one replaces the earlier.
inline std::map<std::string, MeshPtr> LoadDataBuiltMeshes()
{
    std::map<std::string, MeshPtr> meshes;
    std::ifstream in(std::string(MIREL_TEST_DATA_DIR) + "/Meshes/meshes.assets", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SerializedFile file;
    if (bytes.empty() || !file.InitializeMemory(bytes.data(), bytes.size(), 0, "meshes.assets"))
        return meshes;
    std::vector<int> localIDs;
    file.GetAllFileIDs(localIDs);
    ReferenceTablePersistentManager references;
    int instanceID = 2000002;
    for (int localID : localIDs)
    {
        Object* object = file.ReadObject(localID, instanceID, kCreateObjectDefault, true);
        // Each object read needs an instance ID of its own, so the number moves on even when the
        // object is no mesh.
        instanceID += 2;
        if (Mesh* mesh = dynamic_pptr_cast<Mesh>(object))
        {
            mesh->AwakeFromLoadThreaded();
            mesh->AwakeFromLoad(AwakeFromLoadMode(3));
            // The map takes ownership here; objects of other types are destroyed at once, so
            // nothing read from the file is left over.
            meshes[mesh->GetName()] = MeshPtr(mesh);
        }
        else if (object)
            DestroySingleObject(object);
    }
    return meshes;
}
