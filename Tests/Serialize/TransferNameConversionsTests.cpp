/*
 * Tests the registry that maps stored type and field names to current ones, first on a local
 * instance and then on the global one that holds the serialized-file conversions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Serialize/TransferNameConversions.h"

namespace
{
TEST(TransferNameConversions, EqualKeysKeepRegistrationOrderAndRenamesAreASet)
{
    TransferNameConversions registry;
    registry.AddTypeConversion("Generic Mono", "GUIStyle");
    registry.AddTypeConversion("A", "first");
    registry.AddTypeConversion("Generic Mono", "RectOffset");
    registry.AddTypeConversion("Generic Mono", "GUIStyleState");
    std::vector<std::string> accepted;
    auto range = registry.GetTypeConversions().equal_range("Generic Mono");
    for (auto it = range.first; it != range.second; ++it)
        accepted.push_back(it->second);
    EXPECT_EQ(accepted, (std::vector<std::string>{"GUIStyle", "RectOffset", "GUIStyleState"}));
    // "A" was registered second yet comes first: registration order counts just among equal keys.
    EXPECT_STREQ(registry.GetTypeConversions().begin()->first, "A") << "ordered byte-wise by stored name";

    // Keys are compared by content, not by pointer.
    std::string className = "PhysicMaterial";
    registry.Add("PhysicMaterial", "bouncyness", "bounciness");
    registry.Add(className.c_str(), "bouncyness", "bounciness");
    ASSERT_EQ(registry.GetFieldRenames().size(), 1u);
    EXPECT_EQ(registry.GetFieldRenames().begin()->second.size(), 1u);
    // The class and the third argument pick the entry, the second argument joins its set: the
    // repeated "bouncyness" left one element, "bouncy" makes two.
    registry.Add("PhysicMaterial", "bouncy", "bounciness");
    EXPECT_EQ(registry.GetFieldRenames().begin()->second.size(), 2u);
}

TEST(TransferNameConversions, SerializedFileConversionsAreRegistered)
{
    size_t before = GetTransferNameConversions().GetTypeConversions().size();
    RegisterTypeNameConversions();
    const auto& conversions = GetTransferNameConversions().GetTypeConversions();
    // Compared with the size before the call because the global registry may already hold entries.
    // A conversion added or removed changes the 28.
    EXPECT_EQ(conversions.size(), before + 28);
    EXPECT_STREQ(conversions.find("UniqueIdentifier")->second, "GUID");
}
} // namespace
