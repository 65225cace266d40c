/*
 * Checks how a material keeps its values in two places, the saved properties and the property
 * sheet, and how setters, shader changes and instancing act on them. A setter stores a declared
 * property as given in the saved set and, in linear colour space, converts colours on their way
 * into the sheet; getters convert back. Most device tests build on one small shader text, and the
 * active colour space is global state that a scope object puts back. The last test leaves
 * materials aside and checks how shaders are found by name.
 */
#include "ShaderTestFixture.h"

#include "Runtime/Utilities/GlobalServices.h"

#include <cmath>

using MaterialTest = ShaderDeviceTest;

namespace
{
// Declares one property of each kind the tests need: a colour, a plain vector, a range and a
// texture. Its Transparent queue tag is where the render queue 3000 comes from.
const char* kColorShader = "Shader \"MatTest/Color\" { Properties { _Color (\"Main\", Color) = (1, 1, 1, 1) "
                           "_Tint (\"Tint\", Vector) = (0.5, 0.5, 0.5, 0.5) _Gloss (\"Gloss\", Range(0, 1)) = 0.25 "
                           "_MainTex (\"Base\", 2D) = \"white\" {} } SubShader { Tags { \"Queue\" = \"Transparent\" } "
                           "Pass { Color [_Color] } } }";

// Switches the global colour space for a block. Scopes may nest: they end in reverse order, so
// each restores what it found.
struct ColorSpaceScope
{
    // The member initialiser runs before the constructor's body, so it reads the old space before
    // the new one is set.
    int saved = GetActiveColorSpace();
    explicit ColorSpaceScope(int space) { SetActiveColorSpace(space); }
    ~ColorSpaceScope() { SetActiveColorSpace(saved); }
};
} // namespace

// IEC 61966-2-1: 0.5 encodes linear 0.21404; the curve is continuous at 0.04045 / 0.0031308.
TEST(ColorSpaceConversion, GammaAndLinearFollowTheSRGBCurve)
{
    struct Case
    {
        float gamma, linear;
    };
    // 0.5 follows the curve: ((0.5 + 0.055) / 1.055)^2.4 = 0.21404. Above 1 a plain power takes
    // over: 2^2.4 = 5.278.
    const Case cases[] = {{0.0f, 0.0f}, {0.04045f, 0.0031308f}, {0.5f, 0.21404114f}, {1.0f, 1.0f}, {2.0f, 5.2780316f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.gamma);
        EXPECT_NEAR(c.linear, Material::GammaToLinear(c.gamma), 1e-5f);
        EXPECT_NEAR(c.gamma, Material::LinearToGamma(c.linear), 1e-4f);
    }
    // Negative input is clamped to 0.
    EXPECT_EQ(0.0f, Material::LinearToGamma(-1.0f));
}

TEST_F(MaterialTest, ColoursGoLinearIntoTheSheetAndComeBackAsSet)
{
    Material* material = MakeMaterial(MakeShader(kColorShader));
    const int color = ID("_Color"), tint = ID("_Tint");
    // 1 selects linear space and 0, further down, gamma space, where colours reach the sheet
    // unconverted.
    ColorSpaceScope linear(1);
    material->SetColor(color, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
    const Vector4f stored = material->GetProperties().GetVector(color);
    EXPECT_NEAR(0.214f, stored.x, 0.001f);
    EXPECT_NEAR(0.214f, stored.z, 0.001f);
    EXPECT_FLOAT_EQ(0.5f, stored.w); // alpha is never converted
    // The saved value stays 0.5 as set, while the sheet holds 0.214.
    EXPECT_FLOAT_EQ(0.5f, material->GetSavedProperties().m_Colors.at(color).r);
    EXPECT_NEAR(0.5f, material->GetColor(color).r, 1e-5f);

    material->SetColor(color, ColorRGBAf(2.0f, 0, 0, 1));
    EXPECT_NEAR(std::pow(2.0f, 2.4f), material->GetProperties().GetVector(color).x, 1e-4f);
    EXPECT_NEAR(2.0f, material->GetColor(color).r, 1e-4f);

    // A vector property is no colour: it passes unchanged.
    material->SetColor(tint, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_FLOAT_EQ(0.5f, material->GetProperties().GetVector(tint).x);

    ColorSpaceScope gamma(0);
    material->SetColor(color, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_FLOAT_EQ(0.5f, material->GetProperties().GetVector(color).x);
}

TEST_F(MaterialTest, ShaderDefaultsAreSavedAndSettersKeepBothInStep)
{
    Shader* shader = MakeShader(kColorShader);
    Material* material = MakeMaterial(shader);
    // A reference, not a copy, so the checks after each setter see the current saved state.
    const MirelPropertySheet& saved = material->GetSavedProperties();
    EXPECT_FLOAT_EQ(0.25f, saved.m_Floats.at(ID("_Gloss")));
    EXPECT_EQ(1u, saved.m_TexEnvs.count(ID("_MainTex")));
    // Texture companions are not saved as colours.
    EXPECT_EQ(0u, saved.m_Colors.count(ID("_MainTex_ST")));
    // _Color and _Tint: a vector property is saved among the colours.
    EXPECT_EQ(2u, saved.m_Colors.size());
    EXPECT_EQ(3000, material->GetActualRenderQueue());

    material->SetFloat(ID("_Gloss"), 0.75f);
    EXPECT_FLOAT_EQ(0.75f, saved.m_Floats.at(ID("_Gloss")));
    EXPECT_TRUE(material->ArePropertiesChanged());
    // Applying the pass clears the changed flag that SetFloat raised.
    material->SetPass(0);
    EXPECT_FALSE(material->ArePropertiesChanged());

    // A property the shader does not declare lives in the sheet only, until the sheet is rebuilt.
    material->SetFloat(ID("_Undeclared"), 3.0f);
    EXPECT_TRUE(material->HasProperty(ID("_Undeclared")));
    EXPECT_EQ(0u, saved.m_Floats.count(ID("_Undeclared")));
    // Rebuilds the sheet from the shader and the saved values. _Undeclared was never saved and
    // vanishes, while _Gloss returns as 0.75 and not as its default 0.25.
    material->BuildProperties();
    EXPECT_FALSE(material->HasProperty(ID("_Undeclared")));
    EXPECT_FLOAT_EQ(0.75f, material->GetFloat(ID("_Gloss")));

    material->SetTextureScale(ID("_MainTex"), 2, 3);
    const Vector2f scale = material->GetTextureScale(ID("_MainTex"));
    EXPECT_FLOAT_EQ(2, scale.x);
    EXPECT_FLOAT_EQ(3, scale.y);
    EXPECT_FLOAT_EQ(3, saved.m_TexEnvs.at(ID("_MainTex")).m_Scale.y);
}

// Both materials start with queue 3000 from the shader. After the change one follows the Overlay
// tag to 4000, and the other keeps the 3100 set by hand.
TEST_F(MaterialTest, ScriptSetQueueSurvivesShaderChanges)
{
    Shader* transparent = MakeShader(kColorShader);
    Shader* overlay = MakeShader("Shader \"MatTest/Overlay\" { SubShader { Tags { \"Queue\" = \"Overlay\" } Pass { } } }");
    Material* following = MakeMaterial(transparent);
    Material* pinned = MakeMaterial(transparent);
    pinned->SetCustomRenderQueue(3100);
    following->SetShader(overlay);
    pinned->SetShader(overlay);
    EXPECT_EQ(4000, following->GetActualRenderQueue());
    EXPECT_EQ(3100, pinned->GetActualRenderQueue());
}

TEST_F(MaterialTest, InstancesAreNamedCopiesWithoutKeywords)
{
    Shader* shader = MakeShader(kColorShader);
    Material* source = MakeMaterial(shader);
    source->SetName("Paint");
    source->SetShaderKeywords({"SPOT"});
    source->SetColor(ID("_Color"), ColorRGBAf(0.1f, 0.2f, 0.3f, 1));
    const int renderer = 4242;
    Material* copy = Material::GetInstantiatedMaterial(source, renderer, true);
    Adopt(copy);
    ASSERT_NE(source, copy);
    EXPECT_STREQ("Paint (Instance)", copy->GetName());
    EXPECT_EQ(renderer, copy->GetOwnerRenderer());
    EXPECT_EQ(source->GetShaderReference(), copy->GetShaderReference());
    EXPECT_FLOAT_EQ(0.2f, copy->GetColor(ID("_Color")).g);
    // Kept as the engine always did, flagged for review: the copy draws without the keywords.
    EXPECT_TRUE(copy->GetShaderKeywords().empty());
    EXPECT_EQ(0u, copy->GetShaderKeywordSet().Mask());
    // Asking again with a copy that this renderer already owns returns it as it is, so repeated
    // calls do not pile up instances.
    EXPECT_EQ(copy, Material::GetInstantiatedMaterial(copy, renderer, true));
    // Changing the copy leaves the source alone.
    copy->SetColor(ID("_Color"), ColorRGBAf(1, 1, 1, 1));
    EXPECT_FLOAT_EQ(0.2f, source->GetColor(ID("_Color")).g);
}

// The default shader is itself reported as unsupported, yet it has one pass that can be set, so a
// material without a shader can still draw.
TEST_F(MaterialTest, MaterialWithoutShaderDrawsWithTheDefaultShader)
{
    Material* material = MakeMaterial(nullptr);
    EXPECT_EQ(Shader::GetDefault(), material->GetShader());
    EXPECT_FALSE(material->GetShader()->IsSupported());
    EXPECT_EQ(1, material->GetPassCount());
    EXPECT_NE(nullptr, material->SetPass(0));
}

TEST(ScriptMapperLookup, OldNamesAndSystemMadeShadersGiveWay)
{
    StartObjectModelOnce();
    ScriptMapper* mapper = GetScriptMapper();
    ASSERT_NE(nullptr, mapper);
    auto make = [](int hideFlags) {
        Shader* shader = static_cast<Shader*>(Object::Produce(Shader::GetClassIDStatic(), 0, kMemShader, kCreateObjectDefault));
        shader->SetHideFlags(hideFlags);
        return shader;
    };
    Shader* specular = make(0);
    mapper->AddShader(specular, "Specular");
    EXPECT_EQ(specular, mapper->FindShader(" Glossy")); // an old name with its leading blank
    // The blank is part of the old name: without it there is no match.
    EXPECT_EQ(nullptr, mapper->FindShader("Glossy"));

    Shader* systemMade = make(kHideAndDontSave);
    Shader* ordinary = make(0);
    // Added first under the shared name, so the check below shows that an ordinary shader takes
    // the name over from a system-made one.
    mapper->AddShader(systemMade, "Twice");
    mapper->AddShader(ordinary, "Twice");
    EXPECT_EQ(ordinary, mapper->FindShader("Twice"));
    Shader* later = make(0);
    mapper->AddShader(later, "Twice");
    // Among ordinary shaders the one with the larger instance ID (objects made at run time count down).
    EXPECT_EQ(later->GetInstanceID() > ordinary->GetInstanceID() ? later : ordinary, mapper->FindShader("Twice"));
    for (Shader* shader : {specular, systemMade, ordinary, later})
        DestroySingleObject(shader);
    // Destroying the shaders also removes them from the mapper, so a lookup gives null and not a
    // dead object.
    EXPECT_EQ(nullptr, mapper->FindShader("Twice"));
}
