/*
 * Creates, drops and updates the process's screen manager, and adapts it and the LOD group manager
 * to the interface the quality settings use. Nothing is cached: each call looks the managers up
 * again, so replacing one takes effect at once.
 */
#include "Classes/ScreenManager.h"

#include "Classes/ScreenManagerIPhone.h"
#include "Runtime/BaseClasses/QualitySettingsServices.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Utilities/LogAssert.h"

void CreateScreenManager()
{
    if (GetScreenManagerPtr() != nullptr)
    {
        ErrorString("CreateScreenManager: the screen manager exists already");
        return;
    }
    SetScreenManager(new ScreenManagerIPhone());
}

void ReleaseScreenManager()
{
    SetScreenManager(nullptr);
}

// Judges by whether a manager exists afterwards, so it also returns true, after the logged error,
// when one was there before.
bool CreateScreenManagerStep()
{
    CreateScreenManager();
    return GetScreenManagerPtr() != nullptr;
}

// Does nothing while no screen manager is installed.
void ApplyScreenChanges()
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->Update();
}

namespace
{
// The two Has methods check for a null manager; the others go straight to it, so a caller must ask
// the matching Has method first.
class ScreenQualityServices : public QualitySettingsServices
{
public:
    bool HasLODGroupManager() override { return GetLODGroupManagerPtr() != nullptr; }
    void SetLODBias(float bias) override { GetLODGroupManager().SetLODBias(bias); }
    void SetMaximumLODLevel(int level) override { GetLODGroupManager().SetMaximumLODLevel(level); }
    bool HasScreenManager() override { return GetScreenManagerPtr() != nullptr; }
    int GetRequestedWidth() override { return GetScreenManager().GetRequestedWidth(); }
    int GetRequestedHeight() override { return GetScreenManager().GetRequestedHeight(); }
    int GetWidth() override { return GetScreenManager().GetWidth(); }
    int GetHeight() override { return GetScreenManager().GetHeight(); }
    bool IsFullScreen() override { return GetScreenManager().GetFullscreen(); }
    int GetCurrentRefreshRate() override { return GetScreenManager().GetCurrentResolution().refreshRate; }
    void RequestResolution(int width, int height, bool fullScreen, int refreshRate) override
    {
        GetScreenManager().RequestResolution(width, height, fullScreen, refreshRate);
    }
};
} // namespace

// One stateless instance, built on first use and owned here.
QualitySettingsServices& GetScreenQualityServices()
{
    static ScreenQualityServices services;
    return services;
}
