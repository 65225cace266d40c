/*
 * Routes the effects of a quality level to whichever subsystems have installed themselves. Two
 * things are installed independently: a services object and a pair of texture functions. The base
 * class's texture methods forward to those functions, so a services object that does not override
 * them still reaches the textures.
 */
#include "Runtime/BaseClasses/QualitySettingsServices.h"
#include "Runtime/Utilities/HookDeclarations.h"

namespace
{
QualitySettingsServices s_Absent;
QualitySettingsServices* s_Services = &s_Absent;
QualityTextureCalls s_TextureCalls;
} // namespace

DECLARE_ENGINE_HOOK(SetQualityTextureCalls);
void SetQualityTextureCalls(const QualityTextureCalls& calls)
{
    // The struct is copied, so the caller's need not outlive the call, unlike the services object,
    // which is kept by pointer.
    s_TextureCalls = calls;
}

const QualityTextureCalls& GetQualityTextureCalls()
{
    return s_TextureCalls;
}

void QualitySettingsServices::SetAnisoLimit(int mode)
{
    // Each function is tested on its own, so a half-filled struct is allowed.
    if (s_TextureCalls.setAnisoLimit)
        s_TextureCalls.setAnisoLimit(mode);
}

void QualitySettingsServices::SetMasterTextureLimit(int limit, bool reloadTextures)
{
    if (s_TextureCalls.setMasterTextureLimit)
        s_TextureCalls.setMasterTextureLimit(limit, reloadTextures);
}

QualitySettingsServices& GetQualitySettingsServices()
{
    return *s_Services;
}

DECLARE_ENGINE_HOOK(SetQualitySettingsServices);
void SetQualitySettingsServices(QualitySettingsServices* services)
{
    s_Services = services ? services : &s_Absent;
}

bool HasQualitySettingsServices()
{
    return s_Services != &s_Absent;
}
