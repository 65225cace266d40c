// The table of the engine's own assets in the built-in resource file (default shaders, GUI skin,
// fonts, primitive meshes, default materials), looked up by class and name; each is loaded from the
// file on first use.
#pragma once

#include <string>
#include <vector>

class Object;

class BuiltinResourceManager
{
public:
    struct Resource
    {
        std::string name;
        int classID;
        int localID;
        int instanceID;
    };

    // Fills and sorts the table; reserves the instance IDs without reading the file.
    void RegisterBuiltinResources();
    // The object, loaded on demand; null (silently) for a pair not in the table, null with an error
    // when the object cannot be loaded or has another class.
    Object* GetResource(int classID, const std::string& name);
    const std::string& GetResourcePath() const { return m_ResourcePath; }
    const std::vector<Resource>& GetResources() const { return m_Resources; }
    void Clear();

private:
    std::vector<Resource> m_Resources;
    std::string m_ResourcePath;
};

BuiltinResourceManager& GetBuiltinResourceManager();
