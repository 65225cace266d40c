// The manager of the assets that scripts load by path: resource paths (lower case) to objects,
// and for each such object the objects it depends on, preloaded with it.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"

class ResourceManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(ResourceManager, GlobalGameManager, 147, 0)
public:
    struct Dependency
    {
        PPtr<Object> m_Object;
        std::vector<PPtr<Object>> m_Dependencies;
        static const char* GetTypeString() { return "ResourceManager_Dependency"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(m_Object, "m_Object");
            transfer.Transfer(m_Dependencies, "m_Dependencies");
        }
    };
    // One (path, object) pair of the container as it streams.
    struct ContainerPair
    {
        std::string first;
        PPtr<Object> second;
        static const char* GetTypeString() { return "pair"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(first, "first");
            transfer.Align();
            transfer.Transfer(second, "second");
        }
    };
    // The container as it streams: its pairs in order, under the type name of a map.
    struct ContainerPairs : std::vector<ContainerPair>
    {
    };
    typedef std::multimap<std::string, PPtr<Object>> Container;
    typedef std::pair<Container::const_iterator, Container::const_iterator> Range;

    ResourceManager(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    bool IsSkippedByGarbageCollection() const override { return true; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The entries whose path equals the lower-cased path, in file order.
    Range GetPathRange(const std::string& path) const;
    // Loads every object the object depends on, directly or through its dependencies.
    void PreloadDependencies(int instanceID);
    // The lookup behind loading a resource by path and type: the path's entries in file order,
    // each loaded with its dependencies; the first object of the class (or of a class derived
    // from it) is the result, and a game object also answers with its first component of the
    // class. Null when no entry matches. Main thread: it may load objects.
    Object* GetResource(const std::string& path, int classID);

    // Entries keep file order among equal paths; dependencies are sorted after every change.
    void AddResource(const std::string& path, PPtr<Object> object);
    void SetDependencies(std::vector<Dependency> dependencies);
    const std::vector<Dependency>& GetDependentAssets() const { return m_DependentAssets; }

private:
    void SortDependencies();
    void PreloadDependencies(int instanceID, std::set<int>& visited);

    Container m_Container;
    std::vector<Dependency> m_DependentAssets;
};

template<>
struct ContainerTraits<ResourceManager::ContainerPairs>
{
    enum { kIsContainer = 1, kIsSet = 0 };
    typedef ResourceManager::ContainerPair Element;
    static const char* Name() { return "map"; }
};

// The ResourceManager of its game-manager slot, or null.
ResourceManager* GetResourceManager();

template<class TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    // Writing, describing and remapping all see the entries; only reading starts empty.
    ContainerPairs pairs;
    if (!transfer.IsReading())
        for (const Container::value_type& entry : m_Container)
            pairs.push_back(ContainerPair{entry.first, entry.second});
    transfer.Transfer(pairs, "m_Container");
    transfer.Transfer(m_DependentAssets, "m_DependentAssets");
    if (transfer.IsReading())
    {
        m_Container.clear();
        for (const ContainerPair& pair : pairs)
            m_Container.emplace_hint(m_Container.upper_bound(pair.first), pair.first, pair.second);
        SortDependencies();
    }
    else if (transfer.IsReadingPPtr())
    {
        // A remap that writes back: the pairs are in container order.
        ContainerPairs::const_iterator pair = pairs.begin();
        for (Container::value_type& entry : m_Container)
            entry.second = (pair++)->second;
        SortDependencies();
    }
}
