/*
 * Fills, repairs and applies the list of graphics quality levels. Reset builds the six defaults,
 * CheckConsistency forces level fields and the current index into range, and AwakeFromLoad
 * replaces the index with the player's stored choice before calling ApplySettings, which pushes
 * the current level into the installed services. The code relies on a non-empty list and an index
 * that lies inside it, so EnsureLevel runs before each clamp against the list size.
 */
#include "Runtime/BaseClasses/QualitySettings.h"

#include <algorithm>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/QualitySettingsServices.h"
#include "Runtime/Utilities/PlayerPrefs.h"

namespace
{
const char* const kQualityPreference = "MirelGraphicsQuality";

// The upper bound is applied last, so with low above high the result is high. Clamping an index
// against an empty list would therefore give -1, which is why callers fill the list first.
int Clamp(int value, int low, int high)
{
    return std::min(std::max(value, low), high);
}

// Multisampling comes in 0, 2, 4 or 8 samples: round down to the nearest.
int NormaliseAntiAliasing(int samples)
{
    // Negative counts also end up as 0. Further up, 3 gives 2, 7 gives 4 and 16 gives 8.
    if (samples <= 1)
        return 0;
    if (samples < 4)
        return 2;
    if (samples < 8)
        return 4;
    return 8;
}
} // namespace

QualitySettings::QualitySetting::QualitySetting()
    : name("Fastest"), pixelLightCount(0), shadows(0), shadowResolution(0), shadowProjection(1), shadowCascades(1),
      shadowDistance(15.0f), blendWeights(1), textureQuality(1), anisotropicTextures(0), antiAliasing(0),
      vSyncCount(0), softParticles(false), softVegetation(false), lodBias(0.3f), maximumLODLevel(0),
      particleRaycastBudget(4)
{
}

// The list starts empty, so index 0 names nothing until levels are loaded or a method that fills
// the list has run; GetCurrent indexes without a check.
QualitySettings::QualitySettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_StrippedMaximumLODLevel(0), m_CurrentQuality(0)
{
}

void QualitySettings::BuildDefaultQualityLevels(QualitySetting (&levels)[kDefaultLevelCount])
{
    // Every slot starts from the constructor's values and the blocks below set only what differs.
    // A field that no block mentions, such as shadowProjection or maximumLODLevel, is the same in
    // all six levels, so changing it in the constructor changes them all.
    QualitySetting fastest;
    for (int i = kDefaultLevelCount - 1; i >= 0; --i)
        levels[i] = fastest;

    QualitySetting& fast = levels[1];
    fast.name = "Fast";
    fast.shadowDistance = 20.0f;
    fast.blendWeights = 2;
    // Lower is sharper here: 0 skips no mip levels, while Fastest keeps the constructor's 1.
    fast.textureQuality = 0;
    fast.lodBias = 0.4f;
    fast.particleRaycastBudget = 16;

    QualitySetting& simple = levels[2];
    simple.name = "Simple";
    simple.pixelLightCount = 1;
    simple.shadows = 1;
    simple.shadowDistance = 20.0f;
    simple.blendWeights = 2;
    simple.textureQuality = 0;
    simple.anisotropicTextures = 1;
    simple.lodBias = 0.7f;
    simple.particleRaycastBudget = 64;

    QualitySetting& good = levels[3];
    good.name = "Good";
    good.pixelLightCount = 2;
    good.shadows = 2;
    good.shadowResolution = 1;
    good.shadowCascades = 2;
    good.shadowDistance = 40.0f;
    good.blendWeights = 2;
    good.textureQuality = 0;
    good.anisotropicTextures = 1;
    good.vSyncCount = 1;
    good.softVegetation = true;
    good.lodBias = 1.0f;
    good.particleRaycastBudget = 256;

    QualitySetting& beautiful = levels[4];
    beautiful.name = "Beautiful";
    beautiful.pixelLightCount = 3;
    beautiful.shadows = 2;
    beautiful.shadowResolution = 2;
    beautiful.shadowCascades = 2;
    beautiful.shadowDistance = 70.0f;
    beautiful.blendWeights = 4;
    beautiful.textureQuality = 0;
    beautiful.anisotropicTextures = 2;
    beautiful.antiAliasing = 2;
    beautiful.vSyncCount = 1;
    beautiful.softParticles = true;
    beautiful.softVegetation = true;
    beautiful.lodBias = 1.5f;
    beautiful.particleRaycastBudget = 1024;

    QualitySetting& fantastic = levels[5];
    fantastic.name = "Fantastic";
    fantastic.pixelLightCount = 4;
    fantastic.shadows = 2;
    fantastic.shadowResolution = 2;
    fantastic.shadowCascades = 4;
    fantastic.shadowDistance = 150.0f;
    fantastic.blendWeights = 4;
    fantastic.textureQuality = 0;
    fantastic.anisotropicTextures = 2;
    fantastic.antiAliasing = 2;
    fantastic.vSyncCount = 1;
    fantastic.softParticles = true;
    fantastic.softVegetation = true;
    fantastic.lodBias = 2.0f;
    fantastic.particleRaycastBudget = 4096;
}

void QualitySettings::Reset()
{
    Super::Reset();
    QualitySetting levels[kDefaultLevelCount];
    BuildDefaultQualityLevels(levels);
    m_QualitySettings.assign(levels, levels + kDefaultLevelCount);
    m_CurrentQuality = kGoodLevel;
}

void QualitySettings::EnsureLevel()
{
    if (!m_QualitySettings.empty())
        return;
    QualitySetting levels[kDefaultLevelCount];
    BuildDefaultQualityLevels(levels);
    // m_CurrentQuality is left alone, so callers clamp it afterwards: an index of 3 over this
    // single level becomes 0.
    m_QualitySettings.push_back(levels[kGoodLevel]);
}

void QualitySettings::CheckConsistency()
{
    Super::CheckConsistency();
    EnsureLevel();
    for (QualitySetting& level : m_QualitySettings)
    {
        level.pixelLightCount = std::max(level.pixelLightCount, 0);
        level.shadows = Clamp(level.shadows, 0, 2);
        level.shadowResolution = Clamp(level.shadowResolution, 0, 3);
        level.shadowProjection = Clamp(level.shadowProjection, 0, 1);
        level.shadowCascades = Clamp(level.shadowCascades, 1, 4);
        // 3 passes the clamp but is not a supported count, so it drops to 2; blendWeights below is
        // treated the same way.
        if (level.shadowCascades == 3)
            level.shadowCascades = 2;
        level.antiAliasing = NormaliseAntiAliasing(level.antiAliasing);
        // The negated comparison also catches NaN, which would slip through a plain less-than-zero
        // test. The lodBias check uses the same form.
        if (!(level.shadowDistance >= 0.0f))
            level.shadowDistance = 0.0f;
        level.blendWeights = Clamp(level.blendWeights, 1, 4);
        if (level.blendWeights == 3)
            level.blendWeights = 2;
        level.textureQuality = Clamp(level.textureQuality, 0, 10);
        level.anisotropicTextures = Clamp(level.anisotropicTextures, 0, 3);
        level.vSyncCount = Clamp(level.vSyncCount, 0, 2);
        if (!(level.lodBias > 0.0f))
            level.lodBias = 0.0f;
        level.maximumLODLevel = Clamp(level.maximumLODLevel, 0, 7);
    }
    m_CurrentQuality = Clamp(m_CurrentQuality, 0, int(m_QualitySettings.size()) - 1);
}

void QualitySettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loaded data has passed CheckConsistency; a manager awakened without it still gets a level.
    EnsureLevel();
    // A stored preference wins over the index that came with the loaded data, which serves only as
    // the fallback.
    int stored = PlayerPrefs::GetInt(kQualityPreference, m_CurrentQuality);
    // The stored number is not tied to this list's length: with six levels, 9 becomes 5 and -2
    // becomes 0.
    m_CurrentQuality = stored < 0 ? 0 : std::min(stored, int(m_QualitySettings.size()) - 1);
    // -1 stands for no previous level and the display flag is off, so awakening applies textures
    // and LOD without requesting a screen resolution.
    ApplySettings(-1, false);
}

void QualitySettings::ApplySettings(int previousIndex, bool applyToDisplay)
{
    EnsureLevel();
    // The setter and the editing accessor let outside code change the index and the list
    // separately, so the pair is brought back into agreement before GetCurrent uses it.
    m_CurrentQuality = Clamp(m_CurrentQuality, 0, int(m_QualitySettings.size()) - 1);
    const QualitySetting& level = GetCurrent();
    QualitySettingsServices& services = GetQualitySettingsServices();

    services.SetAnisoLimit(level.anisotropicTextures);
    services.SetMasterTextureLimit(level.textureQuality, true);
    if (services.HasLODGroupManager())
        services.SetLODBias(level.lodBias);

    int maximumLOD = level.maximumLODLevel;
    // While playing, the larger limit wins: a level limit of 0 with a stripped limit of 2 applies
    // 2. Outside play the level's own value is used.
    if (IsWorldPlaying())
        maximumLOD = std::max(maximumLOD, m_StrippedMaximumLODLevel);
    if (services.HasLODGroupManager())
        services.SetMaximumLODLevel(maximumLOD);

    if (applyToDisplay && previousIndex >= 0 && previousIndex < int(m_QualitySettings.size()))
    {
        const QualitySetting& previous = m_QualitySettings[size_t(previousIndex)];
        // Going from Good to Beautiful raises antiAliasing from 0 to 2 and requests the resolution
        // again; Beautiful to Fantastic keeps both values and does not.
        if (previous.antiAliasing != level.antiAliasing || previous.vSyncCount != level.vSyncCount)
            ReapplyScreenResolution();
    }
}

void QualitySettings::ReapplyScreenResolution()
{
    QualitySettingsServices& screen = GetQualitySettingsServices();
    if (!screen.HasScreenManager())
        return;
    // A pending request takes priority over the current size, so reapplying does not undo a resize
    // still under way. Each dimension falls back on its own when it is -1.
    int width = screen.GetRequestedWidth();
    int height = screen.GetRequestedHeight();
    if (width == -1)
        width = screen.GetWidth();
    if (height == -1)
        height = screen.GetHeight();
    screen.RequestResolution(width, height, screen.IsFullScreen(), screen.GetCurrentRefreshRate());
}

QualitySettings& GetQualitySettings()
{
    // The cast is unchecked and relies on the kQualitySettings slot holding a QualitySettings
    // object.
    return static_cast<QualitySettings&>(GetGameManager(kQualitySettings));
}
