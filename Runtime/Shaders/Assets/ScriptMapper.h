// ScriptMapper: the global table that finds a shader by name, so that shader texts can name their
// fallbacks and dependencies and scripts can find shaders.
#pragma once

#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Shaders/Assets/Shader.h"

#include <map>
#include <string>
#include <vector>

class ScriptMapper : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(ScriptMapper, GlobalGameManager, 94, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    struct ShaderPair
    {
        PPtr<Shader> first;
        std::string second;
        static const char* GetTypeString() { return "pair"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(first, "first");
            transfer.Transfer(second, "second");
        }
    };
    struct ShaderPairs : std::vector<ShaderPair>
    {
    };
    // "NameToObjectMap": the object-to-name pairs.
    struct NameToObjectMap
    {
        ShaderPairs m_ObjectToName;
        static const char* GetTypeString() { return "NameToObjectMap"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer) { transfer.Transfer(m_ObjectToName, "m_ObjectToName"); }
    };

    ScriptMapper(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    bool IsSkippedByGarbageCollection() const override { return true; }

    // The shader of that name (an old built-in name maps to its current one), or null.
    Shader* FindShader(const std::string& name) const;
    void AddShader(Shader* shader, const std::string& name);

private:
    Shader* FindShaderExactly(const std::string& name) const;
    void RebuildNameToObject();

    std::map<int, std::string> m_ObjectToName;           // shader instance ID -> name
    std::multimap<std::string, int> m_NameToObject;      // rebuilt from the first after every read
};

template<>
struct ContainerTraits<ScriptMapper::ShaderPairs>
{
    enum { kIsContainer = 1, kIsSet = 0 };
    typedef ScriptMapper::ShaderPair Element;
    static const char* Name() { return "map"; }
};

// The manager of game-manager slot 4, or null.
ScriptMapper* GetScriptMapper();
// The current name of an old built-in shader name, or null.
const char* GetCurrentNameOfOldShader(const std::string& name);

template<class TransferFunction>
void ScriptMapper::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    NameToObjectMap shaders;
    if (!transfer.IsReading())
        for (const auto& entry : m_ObjectToName)
            shaders.m_ObjectToName.push_back(ShaderPair{PPtr<Shader>(entry.first), entry.second});
    transfer.Transfer(shaders, "m_Shaders");
    if (transfer.IsReading() || transfer.IsReadingPPtr())
    {
        m_ObjectToName.clear();
        for (const ShaderPair& pair : shaders.m_ObjectToName)
            m_ObjectToName.emplace(pair.first.GetInstanceID(), pair.second);
        RebuildNameToObject();
    }
}
