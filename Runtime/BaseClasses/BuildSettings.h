// BuildSettings: describes the build: its levels in build order, a few build flags, the version
// text of the engine that made it and a table of class hashes. Level switching reads which data
// file holds each level.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GlobalGameManager.h"

class BuildSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(BuildSettings, GlobalGameManager, 141, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    BuildSettings(MemoryLabel label, ObjectCreationMode mode);

    // Derives the data file of every level and the packed version.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // The level's data file ("mainData", "level0", ...), or "" when the index is out of range.
    std::string GetLevelDataFile(int index) const;
    // The level's name without folders and extension, or "" when out of range.
    std::string GetLevelName(int index) const;
    // The first level whose reduced name equals the name ignoring ASCII case, or -1.
    int GetLevelIndexByName(const std::string& name) const;
    int GetLevelCount() const { return int(levels.size()); }

    int GetPackedBuildVersion() const { return m_BuildMirelVersion; }

    std::vector<std::string> levels;                 // as authored, in build order
    std::map<int, uint32_t> runtimeClassHashes;      // class ID to hash; kept, not consulted
    bool enableDynamicBatching;
    bool isDebugBuild;
    bool usesOnMouseEvents;
    std::string m_Version;                           // version text of the building engine

private:
    std::vector<std::string> m_LevelDataFiles;       // one per level, built by AwakeFromLoad
    int32_t m_BuildMirelVersion;                     // ParseVersionString(m_Version)
};

BuildSettings& GetBuildSettings();
BuildSettings* GetBuildSettingsPtrIfExists();

template<class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    TRANSFER(levels);
    TRANSFER(enableDynamicBatching);
    TRANSFER(isDebugBuild);
    TRANSFER(usesOnMouseEvents);
    transfer.Align();
    TRANSFER(m_Version);
    transfer.Align();
    TRANSFER(runtimeClassHashes);
}
