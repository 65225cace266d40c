// The class list registers a class and its transfer in one line: every concrete class that can be
// produced can also be written and read back.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/TransferFunctionTable.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

TEST(ClassList, EveryConcreteClassButTheRuntimeOnlyManagersHasATransfer)
{
    // Classes with no fields of their own in files: they are created at run time only.
    const std::set<int> runtimeOnly = {9 /* GameManager */, 18 /* EditorExtension */, 98 /* DelayedCallManager */};
    std::vector<int> concrete;
    Object::FindAllDerivedClasses(0, concrete, true);
    ASSERT_GT(concrete.size(), 60u);
    for (int classID : concrete)
    {
        SCOPED_TRACE(Object::ClassIDToString(classID));
        if (runtimeOnly.count(classID))
            continue;
        EXPECT_NE(FindObjectTransferFunctions(classID), nullptr);
    }
    for (int classID : runtimeOnly)
        EXPECT_TRUE(Object::ClassIDExists(classID)) << classID;
}

TEST(ClassList, AFieldlessGlobalManagerStreamsNothing)
{
    // MasterServerInterface (155) keeps nothing in files: its type tree is rooted at its own name
    // and holds what its base streams, which is nothing.
    Object* standIn = Object::Produce(155, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(standIn, nullptr);
    TypeTree tree;
    GenerateTypeTree(*standIn, tree, 0);
    EXPECT_EQ(tree.m_Type, "MasterServerInterface");
    EXPECT_TRUE(tree.m_Children.empty());
    DestroySingleObject(standIn);
}
