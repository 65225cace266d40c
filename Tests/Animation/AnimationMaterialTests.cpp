// Material curves: sampling writes the Renderer's own instance of the bound material, leaving the
// shared one alone, and a slot the Renderer does not have writes nothing.
#include <gtest/gtest.h>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Tests/Animation/AnimationTestScene.h"

using namespace animtest;

namespace
{
class MaterialCurveTest : public AnimationScene
{
protected:
    void SetUp() override
    {
        AnimationScene::SetUp();
        m_Renderer = static_cast<Renderer*>(AddComponent(*m_Child->GetGameObject(), 23)); // a MeshRenderer
        m_Shared = Material::CreateMaterial(nullptr, 0);
        m_Renderer->SetMaterialCount(1);
        m_Renderer->SetMaterial(PPtr<Material>(m_Shared->GetInstanceID()), 0);
    }
    void TearDown() override
    {
        Material* instance = m_Renderer->GetSharedMaterial(0).Get();
        AnimationScene::TearDown();
        if (instance != nullptr && instance != m_Shared)
            DestroySingleObject(instance);
        DestroySingleObject(m_Shared);
    }

    // A clip holding each attribute of the child's material at a constant value.
    AnimationClip* MaterialClip(std::initializer_list<std::pair<const char*, float>> attributes)
    {
        AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        clip->SetName("Tint");
        for (const auto& attribute : attributes)
        {
            const AnimationCurve constant = Line(0.0f, attribute.second, 1.0f, attribute.second);
            clip->SetCurve("Child", 21, PPtr<MonoScript>(), attribute.first, &constant);
        }
        return Add(ClipPtr(clip));
    }

    static int ID(const char* name) { return FastPropertyName::GetID(name); }

    Renderer* m_Renderer = nullptr;
    Material* m_Shared = nullptr;
};
} // namespace

TEST_F(MaterialCurveTest, EachKindWritesTheRenderersOwnInstance)
{
    m_Shared->SetFloat(ID("_Glossiness"), 0.1f);
    m_Shared->SetColor(ID("_Color"), ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
    MaterialClip({{"_Glossiness", 0.75f}, {"_Color.g", 0.5f}, {"_MainTex.rotation", 30.0f}, {"_MainTex.offset.y", 0.25f}, {"_MainTex.scale.x", 2.0f}});
    m_Animation->Play("Tint", 0);
    m_Animation->SampleAnimations();

    Material* instance = m_Renderer->GetSharedMaterial(0).Get();
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(instance, m_Shared);
    EXPECT_FLOAT_EQ(instance->GetFloat(ID("_Glossiness")), 0.75f);
    EXPECT_FLOAT_EQ(instance->GetColor(ID("_Color")).g, 0.5f);
    EXPECT_FLOAT_EQ(instance->GetColor(ID("_Color")).r, 0.2f); // the other components stay
    EXPECT_FLOAT_EQ(instance->GetTextureScale(ID("_MainTex")).x, 2.0f);
    // The shared material is untouched.
    EXPECT_FLOAT_EQ(m_Shared->GetFloat(ID("_Glossiness")), 0.1f);
    EXPECT_FLOAT_EQ(m_Shared->GetColor(ID("_Color")).g, 0.2f);

    // A second sampling writes the same instance again, not a new copy.
    m_Animation->SampleAnimations();
    EXPECT_EQ(m_Renderer->GetSharedMaterial(0).Get(), instance);
}

TEST_F(MaterialCurveTest, ASlotTheRendererLacksWritesNothing)
{
    m_Shared->SetFloat(ID("_Glossiness"), 0.1f);
    MaterialClip({{"[3]._Glossiness", 0.75f}});
    m_Animation->Play("Tint", 0);
    m_Animation->SampleAnimations();
    EXPECT_EQ(m_Renderer->GetMaterialCount(), 1);
    EXPECT_EQ(m_Renderer->GetSharedMaterial(0).Get(), m_Shared); // no instance was made
    EXPECT_FLOAT_EQ(m_Shared->GetFloat(ID("_Glossiness")), 0.1f);
}
