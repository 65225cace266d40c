/*
 * Parses the shader files of the source tree and checks the resulting trees. One helper reads the
 * files into a map keyed by file name, and each test calls it and hands the texts to ParseText, so
 * the tests share no state. The first test asks of each file that it parses without a message and
 * has content; the second pins the shader names, properties and render state that other code
 * depends on. Renaming a shader or a property in a file therefore means changing the table here
 * too.
 */
#include "ShaderParseTestSupport.h"

#include "External/prismal/Library/ShaderTags.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace
{
using namespace Prismal;

std::map<std::string, std::string> ReadBuiltinShaders()
{
    std::map<std::string, std::string> sources;
    // The folder comes from a build-time macro, so the result does not depend on the working
    // directory. Subfolders are not searched, and a missing folder makes the iterator throw.
    const std::filesystem::path folder = std::filesystem::path(MIREL_SOURCE_TREE) / "Content" / "Shaders";
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        if (entry.path().extension() != ".shader")
            continue;
        // Binary mode keeps the line endings as they are stored, so the parser sees the same bytes
        // on each platform.
        std::ifstream file(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        sources[entry.path().filename().string()] = text.str();
    }
    return sources;
}

TEST(BuiltinShaderSources, EveryBuiltinShaderParsesWithoutMessages)
{
    const auto sources = ReadBuiltinShaders();
    // Without this list an empty folder would pass, because the loop below would have nothing to
    // check.
    for (const char* required : {"Font.shader", "Internal-GUITexture.shader", "Internal-GUITextureBlit.shader",
                                 "Internal-GUITextureClip.shader", "Internal-GUITextureClipText.shader",
                                 "Normal-Diffuse.shader", "Normal-VertexLit.shader", "Internal-BlitCopy.shader"})
        EXPECT_EQ(1u, sources.count(required)) << required;
    for (const auto& source : sources)
    {
        SCOPED_TRACE(source.first);
        ParsedShader parsed = ParseText(source.second);
        // The checks below read through the tree, so a missing one ends the test here and the
        // shaders after it are not looked at. The parser's messages are printed with the failure.
        ASSERT_NE(nullptr, parsed.tree) << parsed.Messages();
        // A tree alone is not enough: a single message fails the shader, even if parsing went on
        // after it.
        EXPECT_TRUE(parsed.messages.empty()) << parsed.Messages();
        EXPECT_FALSE(parsed.tree->name.empty());
        EXPECT_FALSE(parsed.tree->subShaders.empty());
        for (const auto& sub : parsed.tree->subShaders)
            EXPECT_FALSE(sub->passes.empty());
    }
}

TEST(BuiltinShaderSources, NamesAndPropertiesThatCallersLookFor)
{
    const auto sources = ReadBuiltinShaders();
    struct Case
    {
        const char* file;
        const char* shaderName;
        const char* property; // a property callers set, or null
    };
    const Case cases[] = {
        {"Font.shader", "GUI/Text Shader", "_Color"},
        {"Internal-GUITextureClipText.shader", "Hidden/Internal-GUITextureClipText", "_Color"},
        {"Internal-GUITextureClip.shader", "Hidden/Internal-GUITextureClip", "_MainTex"},
        {"Normal-Diffuse.shader", "Diffuse", "_Color"},
        {"Internal-BlitCopy.shader", "Hidden/BlitCopy", "_MainTex"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        // Stops before sources.at(), which would throw for a missing file instead of naming it.
        ASSERT_EQ(1u, sources.count(c.file));
        ParsedShader parsed = ParseText(sources.at(c.file));
        ASSERT_NE(nullptr, parsed.tree);
        EXPECT_EQ(c.shaderName, parsed.tree->name);
        const auto& properties = parsed.tree->properties;
        EXPECT_TRUE(std::any_of(properties.begin(), properties.end(),
                                [&](const ParserProperty& p) { return p.name == c.property; }));
    }

    // The text shader blends and reads the font coverage from the texture alpha.
    ParsedShader font = ParseText(sources.at("Font.shader"));
    ASSERT_NE(nullptr, font.tree);
    const ParserPass& pass = PassAt(*font.tree, 0, 0);
    EXPECT_EQ(kBlendSrcAlpha, pass.state.srcBlend);
    EXPECT_EQ(kBlendOneMinusSrcAlpha, pass.state.dstBlend);
    EXPECT_FALSE(pass.state.zWrite);
    EXPECT_EQ(kFogDisabled, pass.state.fogMode);
    ASSERT_EQ(1u, pass.textureStages.size());
    EXPECT_EQ(0x01030000u, pass.textureStages[0].colorCombiner);
    EXPECT_EQ(0x01050107u, pass.textureStages[0].alphaCombiner);
    // Tags are stored as ids on both sides, so the key and the value each go through
    // GetShaderTagID.
    EXPECT_EQ(GetShaderTagID("Transparent"), font.tree->subShaders[0]->tags.at(GetShaderTagID("Queue")));
}
} // namespace
