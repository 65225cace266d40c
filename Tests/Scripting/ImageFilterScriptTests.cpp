// Scripts as image filters of their camera, with the managed runtime and a recording device: each
// OnRenderImage runs once per camera render in the order of its component, gets the pooled source
// and destination (the last one the screen); a script that throws is logged once however often it
// throws, and its source is copied to its destination so that the picture goes on.
#include "Tests/Scripting/ScriptSceneFixture.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/ScriptImageFilters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Textures/Assets/RenderTexture.h"
#include "Runtime/Textures/Assets/TemporaryRenderTexturePool.h"
#include "Tests/TestSupport/GoldenImage.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/RecordingGfxDevice.h"
#include "Tests/TestSupport/RenderManagerSlots.h"

#include <string>

namespace
{
// Builds what a camera needs to render with script filters, on a recording device that keeps the
// draws for inspection. SetUp installs the filter hooks, the renderer scene, the LOD manager, the
// texture pool, the copy shader and, if none exists, a render manager; TearDown takes them down
// after the scene's objects. The test then renders one camera repeatedly and reads from the
// scripts' events which texture each filter got.
class ImageFilterScriptTest : public ScriptSceneFixture
{
protected:
    // Pooled targets of the camera's size ask the render manager, as in the program.
    ScopedRenderManagerSlots m_RenderManagerSlots;

    void SetUp() override
    {
        ScriptSceneFixture::SetUp();
        SetImageFilterHooks(&GetScriptImageFilterHooks());
        CreateRendererScene();
        CreateLODGroupManager();
        CreateTemporaryRenderTexturePool();
        GetGraphicsCaps().hasFixedFunction = true;
        if (GetGameManagerIfExists(kScriptMapper) == nullptr)
            SetGameManager(kScriptMapper,
                           Object::Produce(ScriptMapper::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Blit = static_cast<Shader*>(Object::Produce(Shader::GetClassIDStatic(), 0, kMemShader, kCreateObjectDefault));
        ASSERT_TRUE(m_Blit->SetText(ReadContentShaderSource("Internal-BlitCopy.shader")));
        GetScriptMapper()->AddShader(m_Blit, m_Blit->GetName());
        // An existing render manager is used as it is. m_OwnRenderManager then stays null, which
        // tells TearDown to leave that manager alone.
        if (GetRenderManagerPtr() == nullptr)
        {
            m_OwnRenderManager =
                Object::Produce(RenderManager::GetClassIDStatic(), 0, kMemManager, kCreateObjectDefault);
            SetGameManager(kRenderManager, m_OwnRenderManager);
        }
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 64.0f, 48.0f));
    }
    void TearDown() override
    {
        // The base goes first, so that cameras and scripts disappear while the pool, the renderer
        // scene and the hooks still exist.
        ScriptSceneFixture::TearDown();
        // No pooled texture may still be the active target when the pool is emptied.
        RenderTexture::SetActive(nullptr);
        GetTemporaryRenderTexturePool()->Cleanup();
        DestroyTemporaryRenderTexturePool();
        DestroyLODGroupManager();
        DestroyRendererScene();
        SetImageFilterHooks(nullptr);
        if (m_OwnRenderManager)
        {
            // The slot is cleared before the object is destroyed, so that it never points to a
            // dead manager.
            SetGameManager(kRenderManager, nullptr);
            DestroySingleObject(m_OwnRenderManager);
        }
        DestroySingleObject(m_Blit);
    }
    // As a member it is in place before SetUp and outlives TearDown, so what both create and free
    // goes through the recording device.
    ScopedRecordingGfxDevice m_Gfx;
    Shader* m_Blit = nullptr;
    Object* m_OwnRenderManager = nullptr;
};

} // namespace

TEST_F(ImageFilterScriptTest, OnRenderImageRunsOncePerFrameInComponentOrderAndAThrowingOneIsLoggedOnce)
{
    GameObject& holder = NewGameObject("Filtered Camera");
    Camera* camera = static_cast<Camera*>(AddComponent(holder, Camera::GetClassIDStatic()));
    camera->SetClearFlags(kClearSolidColor);
    AddScript(holder, "FirstImageFilter");
    MonoBehaviour* throwing = AddScript(holder, "ThrowingImageFilter");
    AddScript(holder, "SecondImageFilter");
    // Opened before the first frame: if the thrower already fails there, that is the one log entry
    // allowed for the whole test.
    LogCapture log;
    Frame(); // its rendering may already run the filters
    Events();

    for (int frame = 0; frame < 3; ++frame)
    {
        SCOPED_TRACE(frame);
        // Cleared for each render, so that the count below belongs to this one alone.
        m_Gfx.device.immediateDraws.clear();
        GetRenderManager().RenderCameras();
        const RenderTexture* scene = camera->GetImageFilters().GetFirstTarget();
        EXPECT_EQ(nullptr, scene) << "the pooled textures went back by the end of the camera";
        const std::string events = Events();
        // scene -> spare -> scene -> screen.
        const size_t colon = events.find(':'), arrow = events.find('>');
        ASSERT_NE(std::string::npos, arrow) << events;
        // With "First:5>7,Throwing,Second:5>0" the colon is at 5 and the arrow at 7, which gives
        // scene "5" and, up to the comma at 9, spare "7".
        const std::string sceneID = events.substr(colon + 1, arrow - colon - 1);
        const std::string spareID = events.substr(arrow + 1, events.find(',') - arrow - 1);
        EXPECT_NE("0", sceneID);
        EXPECT_NE("0", spareID);
        EXPECT_NE(sceneID, spareID);
        // Second reads the scene texture again, which shows that the thrower's place in the chain
        // still counted: its destination became the next source. The ID 0 as destination stands
        // for the screen.
        EXPECT_EQ("First:" + sceneID + ">" + spareID + ",Throwing,Second:" + sceneID + ">0", events);
        EXPECT_EQ(0u, GetTemporaryRenderTexturePool()->GetTakenCount());
        EXPECT_EQ(1u, m_Gfx.device.immediateDraws.size()) << "the thrower's source is copied to its destination";
    }
    size_t logged = 0;
    for (const auto& entry : log.Entries())
        if (entry.message.find("the image filter failed on purpose") != std::string::npos)
            ++logged;
    EXPECT_EQ(1u, logged) << "a filter that throws every frame is logged once";
    // The total is one as well, so nothing else was logged in any of the renders.
    EXPECT_EQ(1u, log.Count()) << (log.Count() ? log.Entries()[0].message : std::string());

    // Disabled, the script leaves the chain.
    throwing->SetEnabled(false);
    GetRenderManager().RenderCameras();
    const std::string events = Events();
    EXPECT_EQ(std::string::npos, events.find("Throwing")) << events;
    EXPECT_NE(std::string::npos, events.find("Second:")) << events;
}
