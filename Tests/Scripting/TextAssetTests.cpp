// TextAsset: storing text as is or without the bytes the runtime cannot read, its empty class
// name, and a stream that reads back to the same bytes with the padding after each string.
#include "Tests/Scripting/ScriptingTestHost.h"

#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// The caller owns the returned asset and ends it with DestroySingleObject. A failed creation is
// reported with EXPECT because ASSERT cannot be used in a function that returns a value, so null
// can come back and each test checks for it again.
TextAsset* NewTextAsset()
{
    TextAsset* asset = dynamic_pptr_cast<TextAsset>(Object::Produce(TextAsset::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_NE(asset, nullptr);
    if (asset)
        asset->Reset();
    return asset;
}
} // namespace

TEST(TextAsset, SetTextDropsHighBytesOnlyFromTextTheRuntimeCannotRead)
{
    struct Case
    {
        const char* label;
        std::string text;
        bool keepAsIs;
        std::string stored;
    };
    // In the first two rows \xE9 opens a three-byte sequence that the following space cannot
    // continue, which makes the text invalid UTF-8. The last literal is split because "\xFFb"
    // would be read as one longer hex escape.
    const Case cases[] = {
        {"invalid UTF-8 loses its high bytes", "caf\xE9 ok", false, "caf ok"},
        {"kept as is", "caf\xE9 ok", true, "caf\xE9 ok"},
        {"valid multi-byte UTF-8 stays", "caf\xC3\xA9 \xE2\x82\xAC", false, "caf\xC3\xA9 \xE2\x82\xAC"},
        {"byte 127 goes with the rest", std::string("a\x7F\xFF" "b"), false, "ab"},
    };
    TextAsset* asset = NewTextAsset();
    ASSERT_NE(asset, nullptr);
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.label);
        EXPECT_TRUE(test.keepAsIs ? asset->SetScriptText(test.text, true) : asset->SetText(test.text));
        EXPECT_EQ(asset->GetScript(), test.stored);
    }
    EXPECT_EQ(asset->GetScriptClassName(), "");
    DestroySingleObject(asset);
}

TEST(TextAsset, TheStreamPadsEachStringAndReadsBackToTheSameBytes)
{
    TextAsset* asset = NewTextAsset();
    ASSERT_NE(asset, nullptr);
    asset->SetName("notes");
    // The explicit length keeps the zero byte and what follows it; without it the string would end
    // after "ab".
    asset->SetScript(std::string("ab\0c\xFF", 5));
    asset->SetPathName("Assets/n.txt");
    dynamic_array<uint8_t> bytes;
    WriteObjectToVector(*asset, bytes, 0);
    // name (4 + 5, padded to 12), script (4 + 5, padded to 12), path (4 + 12).
    ASSERT_EQ(bytes.size(), 12u + 12u + 16u);
    // The script's length sits at 12 and its bytes start at 16, so 'c' is at 19, after 'a', 'b'
    // and the zero. The five bytes end at 20, and 21 to 23 are padding.
    int32_t length;
    std::memcpy(&length, &bytes[12], 4);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(bytes[16 + 3], 'c');
    EXPECT_EQ(bytes[16 + 5], 0); // padding

    TextAsset* copy = NewTextAsset();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(ReadObjectFromVector(*copy, bytes, 0));
    EXPECT_EQ(copy->GetScript(), asset->GetScript());
    EXPECT_EQ(copy->GetPathName(), "Assets/n.txt");
    EXPECT_STREQ(copy->GetName(), "notes");
    dynamic_array<uint8_t> again;
    WriteObjectToVector(*copy, again, 0);
    // Writing the copy again also compares the lengths and padding, which the getters above cannot
    // show.
    EXPECT_TRUE(again.size() == bytes.size() && std::memcmp(again.data(), bytes.data(), bytes.size()) == 0);

    TypeTree tree;
    GenerateTypeTree(*asset, tree, 0);
    EXPECT_EQ(tree.m_Type, "TextAsset");
    const TypeTree* script = FindTypeTreeNodeByPath(tree, "m_Script");
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->m_Type, "string");
    EXPECT_EQ(script->m_MetaFlag & 1u, 1u);
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_Script.Array")->m_MetaFlag & 1u, 1u);
    EXPECT_NE(FindTypeTreeNodeByPath(tree, "m_PathName"), nullptr);
    DestroySingleObject(asset);
    DestroySingleObject(copy);
}
