/*
 * Turns the authored level list into data file names and answers lookups by index or name.
 * AwakeFromLoad has to run before GetLevelDataFile can find anything, since it fills
 * m_LevelDataFiles; the name lookups read levels directly.
 */
#include "Runtime/BaseClasses/BuildSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

namespace
{
std::string ReducedLevelName(const std::string& level)
{
    return DeletePathNameExtension(GetLastPathNameComponent(level));
}
} // namespace

BuildSettings::BuildSettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), enableDynamicBatching(true), isDebugBuild(true), usesOnMouseEvents(true),
      m_Version("1.6.0")
{
    m_BuildMirelVersion = int32_t(ParseVersionString(m_Version));
}

void BuildSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_LevelDataFiles = levels;
    if (m_LevelDataFiles.empty())
    {
        // A build without levels still has one, with an empty name, stored in "mainData".
        m_LevelDataFiles.push_back("mainData");
        // Keeps both lists the same length, so an index valid in one is valid in the other.
        levels.push_back(std::string());
    }
    else
    {
        m_LevelDataFiles[0] = "mainData";
        // The first level took "mainData", so the numbers lag by one: levels[1] is in "level0" and
        // levels[3] in "level2".
        for (size_t i = 1; i < m_LevelDataFiles.size(); ++i)
            m_LevelDataFiles[i] = Format("level%d", int(i) - 1);
    }
    // Loading may have replaced the m_Version that the constructor packed.
    m_BuildMirelVersion = int32_t(ParseVersionString(m_Version));
}

std::string BuildSettings::GetLevelDataFile(int index) const
{
    if (index < 0 || index >= int(m_LevelDataFiles.size()))
        return std::string();
    return m_LevelDataFiles[size_t(index)];
}

std::string BuildSettings::GetLevelName(int index) const
{
    if (index < 0 || index >= int(levels.size()))
        return std::string();
    return ReducedLevelName(levels[size_t(index)]);
}

int BuildSettings::GetLevelIndexByName(const std::string& name) const
{
    // Only the stored names are reduced; the argument is compared as given.
    for (size_t i = 0; i < levels.size(); ++i)
        if (StrICmp(ReducedLevelName(levels[i]).c_str(), name.c_str()) == 0)
            return int(i);
    return -1;
}

BuildSettings& GetBuildSettings()
{
    return static_cast<BuildSettings&>(GetGameManager(kBuildSettings));
}

BuildSettings* GetBuildSettingsPtrIfExists()
{
    return static_cast<BuildSettings*>(GetBuildSettingsIfExists());
}
