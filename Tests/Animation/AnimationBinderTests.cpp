/*
 * Checks how animation curves are identified and how they are bound to the objects they drive. The
 * hash and lookup tests stand alone, while the others use a three-level hierarchy built before
 * each test and destroyed after it. Curve identifiers go into a lookup that numbers them, and
 * binding turns them into records, removes the ones that fail and renumbers the rest to match the
 * record array. Single attributes are also bound straight to one component, to show how the packed
 * type word is laid out. The blend shape count function is global, so the test that installs one
 * also clears it.
 */
#include "Runtime/Animation/AnimationBinder.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Tests/Animation/AnimationTestScene.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
// The System V ABI's reference routine, written from its published form.
uint32_t ReferenceElfHash(const char* name)
{
    unsigned long h = 0, g;
    while (*name)
    {
        // The cast through signed char makes bytes from 0x80 up subtract: 0xe9 adds -23, not 233.
        // Where unsigned long has 64 bits this also fills the upper half, which never moves back
        // down and is cut off by the final conversion to 32 bits.
        h = (h << 4) + (unsigned long)(long)(signed char)*name++;
        if ((g = h & 0xf0000000UL) != 0)
            h ^= g >> 24;
        // Clears bits 28 to 31 once they have been folded in, so the returned hash always fits in
        // 28 bits. When nothing was folded g is 0 and this changes nothing.
        h &= ~g;
    }
    return uint32_t(h);
}

// A small hierarchy: Root / Truck (renderer) / Wheel.
class BinderFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Root = MakeObject("Root", nullptr);
        m_Truck = MakeObject("Truck", m_Root);
        m_Wheel = MakeObject("Wheel", m_Truck);
        // The renderer sits on Truck and the class 137 component on Wheel, so a path of "Truck"
        // with a material attribute has something to reach.
        m_Renderer = AddComponent(*m_Truck->GetGameObject(), 23);
        m_Skinned = AddComponent(*m_Wheel->GetGameObject(), 137);
    }
    // The hierarchy is released through its root alone, so an object that a test makes outside
    // m_Root needs its own cleanup.
    void TearDown() override { DestroyObjectHighLevel(m_Root->GetGameObject(), true); }

    Transform* MakeObject(const char* name, Transform* parent) { return animtest::MakeObject(name, parent, false); }

    Transform* m_Root = nullptr;
    Transform* m_Truck = nullptr;
    Transform* m_Wheel = nullptr;
    Component* m_Renderer = nullptr;
    Component* m_Skinned = nullptr;
};

// Ignores its argument, so the count is 5 without any mesh being set up.
int FiveBlendShapes(Object&) { return 5; }
} // namespace

TEST(CurveID, HashIsElfOfPathXorClassXorElfOfAttribute)
{
    // The samples cover the empty string, which hashes to 0, a text long enough to fold its high
    // bits, and bytes above 0x7f, where signed and unsigned characters give different hashes.
    const char* texts[] = {"", "a", "Truck/Wheel", "m_LocalPosition.x", "a very long path that folds its high nibbles / \xe9\xff"};
    for (const char* text : texts)
        EXPECT_EQ(ElfHash(text), ReferenceElfHash(text)) << text;
    const CurveID id("Truck/Wheel", 4, "m_LocalRotation", PPtr<MonoScript>());
    EXPECT_EQ(id.hash, ReferenceElfHash("Truck/Wheel") ^ 4u ^ ReferenceElfHash("m_LocalRotation"));
    // The set's empty and deleted markers are never a real hash.
    EXPECT_EQ(CurveID("", 0, "", PPtr<MonoScript>()).hash, 2u);
    // The three parts combine to 0 in the case above and to 1 here, and both come out as 2.
    // Distinct identifiers can therefore share a hash, and equality must not rest on it alone.
    EXPECT_EQ(CurveID("", 1, "", PPtr<MonoScript>()).hash, 2u);
}

// Inserting a known identifier returns its old number instead of a new one, and a lookup that
// finds nothing returns -1.
TEST(CurveID, LookupNumbersByFirstInsertion)
{
    CurveIDLookup lookup;
    const CurveID a("", 4, "m_LocalPosition", PPtr<MonoScript>());
    const CurveID b("Wheel", 4, "m_LocalPosition", PPtr<MonoScript>());
    EXPECT_EQ(lookup.Insert(a), 0);
    EXPECT_EQ(lookup.Insert(b), 1);
    EXPECT_EQ(lookup.Insert(a), 0);
    lookup.Erase(a);
    EXPECT_EQ(lookup.Find(a), -1);
    EXPECT_EQ(lookup.Find(b), 1);
    // Erasing leaves a gap: b keeps 1 and the newcomer gets 2, although only one entry was left.
    // Numbers are not positions until binding has renumbered them.
    EXPECT_EQ(lookup.Insert(CurveID("x", 4, "y", PPtr<MonoScript>())), 2);
}

// Class 21 attributes are bound through the renderer that carries the materials. An optional
// "[n]." prefix picks the material, and the suffix picks the kind and component: r, g, b and a
// give 0 to 3, while scale.x gives 0 and offset.y gives 3. "[2]Color" fails because no dot follows
// the bracket, and "_Color.q" because q is no channel.
TEST_F(BinderFixture, MaterialAttributesFollowTheRules)
{
    struct Case
    {
        const char* attribute;
        bool bound;
        int kind;
        int component;
        int material;
        const char* property;
    };
    const Case cases[] = {
        {"_Color.a", true, kBindMaterialColor, 3, 0, "_Color"},
        {"_Color.r", true, kBindMaterialColor, 0, 0, "_Color"},
        {"_Color.g", true, kBindMaterialColor, 1, 0, "_Color"},
        {"_Glossiness", true, kBindMaterialFloat, 0, 0, "_Glossiness"},
        {"_MainTex.rotation", true, kBindMaterialUVRotation, 0, 0, "_MainTex"},
        {"[1]._MainTex.offset.y", true, kBindMaterialScaleAndOffset, 3, 1, "_MainTex"},
        {"_MainTex.scale.x", true, kBindMaterialScaleAndOffset, 0, 0, "_MainTex"},
        {"[2]Color", false, 0, 0, 0, ""},
        {"_Color.q", false, 0, 0, 0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        BoundCurve bound;
        ASSERT_EQ(GetAnimationBinder().BindCurveToTarget(21, *m_Renderer, c.attribute, bound), c.bound);
        if (!c.bound)
            continue;
        EXPECT_EQ(BoundCurveKindOf(bound.targetType), c.kind);
        EXPECT_EQ(BoundCurveComponent(bound.targetType), c.component);
        // For material curves targetPtr holds the material's index as an integer, not an address,
        // so it must not be dereferenced.
        EXPECT_EQ(intptr_t(bound.targetPtr), c.material);
        EXPECT_EQ(BoundCurvePropertyID(bound.targetType), FastPropertyName(c.property).index);
    }
}

TEST_F(BinderFixture, BlendShapeIndicesOutOfRangeLogOneError)
{
    SetBlendShapeCountFunction(&FiveBlendShapes);
    struct Case
    {
        const char* attribute;
        bool bound;
        const char* message;
    };
    // With five shapes, 4 is the last valid index. The index is stored above the low four bits of
    // targetType, which leaves 28 bits, hence the second limit of 268435456, or 2 to the power 28.
    // An index of -1 is reported against that limit rather than against the renderer's count.
    const Case cases[] = {
        {"blendShapeWeights[4]", true, nullptr},
        {"blendShapeWeights[5]", false, "BlendShape curve index (5) on AnimationClip is higher than total BlendShape count (5) on renderer"},
        {"blendShapeWeights[-1]", false,
         "BlendShape curve index (-1) on AnimationClip is higher than total supported BlendShape count (268435456) on renderer"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        LogCapture log;
        BoundCurve bound;
        EXPECT_EQ(GetAnimationBinder().BindCurveToTarget(137, *m_Skinned, c.attribute, bound), c.bound);
        EXPECT_EQ(log.Count(), c.message ? 1u : 0u);
        if (c.message)
            EXPECT_NE(log.Entries()[0].message.find(c.message), std::string::npos) << log.Entries()[0].message;
        else
            EXPECT_EQ(bound.targetType, (4u << 4) | kBindBlendShape);
    }
    SetBlendShapeCountFunction(nullptr);
}

// Seven identifiers go in and five survive: "Missing" names no object and "m_NoSuchField" names no
// field. Both are erased from the lookup as well, so its size still equals the number of records.
TEST_F(BinderFixture, BindCurvesBindsTransformsAndDropsTheRest)
{
    CurveIDLookup ids;
    PPtr<MonoScript> none;
    ids.Insert(CurveID("Truck", 4, "m_LocalPosition", none));
    ids.Insert(CurveID("Missing", 4, "m_LocalPosition", none));
    ids.Insert(CurveID("Truck/Wheel", 4, "m_LocalRotation", none));
    ids.Insert(CurveID("", 4, "m_LocalPosition.x", none));
    ids.Insert(CurveID("Truck", 21, "_Color.a", none));
    ids.Insert(CurveID("Truck", 4, "m_NoSuchField", none));
    ids.Insert(CurveID("Truck", 21, "_Color.b", none));

    dynamic_array<BoundCurve> curves;
    std::vector<BoundMaterial> materials;
    std::vector<Transform*> roots;
    uint32_t mask = 0;
    GetAnimationBinder().BindCurves(ids, *m_Root, curves, materials, roots, mask);

    ASSERT_EQ(curves.size(), 5u);
    EXPECT_EQ(ids.size(), 5u);
    // Every remaining ID's index is its record's position.
    for (auto& entry : ids.GetMap())
    {
        SCOPED_TRACE(entry.first.attribute);
        ASSERT_GE(entry.second, 0);
        ASSERT_LT(size_t(entry.second), curves.size());
        EXPECT_NE(curves[size_t(entry.second)].targetType, 0u);
    }
    const BoundCurve& position = curves[size_t(ids.Find(CurveID("Truck", 4, "m_LocalPosition", none)))];
    EXPECT_EQ(BoundCurveKindOf(position.targetType), kBindTransformPosition);
    EXPECT_EQ(position.targetPtr, &m_Truck->GetLocalPosition());
    EXPECT_EQ(position.targetInstanceID, m_Truck->GetInstanceID());
    // A whole vector gets a transform kind of its own, while a single lane is bound as a plain
    // float whose pointer addresses x inside the stored position.
    const BoundCurve& x = curves[size_t(ids.Find(CurveID("", 4, "m_LocalPosition.x", none)))];
    EXPECT_EQ(BoundCurveKindOf(x.targetType), kBindFloat);
    EXPECT_EQ(x.targetPtr, &m_Root->GetLocalPosition().x);
    EXPECT_EQ(mask, uint32_t(kAnimatesPosition | kAnimatesRotation));
    // Both material curves share one (material, renderer) pair.
    ASSERT_EQ(materials.size(), 1u);
    EXPECT_EQ(materials[0].renderer, m_Renderer);
    // The root itself is animated, so it is the only affected root.
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0], m_Root);

    CurveIDLookup unbindable;
    unbindable.Insert(CurveID("Nowhere", 4, "m_LocalPosition", none));
    // The output containers still hold the first call's results. Finding them empty afterwards
    // shows that binding resets them even when nothing binds.
    GetAnimationBinder().BindCurves(unbindable, *m_Root, curves, materials, roots, mask);
    EXPECT_TRUE(curves.empty());
    EXPECT_EQ(unbindable.size(), 0u);
    EXPECT_TRUE(roots.empty());
}
