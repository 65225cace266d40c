// QualitySettings: the graphics quality levels of the build and the index of the current one.
// Awakening picks the level from the player's preferences and applies it to textures, LOD and the
// screen; renderers, shadows, skinning and particles read the current level's fields.
#pragma once

#include <string>
#include <vector>

#include "Runtime/BaseClasses/GlobalGameManager.h"

class QualitySettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(QualitySettings, GlobalGameManager, 47, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    // One level; a new record holds the "Fastest" values.
    struct QualitySetting
    {
        QualitySetting();

        std::string name;
        int pixelLightCount;        // per-pixel lights of forward rendering
        int shadows;                // 0 off .. 2
        int shadowResolution;       // 0..3
        int shadowProjection;       // 0..1
        int shadowCascades;         // 1, 2 or 4
        float shadowDistance;       // world units
        int blendWeights;           // bones per vertex: 1, 2 or 4
        int textureQuality;         // top mip levels skipped by every texture
        int anisotropicTextures;    // global anisotropic mode
        int antiAliasing;           // 0, 2, 4 or 8 samples
        int vSyncCount;             // 0..2
        bool softParticles;
        bool softVegetation;
        float lodBias;
        int maximumLODLevel;        // 0..7
        int particleRaycastBudget;

        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    enum { kDefaultLevelCount = 6, kGoodLevel = 3 };

    QualitySettings(MemoryLabel label, ObjectCreationMode mode);

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Applies the current level; the display flag re-requests the screen resolution when
    // multisampling or vertical sync differ from the previous level's.
    void ApplySettings(int previousIndex, bool applyToDisplay);

    static void BuildDefaultQualityLevels(QualitySetting (&levels)[kDefaultLevelCount]);

    // The current level (the list never stays empty: see EnsureLevel).
    const QualitySetting& GetCurrent() const { return m_QualitySettings[size_t(m_CurrentQuality)]; }
    int GetCurrentIndex() const { return m_CurrentQuality; }
    float GetCurrentShadowDistance() const { return GetCurrent().shadowDistance; }
    const std::vector<QualitySetting>& GetQualitySettings() const { return m_QualitySettings; }
    std::vector<QualitySetting>& GetQualitySettingsForEditing() { return m_QualitySettings; }
    void SetCurrentIndexForTesting(int index) { m_CurrentQuality = index; }
    int GetStrippedMaximumLODLevel() const { return m_StrippedMaximumLODLevel; }
    void SetStrippedMaximumLODLevel(int level) { m_StrippedMaximumLODLevel = level; }

private:
    // An empty list gets the default "Good" level alone, so a current level always exists.
    void EnsureLevel();
    void ReapplyScreenResolution();

    std::vector<QualitySetting> m_QualitySettings;
    int m_StrippedMaximumLODLevel; // applied maximum LOD level is never below it while playing
    int m_CurrentQuality;          // index into m_QualitySettings
};

QualitySettings& GetQualitySettings();

template<class TransferFunction>
void QualitySettings::QualitySetting::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(name, "name", kDebugPropertyMask);
    transfer.Transfer(pixelLightCount, "pixelLightCount", kDebugPropertyMask);
    transfer.Transfer(shadows, "shadows", kDebugPropertyMask);
    transfer.Transfer(shadowResolution, "shadowResolution", kDebugPropertyMask);
    transfer.Transfer(shadowProjection, "shadowProjection", kDebugPropertyMask);
    transfer.Transfer(shadowCascades, "shadowCascades", kDebugPropertyMask);
    transfer.Transfer(shadowDistance, "shadowDistance", kDebugPropertyMask);
    transfer.Transfer(blendWeights, "blendWeights", kDebugPropertyMask);
    transfer.Transfer(textureQuality, "textureQuality", kDebugPropertyMask);
    transfer.Transfer(anisotropicTextures, "anisotropicTextures", kDebugPropertyMask);
    transfer.Transfer(antiAliasing, "antiAliasing", kDebugPropertyMask);
    transfer.Transfer(softParticles, "softParticles", kDebugPropertyMask);
    transfer.Transfer(softVegetation, "softVegetation", kDebugPropertyMask | kHideInEditorMask);
    transfer.Align();
    transfer.Transfer(vSyncCount, "vSyncCount", kDebugPropertyMask);
    transfer.Transfer(lodBias, "lodBias", kDebugPropertyMask);
    transfer.Transfer(maximumLODLevel, "maximumLODLevel", kDebugPropertyMask);
    transfer.Transfer(particleRaycastBudget, "particleRaycastBudget", kDebugPropertyMask);
    transfer.Align();
}

template<class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality", kDebugPropertyMask);
    transfer.Transfer(m_QualitySettings, "m_QualitySettings", kDebugPropertyMask);
    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
}
