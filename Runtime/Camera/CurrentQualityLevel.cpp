/*
 * Reads the level from the loaded settings object and falls back to one default-constructed level
 * when none exists or its list is empty.
 */
#include "Runtime/Camera/CurrentQualityLevel.h"

#include "Runtime/BaseClasses/ManagerContext.h"

const QualitySettings::QualitySetting& GetCurrentQualityLevel()
{
    if (QualitySettings* settings = dynamic_pptr_cast<QualitySettings>(GetQualitySettingsIfExists()))
        if (!settings->GetQualitySettings().empty())
            return settings->GetCurrent();
    static const QualitySettings::QualitySetting fallback;
    return fallback;
}
