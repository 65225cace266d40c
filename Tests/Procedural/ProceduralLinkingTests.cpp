// Linking: shared packages and records, the package's stored copy, channel layouts per texture,
// missing inputs, and every failure that marks a material broken with its one message.
#include "Tests/Procedural/ProceduralTestSupport.h"

using namespace ProceduralFixture;

namespace
{
// Checks what linking leaves on materials and packages, in success and in failure. Each test makes
// materials over a package, lets the worker link them, and then looks at the shared record, the
// handle, the learned identifiers or the broken state; several go on to System().Update and read
// the uploaded pixels to prove that the link works. Records are shared through a count and may
// point at bytes kept by the package, so the order of linking and destroying materials matters. A
// LogCapture placed before the worker runs shows how many messages the link itself produced.
class ProceduralLinkingTest : public ProceduralTest
{
};

} // namespace

TEST_F(ProceduralLinkingTest, TwoMaterialsOfOnePackageShareOneRecordAndHandle)
{
    SubstanceArchive* package = MakePackage();
    ProceduralMaterial* first = MakeMaterial(package, {{kCheckerOutput}});
    ProceduralMaterial* second = MakeMaterial(package, {{kGradientOutput}});
    LogCapture log;
    // Both materials are made before this single work item, so they are linked in the same batch,
    // and neither has generated anything yet.
    EXPECT_TRUE(System().ProcessOneWorkItem()) << "one batch links both";
    ASSERT_NE(first->GetLinkedData(), nullptr);
    EXPECT_EQ(first->GetLinkedData(), second->GetLinkedData());
    // The count has one share for each material that uses the record.
    EXPECT_EQ(first->GetLinkedData()->shareCount, 2u);
    EXPECT_FALSE(package->IsPushed()) << "the mark lives for one call";
    // Pushed once: the second material's textures kept the package's own UIDs, not renamed ones.
    EXPECT_EQ(second->GetResolvedTextures()[0]->GetSourceUID(), uint32_t(kGradientOutput));
    EXPECT_EQ(log.Count(), 0u);

    // The first material goes before any image has been generated, so the later worker run depends
    // on a handle that must outlive one of its two owners.
    DestroySingleObject(first);
    ASSERT_NE(second->GetSubstanceHandle(), nullptr) << "releasing one share keeps the handle";
    EXPECT_EQ(second->GetLinkedData()->shareCount, 1u);
    RunWorker();
    System().Update(false);
    EXPECT_EQ(UploadsOf(second->GetResolvedTextures()[0]).size(), 2u);
}

TEST_F(ProceduralLinkingTest, AReusableMaterialStoresItsLinkInThePackageAndLaterOnesUseIt)
{
    SubstanceArchive* package = MakePackage();
    // The flag lets a material leave its link in the package and take one from there. Both
    // materials of this test carry it.
    ProceduralMaterial* first = MakeMaterial(package, {{kCheckerOutput}}, ProceduralMaterial::kMayUsePackageLinkedData);
    RunWorker();
    ASSERT_TRUE(package->HasLinkedData());
    // Pointers are compared, not contents: the record uses the package's buffer itself and has no
    // copy of its own.
    EXPECT_EQ(first->GetLinkedData()->bytes, package->GetLinkedData());
    const uint8_t* stored = package->GetLinkedData();
    // Destroying the material must not free the bytes its record points to, as they belong to the
    // package.
    DestroySingleObject(first);
    EXPECT_EQ(package->GetLinkedData(), stored) << "the package keeps its copy";

    ProceduralMaterial* second = MakeMaterial(package, {{kCheckerOutput}}, ProceduralMaterial::kMayUsePackageLinkedData);
    RunWorker();
    EXPECT_EQ(second->GetLinkedData()->bytes, stored) << "not linked again";
    System().Update(false);
    const std::vector<uint8_t> top = TopLevel(UploadsOf(second->GetResolvedTextures()[0]).back());
    // Two cells on eight texels are four wide, so red is 255 at texel 0 and 0 at texel 4. The
    // stored link thus still renders properly after its first user has gone.
    EXPECT_EQ(top[1], 255);
    EXPECT_EQ(top[4 * 4 + 1], 0);
}

TEST_F(ProceduralLinkingTest, ChannelLayoutsFollowEachTexturesFormatAndAlphaSource)
{
    // After the output come the type, the alpha source, the format and the lightmap format. The
    // first texture's alpha source leads to the second one, the third has type 5, and the fourth
    // names a source that does not exist and has lightmap format 3.
    ProceduralMaterial* material = MakeMaterial(
        MakePackage(),
        {{kGradientOutput, 1, 2, 1, 0}, {kAlphaOutput, 2, 0, 1, 0}, {kCheckerOutput, 5, 0, 1, 0}, {kGradientOutput, 0, 9, 1, 3}});
    RunWorker();
    System().Update(false);
    auto top = [&](int i) { return TopLevel(UploadsOf(material->GetResolvedTextures()[size_t(i)]).back()); };
    const std::vector<uint8_t> withAlpha = top(0), ramp = top(1), ownRed = top(2), grey = top(3);
    // The ramp runs vertically, so the first and last rows are enough to show it: the expected
    // alpha is Byte(0.0625) in row 0 and Byte(0.9375) in row 7.
    for (int y : {0, 7})
    {
        // This is the first texel of row y, at 8 texels of 4 bytes a row: byte 0 for row 0 and
        // byte 224 for row 7.
        const size_t at = size_t(y) * 8 * 4;
        // Gradient colour with the ramp's first channel (grey 0 to 1 upwards) as alpha, in A, R, G, B.
        EXPECT_EQ(withAlpha[at + 0], Byte((y + 0.5f) / 8));
        // The gradient runs sideways, so the red of column 0 is the same in both rows while the
        // alpha beside it changes.
        EXPECT_EQ(withAlpha[at + 1], Byte(1 - 0.5f / 8));
        // Type 5 takes alpha from its own first channel.
        EXPECT_EQ(ownRed[at + 0], ownRed[at + 1]);
        // Lightmap format 3 became 4: R 1, G from G, B 1, A 1 with the remap of the floats.
        EXPECT_EQ(grey[at + 0], 255);
        EXPECT_EQ(grey[at + 1], 255);
        // Green is the one channel still read from the image, and a red-to-blue gradient has none,
        // so it is 0 between channels fixed at 255.
        EXPECT_EQ(grey[at + 2], 0);
        EXPECT_EQ(grey[at + 3], 255);
        EXPECT_EQ(ramp[at + 0], 255) << "an alpha source naming no texture keeps its own alpha";
    }
}

TEST_F(ProceduralLinkingTest, AMissingSeedBreaksAMaterialUnlessItFixesSizeAndSeed)
{
    // A package without "$randomseed".
    SubstancePackageWriter writer;
    const float size[4] = {3, 3, 0, 0};
    writer.AddInput(kSizeInput, kSubstanceInteger2, "$outputsize", size);
    writer.AddOutput(kCheckerOutput, writer.AddUniform(SubstancePackageWriter::Value::Of(1, 0, 0, 1)));
    SubstanceArchive* package = MakePackage(writer.Write());
    std::vector<SubstanceInput> inputs = FixtureInputs();
    // Cutting the list to two keeps the size and the seed, so the materials declare a seed that
    // this package does not have.
    inputs.resize(2);
    // The identifiers are filled in by hand, so no extra link is needed to learn them and the one
    // message counted below comes from the link under test.
    for (SubstanceInput& input : inputs)
        input.internalIdentifier = input.name == "$outputsize" ? kSizeInput : kSeedInput;

    LogCapture log;
    // The two materials differ in this flag alone. With size and seed fixed, the seed is not
    // needed as an input and the missing one does no harm.
    ProceduralMaterial* fixed = MakeMaterial(package, {{kCheckerOutput}}, ProceduralMaterial::kConstantSizeAndSeed, inputs);
    ProceduralMaterial* plain = MakeMaterial(package, {{kCheckerOutput}}, 0, inputs);
    RunWorker();
    EXPECT_FALSE(fixed->IsBroken());
    EXPECT_NE(fixed->GetSubstanceHandle(), nullptr);
    EXPECT_TRUE(plain->IsBroken());
    EXPECT_EQ(plain->GetSubstanceHandle(), nullptr);
    // One message in total means that the plain material reported its failure once and the fixed
    // one reported nothing.
    EXPECT_EQ(log.CountMatching(kLogTypeError, "Failed to pack substances (SubstanceInputDesc)"), 1u);
    EXPECT_EQ(log.Count(), 1u);
}

TEST_F(ProceduralLinkingTest, EachLinkFailureLogsItsMessageAndLeavesThePlaceholder)
{
    std::vector<uint8_t> truncated = PackageBytes();
    // Half of a valid package keeps its beginning but loses its end, unlike the noise, which is
    // wrong from the first byte.
    truncated.resize(truncated.size() / 2);
    std::vector<uint8_t> noise(64, 0x5A);
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        int format;
        const char* message;
    } cases[] = {
        {"truncated package", truncated, 1, "Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)"},
        {"not a package", noise, 1, "Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)"},
        {"empty package", {}, 1, "Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<SubstanceInput> inputs = FixtureInputs();
        for (size_t i = 0; i < inputs.size(); ++i)
            inputs[i].internalIdentifier = uint32_t(kSizeInput + i); // no learning link first
        // A new capture for each case keeps the messages of one failure out of the count of the
        // next.
        LogCapture log;
        ProceduralMaterial* material = MakeMaterial(MakePackage(c.bytes), {{kCheckerOutput, 0, 0, c.format}}, 0, inputs);
        RunWorker();
        EXPECT_TRUE(material->IsBroken());
        EXPECT_EQ(log.CountMatching(kLogTypeError, c.message), 1u);
        EXPECT_EQ(log.Count(), 1u);
        EXPECT_EQ(material->GetResolvedTextures()[0]->GetUploadState(), ProceduralTexture::kPlaceholder);
        // The broken mark outlives the failed link: a rebuild is dropped at once and adds no
        // request that would fail again.
        material->RebuildTextures();
        EXPECT_TRUE(System().IsIdle()) << "a broken material asks for nothing more";
    }
}

TEST_F(ProceduralLinkingTest, IdentifiersAreLearnedFromTheStoredIndices)
{
    // The fixture's inputs carry stored indices, and the link looks up the package's identifiers
    // by them. Input 2, for example, ends up with the identifier of the cells input, while the
    // index of input 3 stays 3.
    ProceduralMaterial* material = MakeMaterial(MakePackage(), {{kCheckerOutput}});
    RunWorker();
    const std::vector<SubstanceInput>& inputs = material->GetInputs();
    EXPECT_EQ(inputs[0].internalIdentifier, uint32_t(kSizeInput));
    EXPECT_EQ(inputs[2].internalIdentifier, uint32_t(kCellsInput));
    EXPECT_EQ(inputs[3].internalIndex, 3u);
}
