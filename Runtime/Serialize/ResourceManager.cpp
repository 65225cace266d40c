/*
 * Finds objects by resource path and loads the objects they depend on. GetResource collects the
 * IDs stored under a path, resolves each in turn, preloads its dependencies and returns the first
 * object or component of the wanted class. The dependency list must stay sorted by instance ID,
 * because the preload finds records by binary search.
 */
#include "Runtime/Serialize/ResourceManager.h"

#include <algorithm>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Utilities/Word.h"

ResourceManager* GetResourceManager()
{
    return dynamic_pptr_cast<ResourceManager>(GetGameManagerIfExists(kResourceManager));
}

ResourceManager::Range ResourceManager::GetPathRange(const std::string& path) const
{
    // Only the lookup lowers the case; AddResource stores the path as given, so it must be passed
    // in lower case to be found.
    return m_Container.equal_range(ToLowerString(path));
}

Object* ResourceManager::GetResource(const std::string& path, int classID)
{
    // Loading may change the container (a resource manager read again): work on a copy of the IDs.
    std::vector<int> candidates;
    for (Range range = GetPathRange(path); range.first != range.second; ++range.first)
        candidates.push_back(range.first->second.GetInstanceID());
    for (int id : candidates)
    {
        Object* object = ResolveInstanceID(id);
        if (!object)
            continue;
        PreloadDependencies(id);
        // The dependencies' awake code may have destroyed it.
        object = FindObjectInIDMap(id);
        if (!object)
            continue;
        if (object->IsDerivedFrom(classID))
            return object;
        // A game object that is not of the class itself can still answer with one of its
        // components.
        if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(object))
            if (Component* component = gameObject->QueryComponentDerivedFrom(classID))
                return component;
    }
    return nullptr;
}

void ResourceManager::AddResource(const std::string& path, PPtr<Object> object)
{
    // The upper bound as hint places the entry after others with the same path, so candidates are
    // tried in the order they were added.
    m_Container.emplace_hint(m_Container.upper_bound(path), path, object);
}

void ResourceManager::SetDependencies(std::vector<Dependency> dependencies)
{
    m_DependentAssets = std::move(dependencies);
    SortDependencies();
}

void ResourceManager::SortDependencies()
{
    // The stable sort keeps records with equal IDs in their given order, and the search then picks
    // the first of them.
    std::stable_sort(m_DependentAssets.begin(), m_DependentAssets.end(), [](const Dependency& a, const Dependency& b) {
        return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
    });
}

void ResourceManager::PreloadDependencies(int instanceID)
{
    std::set<int> visited;
    PreloadDependencies(instanceID, visited);
}

void ResourceManager::PreloadDependencies(int instanceID, std::set<int>& visited)
{
    if (visited.count(instanceID))
        return;
    std::vector<Dependency>::const_iterator found = std::lower_bound(
        m_DependentAssets.begin(), m_DependentAssets.end(), instanceID,
        [](const Dependency& record, int id) { return record.m_Object.GetInstanceID() < id; });
    if (found == m_DependentAssets.end() || found->m_Object.GetInstanceID() != instanceID)
        return;
    // Marked before descending, so a cycle ends: if A needs B and B needs A, the second visit to A
    // returns at once.
    visited.insert(instanceID);
    // The record stays where it is while its dependencies load: nothing here changes the list.
    for (const PPtr<Object>& dependency : found->m_Dependencies)
    {
        ResolveInstanceID(dependency.GetInstanceID());
        PreloadDependencies(dependency.GetInstanceID(), visited);
    }
}
