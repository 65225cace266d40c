// Package recipes compile into bytes the procedural kit links, and a bad recipe names its field.
#include "Platform/ProceduralKit/ProceduralKit.h"
#include "Tools/DataBuilder/ProceduralPackageImporter.h"

#include <gtest/gtest.h>

// Takes a three-node recipe all the way from JSON to pixels: compile, link, load, render. Each
// call needs what the one before it produced, so the steps are ASSERTs: going on after a failure
// would pass on a null handle or an empty package.
TEST(ProceduralPackageRecipe, ACompiledRecipeLinksAndRendersItsOutputs)
{
    // The blend refers to tiles and ramp by name, so both stand before it in the list. The checker
    // takes its cell count from the input cells, which no call here sets, so its default of 2
    // applies.
    const char* recipe = R"({
      "inputs": [{"uid": 7, "name": "cells", "type": "float1", "default": [2]}],
      "nodes": [{"name": "tiles", "kind": "checker", "a": [1, 1, 1, 1], "b": [0, 0, 0, 1], "cells": {"input": "cells"}},
                {"name": "ramp", "kind": "gradient", "from": [0, 0, 0, 1], "to": [1, 1, 1, 1]},
                {"name": "both", "kind": "blend", "first": "tiles", "second": "ramp", "factor": [1], "mode": "multiply"}],
      "outputs": [{"uid": 3, "node": "both"}]})";
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(CompileProceduralPackageRecipe(recipe, bytes, error)) << error;
    SubstanceLinkerContext* context = nullptr;
    SubstanceLinkerHandle* linker = nullptr;
    SubstanceContext* kit = nullptr;
    SubstanceHandle* handle = nullptr;
    ASSERT_EQ(substanceLinkerContextInit(&context, kSubstanceAPIVersion, kSubstancePlatformCode), 0);
    ASSERT_EQ(substanceLinkerHandleInit(&linker, context), 0);
    ASSERT_EQ(substanceLinkerHandlePushAssemblyMemory(linker, bytes.data(), bytes.size()), 0);
    const void* linked = nullptr;
    size_t size = 0;
    ASSERT_EQ(substanceLinkerHandleLink(linker, &linked, &size), 0);
    ASSERT_EQ(substanceContextInit(&kit), 0);
    ASSERT_EQ(substanceHandleInit(&handle, kit, linked, size, nullptr), 0);
    // Four bytes for each of 4 by 4 texels. Two cells over four texels make a cell two texels
    // wide, so texel 0 is in the white cell and texel 2, at byte 8, starts the black one. White
    // times the ramp gives 0.125 * 255 = 31.875, stored as 32.
    uint8_t pixels[4 * 4 * 4];
    ASSERT_EQ(substanceHandleRender(handle, 3, 4, 4, pixels), 0);
    EXPECT_EQ(pixels[0], 32) << "white cell times the ramp's first texel, (0.5 / 4) of the way";
    EXPECT_EQ(pixels[2 * 4], 0) << "black cell";
    // Released in the reverse order of creation: the handle was made from linked bytes that came
    // from the linker, so the linker outlives it.
    substanceHandleRelease(handle);
    substanceContextRelease(kit);
    substanceLinkerHandleRelease(linker);
    substanceLinkerContextRelease(context);
}

// Several recipes also have an empty outputs list, yet the text expected is that of the input or
// node at fault. The blend that names itself shows that a node can read only nodes listed before
// it, which rules out cycles.
TEST(ProceduralPackageRecipe, ABadRecipeNamesTheFieldAndTheReason)
{
    struct Case
    {
        const char* recipe;
        // Looked for anywhere in the error, so a case may give just the telling part.
        const char* message;
    } cases[] = {
        {"[1]", "must be a JSON object"},
        {R"({"outputs": []})", "'outputs': a package needs at least one output"},
        {R"({"inputs": [{"uid": 1, "name": "a", "type": "float9"}], "outputs": []})", "inputs[0].type: 'float9'"},
        {R"({"nodes": [{"name": "n", "kind": "spiral"}], "outputs": []})", "nodes[0].kind: 'spiral'"},
        {R"({"nodes": [{"name": "n", "kind": "uniform", "color": {"input": "nope"}}], "outputs": []})",
         "nodes[0].color: no input named 'nope'"},
        {R"({"nodes": [{"name": "n", "kind": "uniform", "color": [1, 2, 3, 4, 5]}], "outputs": []})",
         "nodes[0].color: must be a list of up to four numbers"},
        {R"({"nodes": [{"name": "n", "kind": "blend", "first": "n", "second": "n", "factor": [1]}], "outputs": []})",
         "nodes[0].first: no earlier node named 'n'"},
        {R"({"nodes": [{"name": "n", "kind": "uniform", "color": [1]}], "outputs": [{"uid": 1, "node": "m"}]})",
         "outputs[0].node: no earlier node named 'm'"},
        {R"({"colour": 1})", "'colour': not a field of a package recipe"},
        {R"({"inputs": [{"uid": 1, "name": "a", "type": "float1"}], "nodes": [{"name": "n", "kind": "image", "image": {"input": "a"}}], "outputs": []})",
         "nodes[0].image: an image node reads {\"input\": name} of an input of type image"},
        {R"({"nodes": [{"name": "n", "kind": "image", "image": [1]}], "outputs": []})", "nodes[0].image: an image node"},
        {"{", "parse error"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.recipe);
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(CompileProceduralPackageRecipe(c.recipe, bytes, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}
