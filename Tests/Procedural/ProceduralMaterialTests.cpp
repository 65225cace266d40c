// ProceduralMaterial's own rules: value clamping, the "$time" animation rate, resolution, clones
// and what they inherit, relinking on size and seed, and its stored form.
#include "Tests/Procedural/ProceduralTestSupport.h"

#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Shaders/PropertySheet.h"

using namespace ProceduralFixture;

namespace
{
// Tests the rules a material applies to its own inputs, textures and stored data, apart from how
// the queues are run. Values are clamped in place by SubstanceInput, queued or applied through the
// material, and reach FindInput at different times: ApplyInputValue acts at once, while an
// animated time arrives after the worker and an update have run. A clone starts with its source's
// textures and gets its own on the first rebuild, so the order of rebuild, worker and update
// decides which texture its properties name. The stored form is checked by writing one material
// and reading it into a new one.
class ProceduralMaterialTest : public ProceduralTest
{
};

// Builds an input with limits and flags but no name and no enumeration values, which is all that
// ClampValue needs here; the enumeration case adds its values afterwards.
SubstanceInput Input(int type, int internalType, uint32_t flags, float minimum, float maximum)
{
    SubstanceInput input;
    input.type = type;
    input.internalType = internalType;
    input.flags = flags;
    input.minimum = minimum;
    input.maximum = maximum;
    return input;
}
} // namespace

TEST(SubstanceInputClamp, EnumerationsSnapAndNumbersRoundOrClampByKind)
{
    SubstanceInput enumeration = Input(SubstanceInput::kTypeEnum, 4, 0, 0, 0);
    enumeration.enumValues = {{0, "a"}, {1, "b"}, {2, "c"}};
    // In these cases internal type 4 is an integer, 0 a float and 5 an image. The clamped and free
    // variants have the same limits and differ in the kClamp flag alone.
    const SubstanceInput integerClamped = Input(1, 4, SubstanceInput::kClamp, 0, 10);
    const SubstanceInput integerFree = Input(1, 4, 0, 0, 10);
    const SubstanceInput floatClamped = Input(1, 0, SubstanceInput::kClamp, 0, 1);
    const SubstanceInput floatFree = Input(1, 0, 0, 0, 1);
    const SubstanceInput image = Input(1, 5, SubstanceInput::kClamp, 0, 1);
    // An enumeration keeps 2.7 as it stands but turns 5 and -1, which are outside its list, into
    // 0. An integer is rounded with or without the flag, so 9.6 becomes 10, while 12 falls to 10
    // only when clamped. Not-a-number becomes 0 for an integer, and an image keeps its 7 although
    // kClamp is set with a maximum of 1.
    struct Case
    {
        const SubstanceInput* input;
        float in, out;
    } cases[] = {
        {&enumeration, 2.7f, 2.7f}, {&enumeration, 5, 0},      {&enumeration, -1, 0},
        {&integerClamped, 9.6f, 10}, {&integerClamped, 12, 10}, {&integerClamped, -3, 0},
        {&integerFree, 9.6f, 10},   {&integerFree, 12, 12},     {&floatClamped, 1.5f, 1.0f},
        {&floatClamped, -0.5f, 0},  {&floatFree, 1.5f, 1.5f},   {&image, 7, 7},
        {&integerFree, NAN, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "value " << c.in << " of internal type " << c.input->internalType);
        // ClampValue works on the array in place and may touch several components, so it gets all
        // four although the result is read from the first.
        float values[4] = {c.in, 0, 0, 0};
        c.input->ClampValue(values);
        EXPECT_FLOAT_EQ(values[0], c.out);
    }
    // Only the components of the type move: an integer pair rounds two.
    const SubstanceInput pair = Input(1, 8, 0, 0, 0);
    // The pair rounds 1.4 to 1 and 1.6 to 2. The third value, 2.7, lies beyond the two components
    // and must stay as it is.
    float values[4] = {1.4f, 1.6f, 2.7f, 0};
    pair.ClampValue(values);
    EXPECT_FLOAT_EQ(values[0], 1);
    EXPECT_FLOAT_EQ(values[1], 2);
    EXPECT_FLOAT_EQ(values[2], 2.7f);
}

TEST_F(ProceduralMaterialTest, TheTimeInputUpdatesOnlyAfterItsRate)
{
    ProceduralMaterial* material = MakeMaterial(MakePackage(), {{kNoiseOutput}});
    // The first image is generated and integrated now, so the pending counts below start from
    // zero.
    RunWorker();
    System().Update(false);
    ASSERT_EQ(material->GetAnimationUpdateRate(), 42);
    // The rate is in milliseconds, measured from a last time of 1.0: 30 ms is too soon, 42 ms is
    // not yet more than the rate, and 50 ms is. A time of 0.5 lies before the last one, and a
    // clock that has gone back updates at once.
    struct Case
    {
        float time;
        bool updates;
    } cases[] = {{1.03f, false}, {1.042f, false}, {1.05f, true}, {0.5f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "t = " << c.time);
        // Each case starts from the same last time, because a case that updates moves it.
        material->SetLastAnimationTime(1.0f);
        material->UpdateAnimation(c.time);
        EXPECT_EQ(System().GetPendingCount(), c.updates ? 1u : 0u);
        EXPECT_FLOAT_EQ(material->GetLastAnimationTime(), c.updates ? c.time : 1.0f);
        if (c.updates)
        {
            // The request is served so that the next case counts from zero. The update is a flush,
            // which does not animate and so cannot queue a request of its own, and it is after
            // this step that the new time can be read from the input.
            RunWorker();
            System().Update(true);
            EXPECT_FLOAT_EQ(material->FindInput("$time")->value.scalar[0], c.time);
        }
    }
    // A rate of 0 turns the animation off: 9 is far past the last time of 0.5, yet nothing is
    // requested.
    material->SetAnimationUpdateRate(0);
    material->UpdateAnimation(9);
    EXPECT_EQ(System().GetPendingCount(), 0u);
}

TEST_F(ProceduralMaterialTest, MissingTexturesOrPackageBreakTheMaterialExceptWhenBaked)
{
    LogCapture log;
    ProceduralMaterial* noTextures = MakeMaterial(MakePackage(), {});
    EXPECT_TRUE(noTextures->IsBroken());
    // Both calls are dropped for a broken material, so neither a request nor a queued value keeps
    // the system busy.
    noTextures->RebuildTextures();
    noTextures->QueueFloatInput("cells", 3);
    EXPECT_TRUE(System().IsIdle()) << "a broken material's requests are ignored";

    // A null package is accepted when the material is made; resolving it is what marks the
    // material broken.
    ProceduralMaterial* noPackage = MakeMaterial(nullptr, {{kCheckerOutput}});
    EXPECT_TRUE(noPackage->IsBroken());

    // This material is put together by hand with one texture and no package, so its resolution can
    // be run after its loading behaviour has been chosen.
    ProceduralMaterial* baked =
        static_cast<ProceduralMaterial*>(ProduceObjectOfClass<ProceduralMaterial>(kMemShader, kCreateObjectDefault));
    Object::AssignRuntimeInstanceID(baked);
    Adopt(baked);
    baked->Reset();
    // The behaviour must be set before ResolveReferences, which consults it: a baked material does
    // not need a package, so the missing one does not break it.
    baked->SetLoadingBehavior(ProceduralMaterial::kBakeAndKeep);
    baked->GetTextureReferences().push_back(PPtr<ProceduralTexture>(MakeTexture({kCheckerOutput})));
    baked->ResolveReferences(0);
    EXPECT_FALSE(baked->IsBroken());
    EXPECT_NE(baked->GetResolvedTextures()[0], nullptr);
    // Resolving also ties the texture back to its material, so ownership works without a package
    // too.
    EXPECT_EQ(baked->GetResolvedTextures()[0]->GetOwnerMaterial(), baked);
    EXPECT_EQ(log.Count(), 0u) << "resolution reports nothing";
}

TEST_F(ProceduralMaterialTest, AClonedMaterialRebindsItsPropertiesToItsOwnTextures)
{
    ProceduralMaterial* source = MakeMaterial(MakePackage(), {{kCheckerOutput}}, ProceduralMaterial::kConstantSizeAndSeed);
    RunWorker();
    System().Update(false);
    ProceduralTexture* inherited = source->GetResolvedTextures()[0];
    const int mainTex = FastPropertyName::GetID("_MainTex");
    source->GetSavedProperties().m_TexEnvs[mainTex] = MirelTexEnv(); // as its shader would declare it
    // The source's property names the source's own texture. The clone inherits this value, and it
    // is the one that must be replaced later.
    source->SetTexture(mainTex, inherited->GetInstanceID());

    Material* instance = Material::GetInstantiatedMaterial(source, 77, true);
    ASSERT_NE(instance, source);
    Adopt(instance);
    ASSERT_EQ(instance->GetClassID(), ProceduralMaterial::GetClassIDStatic());
    ProceduralMaterial* clone = static_cast<ProceduralMaterial*>(instance);
    EXPECT_EQ(clone->GetFlags() & 0xA8u, 0x88u) << "0x80 and 0x8 set, 0x20 cleared";
    EXPECT_EQ(clone->GetOwnerRenderer(), 77);
    // Cloning alone changes no texture: until its first rebuild the clone draws with the source's
    // image.
    EXPECT_EQ(clone->GetTextureInstanceID(mainTex), inherited->GetInstanceID());

    clone->RebuildTextures();
    // The clone's own texture exists only after RebuildTextures, so the list is read again here
    // and not before.
    ProceduralTexture* own = clone->GetResolvedTextures()[0];
    ASSERT_NE(own, inherited);
    Adopt(own);
    EXPECT_EQ(own->GetOwnerMaterial(), clone);
    EXPECT_EQ(own->GetSourceTextureID(), inherited->GetTextureID());
    // The flag puts the rebinding off. The new texture has no generated image yet, so the property
    // keeps naming the inherited one until the update below has integrated the clone's own.
    EXPECT_TRUE(own->GetFlags() & ProceduralTexture::kRebindMaterial);
    RunWorker();
    System().Update(false);
    EXPECT_EQ(clone->GetTextureInstanceID(mainTex), own->GetInstanceID()) << "rebound once it has pixels";
    EXPECT_FALSE(own->GetFlags() & ProceduralTexture::kRebindMaterial);
    // Rebinding works on the clone's properties, so the source still names its own texture.
    EXPECT_EQ(source->GetTextureInstanceID(mainTex), inherited->GetInstanceID());
}

TEST_F(ProceduralMaterialTest, ANewSeedRelinksAMaterialLinkedWithFixedSizeAndSeed)
{
    ProceduralMaterial* material = MakeMaterial(MakePackage(), {{kNoiseOutput}}, ProceduralMaterial::kConstantSizeAndSeed);
    RunWorker();
    // The pointer is kept to tell whether a later change has replaced the link.
    SubstanceLinkedData* first = material->GetLinkedData();
    ASSERT_NE(first, nullptr);
    SubstanceValue value;
    value.scalar[0] = 3;
    material->ApplyInputValue("cells", value);
    EXPECT_EQ(material->GetLinkedData(), first) << "other inputs do not relink";
    value.scalar[0] = 9;
    // The seed was fixed into the first link, so a new value cannot simply be sent to it. The
    // material drops the flag and links again within this call, with no worker run in between.
    material->ApplyInputValue("$randomseed", value);
    EXPECT_FALSE(material->GetFlags() & ProceduralMaterial::kConstantSizeAndSeed);
    ASSERT_NE(material->GetLinkedData(), nullptr);
    EXPECT_NE(material->GetSubstanceHandle(), nullptr);
    EXPECT_NE(material->FindInput("$randomseed")->internalIndex, SubstanceInput::kIndexNotFound)
        << "the seed is an input of the new link";
}

TEST_F(ProceduralMaterialTest, ItsStoredFormRoundTripsAndMovesTheLegacyBit)
{
    ProceduralMaterial* material = MakeMaterial(MakePackage(), {{kCheckerOutput}});
    // The input gets a set and a list with contents, so the test covers containers inside an input
    // as well as plain numbers.
    material->GetInputs()[2].alteredTexturesUID = {kCheckerOutput};
    material->GetInputs()[2].enumValues = {{3, "three"}};
    // The legacy bit is written together with an ordinary one, to show that reading removes the
    // first and keeps the second.
    material->SetFlags(ProceduralMaterial::kLegacyGenerateAtLoad | ProceduralMaterial::kReadable);
    // The behaviour is stored explicitly. When the data is read, this value takes precedence over
    // whatever the legacy bit would have chosen.
    material->SetLoadingBehavior(ProceduralMaterial::kDoNothing);
    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter cacher(bytes);
        BinaryWriteTransfer transfer(cacher, 0);
        material->Transfer(transfer);
        // Writing is completed, and the writer goes out of scope, before the bytes are read below,
        // so the reader gets the whole stream and its final size.
        transfer.CompleteWriting();
    }
    // The data is read into a new material, so the values checked below come from the stream and
    // not from the material that was written.
    ProceduralMaterial* read =
        static_cast<ProceduralMaterial*>(ProduceObjectOfClass<ProceduralMaterial>(kMemShader, kCreateObjectDefault));
    Object::AssignRuntimeInstanceID(read);
    Adopt(read);
    {
        MemoryCacheReader cacher(bytes.data(), bytes.size());
        BinaryReadTransfer transfer(cacher, 0, bytes.size(), 0);
        read->Transfer(transfer);
        transfer.End();
    }
    // Equality with the single bit proves both halves: the legacy bit is gone and kReadable has
    // survived.
    EXPECT_EQ(read->GetFlags(), uint32_t(ProceduralMaterial::kReadable));
    EXPECT_EQ(read->GetLoadingBehavior(), ProceduralMaterial::kDoNothing) << "a stored behaviour is read over the bit";
    ASSERT_EQ(read->GetInputs().size(), 4u);
    EXPECT_EQ(read->GetInputs()[2].name, "cells");
    EXPECT_EQ(read->GetInputs()[2].alteredTexturesUID, std::set<uint32_t>{kCheckerOutput});
    EXPECT_EQ(read->GetInputs()[2].enumValues[0].text, "three");
    // Of the two bits in the mask 0xC, just kMustSend may be set on the input after reading.
    EXPECT_EQ(read->GetInputs()[2].flags & 0xCu, uint32_t(SubstanceInput::kMustSend));
    EXPECT_EQ(read->GetTextureReferences().size(), 1u);
}
