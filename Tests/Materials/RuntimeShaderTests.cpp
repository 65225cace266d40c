/*
 * Short shader texts are compiled on a real OpenGL ES 2.0 device, and the tests then read the
 * result: render queue, chosen subshaders, shared passes, messages and program variants.
 * MakeShader compiles a text and registers the shader by name, so a shader that UsePass or
 * Fallback refers to is made before the one that uses it. Capabilities, enabled keywords and the
 * level-of-detail limit are global, and a test sets them before the compile or SetPass that should
 * see them. The fixture's TearDown puts back capabilities and keywords, but not the limit. Two
 * tests, on queue names and variant scores, need no device.
 */
#include "ShaderTestFixture.h"

#include "External/prismal/Library/ShaderTags.h"
#include "External/prismal/Runtime/IntShader.h"
#include "External/prismal/Runtime/Pass.h"
#include "External/prismal/Runtime/Program.h"
#include "External/prismal/Runtime/ShaderBuilder.h"
#include "External/prismal/Runtime/SubShader.h"
#include "Tests/GfxDevice/GLCallRecorder.h"

#include <climits>
#include <cstring>
#include <thread>

using namespace Prismal;

namespace
{
// A GLSL program that compiles on the device, in a subprogram for API "gles " with keywords.
std::string GlesSubProgram(const char* keywords)
{
    // The keywords go in exactly as given, so each needs its own quotes, as in "\"POINT\"
    // \"SHADOWS_OFF\"", and an empty string makes a variant without keywords. One source serves
    // both stages, split by #ifdef, and the newlines matter because a preprocessor directive must
    // stand on its own line.
    return std::string("SubProgram \"gles \" { Keywords { ") + keywords +
           " } \"!!GLES\n#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform mat4 glstate_matrix_mvp;\n"
           "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n#ifdef FRAGMENT\n"
           "void main() { gl_FragColor = vec4(1.0); }\n#endif\n\" }";
}
} // namespace

using RuntimeShaderTest = ShaderDeviceTest;

TEST(RenderQueueNames, NamesWithOffsetsGiveTheirQueues)
{
    struct Case
    {
        const char* value;
        bool known;
        // Compared for known names only; the 0 in the unknown rows is a filler.
        int queue;
    };
    // An offset is added to the named queue: Geometry is 2000, so "Geometry+1" is 2001, and
    // "Transparent-10" is 3000 - 10 = 2990. The lower-case "background" shows that case is
    // ignored. A sign with no number after it makes the whole value unknown, not the bare queue.
    const Case cases[] = {{"Transparent", true, 3000}, {"Geometry+1", true, 2001}, {"Transparent-10", true, 2990},
                          {"AlphaTest", true, 2450},   {"Overlay+5", true, 4005},  {"background", true, 1000},
                          {"Geometry+", false, 0},     {"Foo", false, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        // No row expects -1, so a parse that reports success without writing the queue fails
        // below.
        int queue = -1;
        EXPECT_EQ(c.known, ParseRenderQueue(c.value, &queue));
        if (c.known)
        {
            EXPECT_EQ(c.queue, queue);
        }
    }
}

TEST_F(RuntimeShaderTest, QueueTagOfTheActiveSubShaderSetsTheQueue)
{
    // Overlay is 4000, and the offset makes it 4005.
    Shader* overlay = MakeShader("Shader \"Q1\" { SubShader { Tags { \"Queue\" = \"Overlay+5\" } Pass { } } }");
    EXPECT_EQ(4005, overlay->GetRenderQueue());
    // A category's tags win over the subshader's own.
    Shader* category = MakeShader("Shader \"Q2\" { Category { Tags { \"Queue\" = \"Transparent-10\" } "
                                  "SubShader { Tags { \"Queue\" = \"Geometry\" } Pass { } } } }");
    EXPECT_EQ(2990, category->GetRenderQueue());
    // Capturing starts after the first two shaders, so the count of exactly one error covers Q3
    // alone.
    LogCapture capture;
    Shader* undefined = MakeShader("Shader \"Q3\" { SubShader { Tags { \"Queue\" = \"Geometry+\" } Pass { } } }");
    // An unreadable tag leaves the shader at 2000, the queue of plain Geometry, and it still
    // compiles.
    EXPECT_EQ(2000, undefined->GetRenderQueue());
    EXPECT_TRUE(capture.ExactlyOneError("Undefined Queue: 'Geometry+'"));
}

TEST_F(RuntimeShaderTest, LevelOfDetailAndRenderPathsChooseSubShaders)
{
    // A is the forward subshader with LOD 300 and B the vertex-lit one with LOD 100. The two texts
    // hold the same pair in opposite order, because the choice depends on position as well as on
    // LOD.
    const char* aFirst = "Shader \"L1\" { SubShader { LOD 300 Pass { Tags { \"LightMode\" = \"ForwardBase\" } } } "
                         "SubShader { LOD 100 Pass { Tags { \"LightMode\" = \"Vertex\" } } } }";
    const char* bFirst = "Shader \"L2\" { SubShader { LOD 100 Pass { Tags { \"LightMode\" = \"Vertex\" } } } "
                         "SubShader { LOD 300 Pass { Tags { \"LightMode\" = \"ForwardBase\" } } } }";
    struct Case
    {
        const char* name;
        const char* text;
        int limit;
        // Indices into the subshaders in text order; -1 means that none serves the path.
        int active, vertexLit, forward;
    };
    // With limit 200, A's 300 is too high, so B at index 1 is active and forward has nothing.
    // Without a limit the first subshader is active, and each path finds its own. In the third row
    // the forward subshader at index 1 comes after the vertex-lit one at 0, so forward becomes -1
    // although its LOD is allowed.
    const Case cases[] = {{"[A, B], limit 200", aFirst, 200, 1, 1, -1},
                          {"[A, B], no limit", aFirst, INT_MAX, 0, 1, 0},
                          {"[B, A], no limit: forward drops to the earlier vertex-lit one", bFirst, INT_MAX, 0, 0, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set before the shader is made, so that the choice of subshaders made for it sees this
        // limit.
        SetGlobalMaximumLOD(c.limit);
        IntShader* compiled = MakeShader(c.text)->GetCompiledShader();
        ASSERT_NE(nullptr, compiled);
        EXPECT_EQ(c.active, compiled->activeSubShader);
        EXPECT_EQ(c.vertexLit, compiled->pathSubShaders[kRenderPathVertexLit]);
        EXPECT_EQ(c.forward, compiled->pathSubShaders[kRenderPathForward]);
    }
    // The limit outlives the test and TearDown does not touch it, so it is lifted here for the
    // tests that follow.
    SetGlobalMaximumLOD(INT_MAX);
}

TEST_F(RuntimeShaderTest, UsePassCopiesUpperCaseNamedPassesOnly)
{
    // The base comes first because UsePass finds it by its registered name. Its second pass has no
    // name and serves to show that UsePass takes one pass, not the whole subshader.
    Shader* base = MakeShader("Shader \"Test/Base\" { SubShader { Pass { Name \"Base\" Cull Front } Pass { } } }");
    ASSERT_TRUE(base->IsSupported());
    const Pass* named = base->GetCompiledShader()->GetSubShader(0).passes[0];
    // The name is stored in upper case whatever the text says, which is why the reference below is
    // written "BASE".
    EXPECT_EQ("BASE", named->name);

    Shader* user = MakeShader("Shader \"Test/User\" { SubShader { UsePass \"Test/Base/BASE\" Pass { } } }");
    ASSERT_TRUE(user->IsSupported());
    const SubShader& sub = user->GetCompiledShader()->GetSubShader(0);
    // One pass comes from UsePass and one is the shader's own, in the order of the text.
    ASSERT_EQ(2u, sub.passes.size());
    EXPECT_EQ(named, sub.passes[0]); // shared, not copied
    // One reference is held by the base's subshader and one by the user's, so the pass must
    // outlive whichever shader goes first.
    EXPECT_EQ(2, named->GetRefCount());

    // The pass name is compared exactly, so a lower-case name finds nothing and drops the subshader.
    Shader* lower = MakeShader("Shader \"Test/Lower\" { SubShader { UsePass \"Test/Base/base\" } }");
    EXPECT_FALSE(lower->IsSupported());
    // The warning is searched for among the messages and not counted, so other messages may stand
    // beside it.
    bool warned = false;
    for (const ParserError& message : lower->GetMessages().Items())
        warned = warned || (message.message == "No subshaders can run on this graphics card" && message.isWarning);
    EXPECT_TRUE(warned);

    LogCapture capture;
    // Without a slash the reference cannot be split into shader and pass. The shader is
    // unsupported as before, but here the UsePass error is the sole message.
    Shader* noSlash = MakeShader("Shader \"Test/NoSlash\" { SubShader { UsePass \"BASE\" } Fallback Off }");
    EXPECT_FALSE(noSlash->IsSupported());
    ASSERT_EQ(1u, noSlash->GetMessages().size());
    EXPECT_EQ("UsePass: unable to separate shader/passname part in 'BASE'",
              noSlash->GetMessages().Items().begin()->message);
}

TEST_F(RuntimeShaderTest, FallbacksAppendTheirSubShadersOrReportTheMissingOne)
{
    // The target has two subshaders, so that appending all of them can be told from appending the
    // first.
    Shader* fallback = MakeShader("Shader \"F/Target\" { SubShader { Pass { } } SubShader { Pass { Cull Off } } }");
    ASSERT_TRUE(fallback->IsSupported());
    Shader* user = MakeShader("Shader \"F/User\" { SubShader { Pass { } } Fallback \"F/Target\" }");
    // One subshader of its own plus the target's two makes 3.
    EXPECT_EQ(3, user->GetCompiledShader()->GetSubShaderCount());
    ASSERT_EQ(1u, user->GetDependencies().size());
    // The fallback is also recorded as a dependency, which links the user to the very shader
    // object it borrowed from.
    EXPECT_EQ(fallback, user->GetDependencies()[0].Get());

    // A fallback name that is not registered adds nothing, and the shader keeps its own subshader.
    Shader* missing = MakeShader("Shader \"F/Missing\" { SubShader { Pass { } } Fallback \"F/Nowhere\" }");
    EXPECT_EQ(1, missing->GetCompiledShader()->GetSubShaderCount());

    // A shader that names itself would append its own subshaders, so the name is cleared and an
    // error is reported instead.
    Shader* self = MakeShader("Shader \"F/Self\" { SubShader { Pass { } } Fallback \"F/Self\" }");
    EXPECT_TRUE(self->GetCompiledShader()->fallback.empty());
    ASSERT_EQ(1u, self->GetMessages().size());
    EXPECT_EQ("can't fallback to the same shader name 'F/Self'", self->GetMessages().Items().begin()->message);
}

TEST_F(RuntimeShaderTest, LightModesAndShadowPassesAreClassified)
{
    // Tag values are matched without regard to case, so "forwardbase" counts as ForwardBase. A
    // value that is no light mode falls back to Always.
    Shader* shader = MakeShader(
        "Shader \"M\" { SubShader { Pass { Tags { \"LightMode\" = \"forwardbase\" } } "
        "Pass { Tags { \"LightMode\" = \"ShadowCaster\" } } Pass { Tags { \"LightMode\" = \"Forward\" } } } }");
    SubShader& sub = shader->GetCompiledShader()->GetSubShader(0);
    EXPECT_EQ(kLightModeForwardBase, sub.passes[0]->GetLightMode());
    EXPECT_EQ(kLightModeAlways, sub.passes[2]->GetLightMode()); // "Forward" is no light mode
    EXPECT_EQ(4, sub.lightModeFlags);
    // The subshader keeps a direct pointer to its shadow caster, here the middle pass, so that it
    // need not be searched for.
    EXPECT_EQ(sub.passes[1], sub.shadowCasterPass);
    EXPECT_TRUE(shader->CanCastShadows(0));

    // Neither pass has a LightMode tag, so the mode comes from the pass state: the empty pass is
    // Always, and Lighting On makes the other Vertex.
    Shader* plain = MakeShader("Shader \"M2\" { SubShader { Tags { \"ForceNoShadowCasting\" = \"TRUE\" } "
                               "Pass { } Pass { Lighting On } } }");
    SubShader& always = plain->GetCompiledShader()->GetSubShader(0);
    EXPECT_EQ(kLightModeAlways, always.passes[0]->GetLightMode());
    EXPECT_EQ(kLightModeVertex, always.passes[1]->GetLightMode());
    EXPECT_EQ(1, always.lightModeFlags);
    EXPECT_FALSE(plain->CanCastShadows(0));
}

TEST_F(RuntimeShaderTest, DeviceCapabilitiesRemovePassesTheyCannotRun)
{
    struct Case
    {
        const char* name;
        const char* state;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        // Each changes one flag.
        void (*limit)(GraphicsCaps&);
        bool supported;
    };
    // Every shader here has one subshader with one pass, so a pass the device cannot run leaves
    // the whole shader unsupported. The rows that expect true show where a missing capability does
    // not matter, because the blend in the text does not use it.
    const Case cases[] = {
        {"source colour as source factor without support", "Blend SrcColor Zero",
         [](GraphicsCaps& c) { c.hasBlendColorFactors = false; }, false},
        {"destination colour as destination factor without support", "Blend One DstColor",
         [](GraphicsCaps& c) { c.hasBlendColorFactors = false; }, false},
        {"colour factors with support", "Blend SrcColor DstColor", [](GraphicsCaps& c) { c.hasBlendColorFactors = true; }, true},
        // Destination colour as the source factor is the usual multiply; every device has it.
        {"multiply without colour factors", "Blend DstColor Zero", [](GraphicsCaps& c) { c.hasBlendColorFactors = false; }, true},
        {"separate alpha without support", "Blend SrcAlpha OneMinusSrcAlpha, One One",
         [](GraphicsCaps& c) { c.hasSeparateAlphaBlend = false; }, false},
        {"one blend for both without separate alpha", "Blend SrcAlpha OneMinusSrcAlpha",
         [](GraphicsCaps& c) { c.hasSeparateAlphaBlend = false; }, true},
        {"min without min/max", "BlendOp Min", [](GraphicsCaps& c) { c.hasBlendMinMax = false; }, false},
        {"max for alpha without min/max", "BlendOp Add, Max", [](GraphicsCaps& c) { c.hasBlendMinMax = false; }, false},
        {"subtract without support", "BlendOp Sub", [](GraphicsCaps& c) { c.hasBlendSub = false; }, false},
    };
    // Numbers the shaders Caps0 to Caps8, since each is registered under its name.
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each round starts from the device's own capabilities, so a flag changed by the row
        // before does not leak into this one. The change must come before MakeShader, where passes
        // are checked against the capabilities.
        GetGraphicsCaps() = m_SavedCaps;
        c.limit(GetGraphicsCaps());
        LogCapture quiet;
        Shader* shader = MakeShader("Shader \"Caps" + std::to_string(index++) + "\" { SubShader { Pass { " + c.state + " } } }");
        EXPECT_EQ(c.supported, shader->IsSupported());
    }
    // The last row left its flag changed, so the device's own values return before the next shader
    // is built.
    GetGraphicsCaps() = m_SavedCaps;
    // Only a pass tagged VertexLMRGBM may go while the subshader stays.
    Shader* lightmapped = MakeShader("Shader \"CapsLM\" { SubShader { Pass { } Pass { Tags { \"LightMode\" = "
                                     "\"VertexLMRGBM\" } Blend SrcColor Zero } } }");
    GetGraphicsCaps().hasBlendColorFactors = false;
    // Setting the same text again compiles it under the reduced capabilities; the first build was
    // made before the flag was cleared.
    lightmapped->SetText(lightmapped->GetScript());
    ASSERT_TRUE(lightmapped->IsSupported());
    // Of the two passes the tagged one is removed for its SrcColor factor, and the untagged one
    // keeps the subshader alive.
    EXPECT_EQ(1u, lightmapped->GetCompiledShader()->GetSubShader(0).passes.size());
}

// A variant gains 1 for each of its keywords that is enabled and loses 16 for each that is not, so
// one wrong keyword outweighs many right ones.
TEST(ProgramVariants, ScoresCountKeywordsOnAndPunishKeywordsOff)
{
    const ShaderKeyword point = ShaderKeywordMap::GetOrCreate("POINT");
    const ShaderKeyword shadowsOff = ShaderKeywordMap::GetOrCreate("SHADOWS_OFF");
    const ShaderKeyword spot = ShaderKeywordMap::GetOrCreate("SPOT");
    ShaderKeywordSet enabled, pointOnly, pointShadows, spotOnly;
    enabled.Enable(point);
    enabled.Enable(shadowsOff);
    pointOnly.Enable(point);
    pointShadows.Enable(point);
    pointShadows.Enable(shadowsOff);
    spotOnly.Enable(spot);
    // SHADOWS_OFF is enabled but absent from this variant, which costs nothing: the score is 1 for
    // POINT. The variant with both scores 2, so the closer match wins.
    EXPECT_EQ(1, Program::Score(enabled, pointOnly));
    EXPECT_EQ(2, Program::Score(enabled, pointShadows));
    EXPECT_EQ(-16, Program::Score(enabled, spotOnly));
    EXPECT_EQ(0, Program::Score(ShaderKeywordSet(), ShaderKeywordSet()));
}

TEST_F(RuntimeShaderTest, VariantsAreChosenByKeywordsAndCached)
{
    // The three variants get indices 0, 1 and 2 in the order of the text.
    Shader* shader = MakeShader("Shader \"V\" { SubShader { Pass { Program \"vp\" { " + GlesSubProgram("\"POINT\"") +
                                GlesSubProgram("\"POINT\" \"SHADOWS_OFF\"") + GlesSubProgram("\"SPOT\"") +
                                " } } } }");
    ASSERT_TRUE(shader->IsSupported());
    Program* program = shader->GetCompiledShader()->GetSubShader(0).passes[0]->state.programs[kProgramVertex];
    ASSERT_NE(nullptr, program);
    ASSERT_EQ(3, program->GetVariantCount());
    // Keywords are global, so the set is emptied before the test builds its own.
    g_ShaderKeywords.Reset();
    g_ShaderKeywords.Enable(ShaderKeywordMap::GetOrCreate("POINT"));
    g_ShaderKeywords.Enable(ShaderKeywordMap::GetOrCreate("SHADOWS_OFF"));
    // With POINT and SHADOWS_OFF on, the variants score 1, 2 and -16, and index 1 wins.
    EXPECT_EQ(program->GetVariant(1), program->GetMatchingSubProgram());
    // Read after the first lookup, so that the selection already made is not counted against the
    // second.
    const int selections = program->GetSelectionCount();
    EXPECT_EQ(program->GetVariant(1), program->GetMatchingSubProgram());
    EXPECT_EQ(selections, program->GetSelectionCount()); // unchanged keywords: no new scoring
    g_ShaderKeywords.Reset();
    g_ShaderKeywords.Enable(ShaderKeywordMap::GetOrCreate("SPOT"));
    // Changed keywords must make the cached choice void: SPOT alone scores 1 for index 2, while
    // both POINT variants are punished.
    EXPECT_EQ(program->GetVariant(2), program->GetMatchingSubProgram());
}

TEST_F(RuntimeShaderTest, ProgramWithoutUsableVariantMakesThePassUnsupported)
{
    LogCapture quiet;
    // "opengl" subprograms are skipped for API 8, leaving the program without variants.
    Shader* shader = MakeShader("Shader \"NoVariant\" { SubShader { Pass { Program \"vp\" { SubProgram \"opengl\" { "
                                "\"!!GLES\n\" } } } } Fallback Off }");
    // The effect runs upward: no variant leaves the program unusable, that rules out the pass, its
    // only subshader goes with it, and Fallback Off offers no replacement.
    EXPECT_FALSE(shader->IsSupported());
}

TEST_F(RuntimeShaderTest, MaterialKeywordsHoldDuringItsPassAndAreRestoredAfter)
{
    Shader* shader = MakeShader("Shader \"K\" { SubShader { Pass { Program \"vp\" { " + GlesSubProgram("\"POINT\"") +
                                GlesSubProgram("\"SPOT\"") + " } } } }");
    ASSERT_TRUE(shader->IsSupported());
    Material* material = MakeMaterial(shader);
    material->SetShaderKeywords({"SPOT"});
    g_ShaderKeywords.Reset();
    // No variant knows DIRECTIONAL, so the global keywords alone would favour neither, and a
    // choice of SPOT must come from the material.
    g_ShaderKeywords.Enable(ShaderKeywordMap::GetOrCreate("DIRECTIONAL"));
    // A copy of the global set, not a reference, or the comparison at the end would compare the
    // set with itself.
    const ShaderKeywordSet before = g_ShaderKeywords;
    material->SetPass(0);
    Program* program = shader->GetCompiledShader()->GetSubShader(0).passes[0]->state.programs[kProgramVertex];
    // The cached index is read because GetMatchingSubProgram would choose again for the keywords
    // now restored. Index 1 is SPOT, the second variant in the text.
    EXPECT_EQ(1, program->GetCachedIndex()); // chosen with SPOT on
    EXPECT_TRUE(g_ShaderKeywords == before);
}

TEST_F(RuntimeShaderTest, PassStateReachesTheDeviceInOrder)
{
    Shader* shader = MakeShader("Shader \"Order\" { SubShader { Pass { Blend SrcAlpha OneMinusSrcAlpha ZTest Always "
                                "ZWrite Off Cull Front } } }");
    Material* material = MakeMaterial(shader);
    // Invalidated first, so that no setting of the pass is left out as already current. The
    // recorder starts afterwards and sees the calls of SetPass.
    m_Device->InvalidateState();
    GLCallRecorder recorder;
    material->SetPass(0);
    // Gives the position of the first call with this name, or -1 when there was none.
    auto indexOf = [&](const char* name) {
        const auto& calls = recorder.Calls();
        for (size_t i = 0; i < calls.size(); ++i)
            if (std::strcmp(calls[i].name, name) == 0)
                return int(i);
        return -1;
    };
    const int blend = indexOf("glBlendFuncSeparate"), depth = indexOf("glDepthFunc"), cull = indexOf("glCullFace");
    // Checked before the order is compared, since a missing call's -1 would count as earlier than
    // any real position.
    ASSERT_GE(blend, 0);
    ASSERT_GE(depth, 0);
    ASSERT_GE(cull, 0);
    EXPECT_LT(blend, depth);
    EXPECT_LT(depth, cull);
    // The search above looks at names alone, so the argument is checked separately.
    EXPECT_TRUE(recorder.Has("glCullFace", {GL_FRONT}));
}

TEST_F(RuntimeShaderTest, ShadersAreBuiltOnTheMainThreadOnly)
{
    const char* text = "Shader \"Threaded\" { SubShader { Pass { } } }";
    // A value that is neither null nor a real shader, so finding null afterwards proves that
    // ParseShader returned it.
    IntShader* built = reinterpret_cast<IntShader*>(1);
    ParserErrors messages;
    std::thread worker([&] {
        std::vector<Shader*> none;
        built = ParseShader(text, std::strlen(text), none, true, nullptr, messages, kGfxRendererOpenGLES20);
    });
    // The worker writes to built and messages by reference, so neither may be read before it has
    // ended.
    worker.join();
    EXPECT_EQ(nullptr, built);
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ("ParseShader: shaders are built on the main thread only", messages.Items().begin()->message);
}

TEST_F(RuntimeShaderTest, DeviceResetRecompilesEveryShader)
{
    // An empty keyword list still makes one variant, which is the count expected after the reset.
    Shader* shader = MakeShader("Shader \"Reload\" { SubShader { Pass { Program \"vp\" { " + GlesSubProgram("") +
                                " } } } }");
    ASSERT_TRUE(shader->IsSupported());
    Material* material = MakeMaterial(shader);
    material->SetFloat(ID("_KeptInTheSheet"), 2.0f);
    m_Device->ReloadResources();
    // The rebuilt shader may sit at the old one's address, so it is judged by what it holds.
    EXPECT_TRUE(shader->IsSupported());
    // Fetched after the reload, because pointers into the earlier compiled form may no longer be
    // valid.
    const Pass* pass = shader->GetCompiledShader()->GetSubShader(0).passes[0];
    ASSERT_NE(nullptr, pass->state.programs[kProgramVertex]);
    EXPECT_EQ(1, pass->state.programs[kProgramVertex]->GetVariantCount());
    // Materials keep the sheets they built.
    EXPECT_FLOAT_EQ(2.0f, material->GetFloat(ID("_KeptInTheSheet")));
    // The material was made before the reset and must still be able to set its pass from the
    // rebuilt shader.
    EXPECT_NE(nullptr, material->SetPass(0));
}
