#include "Classes/ScreenManager.h"

#include "Classes/ScreenManagerIPhone.h"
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
