// The effect shaders of the built-in resources build on the OpenGL ES 2.0 device with the pass
// layout their callers rely on: the skybox one pass per face, the cube skybox one pass, the
// screen-space shadow blurs one GLSL pass each, the depth-texture replacement one pass.
#include "ShaderTestFixture.h"

#include "Tests/TestSupport/GoldenImage.h"

using EffectShaderTest = ShaderDeviceTest;

TEST_F(EffectShaderTest, BuiltinEffectShadersBuildWithTheirPasses)
{
    if (IsSkipped())
        return;
    struct Case
    {
        const char* file;
        const char* name;
        int passes;
    };
    const Case cases[] = {
        {"skybox.shader", "RenderFX/Skybox", 6},
        {"skybox cubed.shader", "RenderFX/Skybox Cubed", 1},
        {"Shadow-ScreenBlur.shader", "Hidden/Shadow-ScreenBlur", 1},
        {"Shadow-ScreenBlurRotated.shader", "Hidden/Shadow-ScreenBlurRotated", 1},
        {"Camera-DepthTexture.shader", "Hidden/Camera-DepthTexture", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        LogCapture log;
        const std::string text = ReadContentShaderSource(c.file);
        ASSERT_FALSE(text.empty());
        Shader* shader = MakeShader(text);
        EXPECT_STREQ(c.name, shader->GetName());
        EXPECT_TRUE(shader->IsSupported());
        EXPECT_EQ(c.passes, shader->GetPassCount());
        EXPECT_EQ(0u, log.Count()) << (log.Count() ? log.Entries()[0].message : std::string());
    }
}
