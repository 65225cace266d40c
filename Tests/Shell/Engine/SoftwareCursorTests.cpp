// The software cursor as the shipped wiring provides it: the player settings' default cursor
// becomes the cursor record at the graphics start (a texture only), a stale texture is never drawn,
// and the engine's clean-up releases the record.
#include "Classes/EngineWiring.h"
#include "Classes/SoftwareCursor.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PlayerSettings.h"
#include "Runtime/Serialize/EngineInitialization.h"

#include <gtest/gtest.h>

namespace
{
const int kPlayerSettingsClassID = 129;
const int kTexture2DClassID = 28;
const int kMaterialClassID = 21;
} // namespace

TEST(SoftwareCursor, TheSettingsDefaultCursorBecomesTheRecordAndTheCleanUpReleasesIt)
{
    ScopedEngineWiring wiring;
    // The program's own settings manager is put back at the end, for the tests after this one.
    Object* const previous = GetGameManagerIfExists(kPlayerSettings);
    PlayerSettings* settings = static_cast<PlayerSettings*>(
        Object::Produce(kPlayerSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
    SetGameManager(kPlayerSettings, settings);
    Object* texture = Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault);
    Object* notATexture = Object::Produce(kMaterialClassID, 0, kMemBaseObject, kCreateObjectDefault);

    // A reference to anything but a texture changes nothing.
    settings->defaultCursor.SetInstanceID(notATexture->GetInstanceID());
    PlayerSettings::InitializeGraphicsClass();
    EXPECT_EQ(0, GetCursorTextureInstanceID());

    settings->defaultCursor.SetInstanceID(texture->GetInstanceID());
    settings->cursorHotspot = Vector2f(3.0f, 7.0f);
    PlayerSettings::InitializeGraphicsClass();
    EXPECT_EQ(texture->GetInstanceID(), GetCursorTextureInstanceID());
    EXPECT_FLOAT_EQ(3.0f, GetCursorHotspot().x);
    EXPECT_FLOAT_EQ(7.0f, GetCursorHotspot().y);

    // The record keeps the texture by its ID: once the texture is gone the step draws nothing
    // (and touches no device, none being made here).
    DestroySingleObject(texture);
    DrawSoftwareCursor();

    ASSERT_NE(nullptr, GetEngineInitializationSteps().releaseCursorRecord);
    GetEngineInitializationSteps().releaseCursorRecord();
    EXPECT_EQ(0, GetCursorTextureInstanceID());
    EXPECT_FLOAT_EQ(0.0f, GetCursorHotspot().y);

    DestroySingleObject(notATexture);
    SetGameManager(kPlayerSettings, previous);
    DestroySingleObject(settings);
}
