/*
 * Finds shaders by name through two maps: the object-to-name map holds the data, and the
 * name-to-object map is rebuilt from it after a change. Both store instance IDs, so a lookup
 * resolves the shader through PPtr at that moment and skips one that resolves to null. FindShader
 * tries the exact name first and only then the current name of an old one.
 */
#include "Runtime/Shaders/Assets/ScriptMapper.h"

#include "Runtime/BaseClasses/ManagerContext.h"

ScriptMapper* GetScriptMapper()
{
    return dynamic_pptr_cast<ScriptMapper>(GetGameManagerIfExists(kScriptMapper));
}

void ScriptMapper::RebuildNameToObject()
{
    // Entries of one name keep the instance-ID order of the object-to-name map.
    m_NameToObject.clear();
    for (const auto& entry : m_ObjectToName)
        m_NameToObject.emplace(entry.second, entry.first);
}

void ScriptMapper::AddShader(Shader* shader, const std::string& name)
{
    if (shader == nullptr)
        return;
    m_ObjectToName[shader->GetInstanceID()] = name;
    RebuildNameToObject();
}

Shader* ScriptMapper::FindShaderExactly(const std::string& name) const
{
    Shader* found = nullptr;
    auto range = m_NameToObject.equal_range(name);
    // The loop runs to the end, so among several ordinary shaders of one name the last wins.
    for (auto it = range.first; it != range.second; ++it)
    {
        Shader* shader = PPtr<Shader>(it->second).Get();
        if (shader == nullptr)
            continue;
        // System-made default objects serve only when nothing else has the name.
        const bool systemMade = (shader->GetHideFlags() & kHideAndDontSave) == kHideAndDontSave;
        if (!systemMade || found == nullptr)
            found = shader;
    }
    return found;
}

Shader* ScriptMapper::FindShader(const std::string& name) const
{
    if (Shader* found = FindShaderExactly(name))
        return found;
    if (const char* current = GetCurrentNameOfOldShader(name))
        return FindShaderExactly(current);
    return nullptr;
}
