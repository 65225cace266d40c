// What applying a quality level needs of the texture system, the LOD group manager and the screen
// manager. Those subsystems install their implementation; until then the default stands for
// "absent": texture and LOD calls do nothing and there is no screen to re-request.
#pragma once

// The texture system's two calls, installed by the texture classes apart from the screen's
// services (null: no textures).
struct QualityTextureCalls
{
    void (*setAnisoLimit)(int mode) = nullptr;
    void (*setMasterTextureLimit)(int limit, bool reloadTextures) = nullptr;
};
void SetQualityTextureCalls(const QualityTextureCalls& calls);
const QualityTextureCalls& GetQualityTextureCalls();

class QualitySettingsServices
{
public:
    virtual ~QualitySettingsServices() {}

    // Texture::SetAnisoLimit: the global anisotropic filtering mode (the installed texture call).
    virtual void SetAnisoLimit(int mode);
    // Texture::SetMasterTextureLimit: top mip levels skipped by every texture.
    virtual void SetMasterTextureLimit(int limit, bool reloadTextures);

    virtual bool HasLODGroupManager() { return false; }
    virtual void SetLODBias(float) {}
    virtual void SetMaximumLODLevel(int) {}

    // The screen manager: requested size (-1 when no request is pending), current size,
    // full-screen flag and refresh rate, and a new resolution request.
    virtual bool HasScreenManager() { return false; }
    virtual int GetRequestedWidth() { return -1; }
    virtual int GetRequestedHeight() { return -1; }
    virtual int GetWidth() { return 0; }
    virtual int GetHeight() { return 0; }
    virtual bool IsFullScreen() { return false; }
    virtual int GetCurrentRefreshRate() { return 60; }
    virtual void RequestResolution(int /*width*/, int /*height*/, bool /*fullScreen*/, int /*refreshRate*/) {}
};

// The installed services, or the "absent" default.
QualitySettingsServices& GetQualitySettingsServices();
// Null restores the default. Not owned.
void SetQualitySettingsServices(QualitySettingsServices* services);
// False while the stand-in answers.
bool HasQualitySettingsServices();
