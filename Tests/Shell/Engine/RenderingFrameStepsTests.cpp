// Renderer-culled legacy animations go by what the renderer scene reports once the shell has
// installed its rendering steps: an animation is visible while one of its renderers is.
#include "Classes/RenderingFrameSteps.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Player/GameObjectCreation.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

TEST(RenderingFrameSteps, AnimationVisibilityFollowsItsRenderersInTheScene)
{
    InstallRenderingFrameSteps();
    LogCapture capture;
    GameObject& root = CreateGameObject("Animated", "Transform", "Animation", nullptr);
    GameObject& child = CreateGameObject("Body", "Transform", "MeshRenderer", nullptr);
    GameObject& other = CreateGameObject("Elsewhere", "Transform", "MeshRenderer", nullptr);
    child.QueryComponent<Transform>()->SetParent(root.QueryComponent<Transform>());

    Animation* animation = root.QueryComponent<Animation>();
    Renderer* renderer = child.QueryComponent<Renderer>();
    Renderer* unrelated = other.QueryComponent<Renderer>();
    ASSERT_NE(nullptr, animation);
    ASSERT_NE(nullptr, renderer);
    ASSERT_NE(nullptr, unrelated);
    animation->SetCullingType(Animation::kCullingBasedOnRenderers);
    animation->RebuildRendererList();
    ASSERT_EQ(1u, animation->GetRenderers().size());

    struct Case
    {
        bool childSeen;
        bool otherSeen;
        bool animationVisible;
    } cases[] = {
        {false, false, false},
        {false, true, false}, // a renderer outside the hierarchy does not count
        {true, false, true},
        {true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.childSeen << c.otherSeen);
        if (c.childSeen)
            renderer->RendererBecameVisible();
        else
            renderer->RendererBecameInvisible();
        if (c.otherSeen)
            unrelated->RendererBecameVisible();
        else
            unrelated->RendererBecameInvisible();
        animation->CheckRendererVisibility();
        EXPECT_EQ(c.animationVisible, animation->IsVisible());
    }
    EXPECT_TRUE(capture.NothingLogged());
    DestroyObjectHighLevel(&root);
    DestroyObjectHighLevel(&other);
}
