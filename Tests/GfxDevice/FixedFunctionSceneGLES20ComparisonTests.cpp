// The textured, coloured quad of the ES 1.1 scene drawn on the ES 2.0 device with the program the
// fixed-function generator writes for the same state: the same colours as the ES 1.1 device gives
// (both within 2 of 255 of the fixed-function equation, so within 4 of each other).
#include "Runtime/GfxDevice/opengles20/ShaderGeneratorGLES20.h"
#include "Tests/GfxDevice/GLES20DeviceFixture.h"

#include <cmath>
#include <string>

namespace
{
const uint8_t kTexels[16] = {200, 100, 50, 255, 20, 220, 120, 255, 255, 255, 0, 255, 0, 0, 255, 255};

// Builds both stages and links them. A fatal ASSERT can't stand in a function that returns a
// value, so EXPECT reports a failed compile with its source text and the program name is still
// returned.
GLuint CompileProgram(const std::string& vertexText, const std::string& fragmentText)
{
    GLESFunctions& gl = GLES2();
    const std::string texts[2] = {vertexText, fragmentText};
    const GLenum kinds[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    const GLuint program = gl.glCreateProgram();
    for (int i = 0; i < 2; ++i)
    {
        const GLuint shader = gl.glCreateShader(kinds[i]);
        const char* source = texts[i].c_str();
        gl.glShaderSource(shader, 1, &source, nullptr);
        gl.glCompileShader(shader);
        GLint compiled = 0;
        gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        EXPECT_EQ(compiled, 1) << texts[i];
        gl.glAttachShader(program, shader);
        gl.glDeleteShader(shader);
    }
    // Attribute locations take effect at the next link, so these come before glLinkProgram; slots
    // 0, 1 and 2 must match the vertex pointers set up in the test.
    gl.glBindAttribLocation(program, 0, "_glesVertex");
    gl.glBindAttribLocation(program, 1, "_glesColor");
    gl.glBindAttribLocation(program, 2, "_glesMultiTexCoord0");
    gl.glLinkProgram(program);
    GLint linked = 0;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, 1);
    return program;
}
} // namespace

TEST_F(GLES20DeviceTest, GeneratedFixedFunctionQuadMatchesTheES11Colours)
{
    GLESFunctions& gl = GLES2();
    FixedFunctionStateGLES20 state;
    state.texUnitCount = 1;
    // modulate(texture, primary colour) for colour; primary colour for alpha.
    state.texUnitColorCombiner[0] = 3u | (1u << 8) | (1u << 16) | (1u << 24);
    // Laid out as in the ES 1.1 tests: source B in the low bits, operation from bit 8, source A
    // from bit 16, scale from bit 24. Operation 0 takes source A alone, here 3 for the primary
    // colour, so the B source of 1 has no effect.
    state.texUnitAlphaCombiner[0] = 1u | (0u << 8) | (3u << 16) | (1u << 24);
    const GLuint program = CompileProgram(BuildFixedFunctionVertexShaderGLES20(state),
                                          BuildFixedFunctionFragmentShaderGLES20(state));
    ASSERT_NE(program, 0u);

    GLuint texture = 0, framebuffer = 0;
    gl.glGenTextures(1, &texture);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D, texture);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, kTexels);
    // The default minifying filter needs mipmaps; with level 0 alone the texture would be
    // incomplete and sample as black. Nearest filtering also keeps each quarter of the quad one
    // pure texel.
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    GLuint target = 0;
    gl.glGenTextures(1, &target);
    gl.glBindTexture(GL_TEXTURE_2D, target);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.glGenFramebuffers(1, &framebuffer);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    ASSERT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    gl.glViewport(0, 0, 16, 16);
    gl.glDisable(GL_DEPTH_TEST);
    // The strip below starts bottom-left, top-left, bottom-right, which is clockwise, so back-face
    // culling under GL's default winding would drop the quad.
    gl.glDisable(GL_CULL_FACE);
    gl.glDisable(GL_BLEND);
    gl.glClearColor(0, 0, 0, 1);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    // Unit 0 still holds the render target from its creation; sampling it while drawing into it is
    // undefined, so the source texture goes back.
    gl.glBindTexture(GL_TEXTURE_2D, texture);

    gl.glUseProgram(program);
    // The ES 1.1 scene: projection scales z by 0.5, the view moves the quad to eye z = -1.
    const float mvp[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f, 0, 0, 0, -0.5f, 1};
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    typedef void(GL_APIENTRY * UniformMatrixFunc)(GLint, GLsizei, GLboolean, const GLfloat*);
    typedef void(GL_APIENTRY * Uniform1iFunc)(GLint, GLint);
    const UniformMatrixFunc uniformMatrix4fv =
        reinterpret_cast<UniformMatrixFunc>(LookUpGLESFunction("glUniformMatrix4fv"));
    const Uniform1iFunc uniform1i = reinterpret_cast<Uniform1iFunc>(LookUpGLESFunction("glUniform1i"));
    ASSERT_NE(uniformMatrix4fv, nullptr);
    ASSERT_NE(uniform1i, nullptr);
    uniformMatrix4fv(gl.glGetUniformLocation(program, "glstate_matrix_mvp"), 1, GL_FALSE, mvp);
    // The location is -1 when the linked program has no active uniform of that name, and the
    // upload is then skipped.
    const GLint textureMatrix = gl.glGetUniformLocation(program, "glstate_matrix_texture0");
    if (textureMatrix >= 0)
        uniformMatrix4fv(textureMatrix, 1, GL_FALSE, identity);
    uniform1i(gl.glGetUniformLocation(program, "u_sampler0"), 0);

    const float positions[16] = {-1, -1, 0, 1, -1, 1, 0, 1, 1, -1, 0, 1, 1, 1, 0, 1};
    const uint8_t colors[16] = {128, 255, 204, 255, 128, 255, 204, 255, 128, 255, 204, 255, 128, 255, 204, 255};
    const float uvs[8] = {0, 0, 0, 1, 1, 0, 1, 1};
    // With no buffer bound, the pointers below are client memory addresses and not offsets into a
    // buffer.
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl.glEnableVertexAttribArray(0);
    gl.glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, positions);
    gl.glEnableVertexAttribArray(1);
    // GL_TRUE maps the bytes to 0-1: 128 becomes about 0.502, close to the 0.5 of the ES 1.1
    // scene.
    gl.glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colors);
    gl.glEnableVertexAttribArray(2);
    gl.glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 0, uvs);
    gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    for (GLuint i = 0; i < 3; ++i)
        gl.glDisableVertexAttribArray(i);

    // The same corners and expected colours as the ES 1.1 test of this scene.
    const int corners[4][2] = {{2, 2}, {13, 2}, {2, 13}, {13, 13}};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const std::array<uint8_t, 4> pixel = ReadPixel(corners[i][0], corners[i][1]);
        // For the bottom-left texel red is 200 * 128 / 255 = 100.4, so 100; green stays 100 under
        // a vertex green of 255; blue is 50 * 204 / 255 = 40.
        EXPECT_NEAR(pixel[0], std::lround(kTexels[i * 4] * (128 / 255.0f)), 2);
        EXPECT_NEAR(pixel[1], kTexels[i * 4 + 1], 2);
        EXPECT_NEAR(pixel[2], std::lround(kTexels[i * 4 + 2] * (204 / 255.0f)), 2);
    }
    gl.glUseProgram(0);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.glDeleteFramebuffers(1, &framebuffer);
    gl.glDeleteTextures(1, &texture);
    gl.glDeleteTextures(1, &target);
    gl.glDeleteProgram(program);
    // The test changed GL state directly, past the device, so this follows the last raw GL call
    // and comes before the fixture tears the device down.
    m_Device->InvalidateState();
}
