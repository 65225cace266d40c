/*
 * Checks the two-way mapping between key codes and key names. KeyToString gives the name of a code
 * and StringToKey leads back; a failed lookup yields an empty string or 0. Both read maps shared
 * by the whole process, which InitializeKeyNames builds and CleanupKeyNames drops, so the fixture
 * initialises them before each of its tests. The last test takes the maps down and builds them
 * again, and it leaves them built.
 */
#include "Runtime/BaseClasses/KeyCode.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
class KeyNamesTest : public ::testing::Test
{
protected:
    // Calling this before each test does no harm, because maps that already exist are kept.
    void SetUp() override { InitializeKeyNames(); }
};

// Codes of the keyboard and mouse range that carry no name.
bool IsUnnamedCode(int code)
{
    // These ranges hold 92 codes. Code 37 is where "%" would be, and 65 to 90 are the capital
    // letters in ASCII; letter keys use the small letters at 97 to 122.
    return (code >= 0 && code <= 7) || code == 10 || code == 11 || (code >= 14 && code <= 18) ||
           (code >= 20 && code <= 26) || (code >= 28 && code <= 31) || code == 37 || (code >= 65 && code <= 90) ||
           (code >= 123 && code <= 126) || (code >= 128 && code <= 159) || (code >= 297 && code <= 299);
}
} // namespace

TEST_F(KeyNamesTest, EveryCodeRoundTripsThroughItsNameAndUnnamedCodesHaveNone)
{
    std::set<std::string> names;
    int keyboardAndMouseNames = 0;
    int joystickNames = 0;
    for (int code = 0; code < kKeyCodeCount; ++code)
    {
        SCOPED_TRACE(code);
        std::string name = KeyToString(code);
        if (IsUnnamedCode(code))
        {
            EXPECT_EQ("", name);
            continue;
        }
        ASSERT_FALSE(name.empty());
        EXPECT_EQ(code, StringToKey(name)) << name;
        // Names must be unique, since StringToKey can return only one code for a name.
        EXPECT_TRUE(names.insert(name).second) << "duplicate name " << name;
        if (code < kKeyCodeJoystickButton0)
            ++keyboardAndMouseNames;
        else
            ++joystickNames;
    }
    // There are 330 codes below the first joystick button, and 330 - 92 unnamed ones leaves 238.
    // The joystick part is 20 buttons for any joystick plus 20 for each of 11 numbered ones: 20 *
    // 12 = 240.
    EXPECT_EQ(238, keyboardAndMouseNames);
    EXPECT_EQ(240, joystickNames);
    EXPECT_EQ("", KeyToString(kKeyCodeCount));
    EXPECT_EQ("", KeyToString(-1));
}

TEST_F(KeyNamesTest, NamesMatchTheTable)
{
    struct Case
    {
        int code;
        const char* name;
    };
    // Samples both ends of the regular runs. Numbered joystick buttons follow 350 + 20 * (joystick
    // - 1) + button, so joystick 11 button 19 is 350 + 200 + 19 = 569.
    const Case cases[] = {
        {8, "backspace"},       {9, "tab"},           {12, "clear"},
        {13, "return"},         {19, "pause"},        {27, "escape"},
        {32, "space"},          {33, "!"},            {36, "$"},
        {38, "&"},              {48, "0"},            {57, "9"},
        {64, "@"},              {91, "["},            {96, "`"},
        {97, "a"},              {122, "z"},           {127, "delete"},
        {160, "world 0"},       {255, "world 95"},    {256, "[0]"},
        {265, "[9]"},           {266, "[.]"},         {267, "[/]"},
        {268, "[*]"},           {269, "[-]"},         {270, "[+]"},
        {271, "enter"},         {272, "equals"},      {273, "up"},
        {274, "down"},          {275, "right"},       {276, "left"},
        {277, "insert"},        {278, "home"},        {279, "end"},
        {280, "page up"},       {281, "page down"},   {282, "f1"},
        {296, "f15"},           {300, "numlock"},     {301, "caps lock"},
        {302, "scroll lock"},   {303, "right shift"}, {304, "left shift"},
        {305, "right ctrl"},    {306, "left ctrl"},   {307, "right alt"},
        {308, "left alt"},      {309, "right cmd"},   {310, "left cmd"},
        {311, "left super"},    {312, "right super"}, {313, "alt gr"},
        {314, "compose"},       {315, "help"},        {316, "print screen"},
        {317, "sys req"},       {318, "break"},       {319, "menu"},
        {320, "power"},         {321, "euro"},        {322, "undo"},
        {323, "mouse 0"},       {329, "mouse 6"},     {330, "joystick button 0"},
        {349, "joystick button 19"}, {350, "joystick 1 button 0"}, {569, "joystick 11 button 19"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.name, KeyToString(c.code));
        EXPECT_EQ(c.code, StringToKey(c.name));
    }
}

// Near misses must fail rather than match loosely: wrong case, a trailing space, a code without a
// name. Joystick numbers start at 1, so "joystick 0 button 0" is unknown too.
TEST_F(KeyNamesTest, LookupIsExactAndCaseSensitive)
{
    EXPECT_EQ(0, StringToKey("Mouse 0"));
    EXPECT_EQ(0, StringToKey("Space"));
    EXPECT_EQ(0, StringToKey("space "));
    EXPECT_EQ(0, StringToKey("A"));
    EXPECT_EQ(0, StringToKey("%"));
    EXPECT_EQ(0, StringToKey("joystick 0 button 0"));
    EXPECT_EQ("", KeyToString(65));
    EXPECT_EQ("a", KeyToString(97));
}

// Code 0 doubles as "no key" and as the answer for an unknown name, so an unset button survives
// being stored and read back.
TEST_F(KeyNamesTest, CodeZeroAndTheEmptyNameMapToEachOther)
{
    EXPECT_EQ("", KeyToString(0));
    EXPECT_EQ(0, StringToKey(""));
    EXPECT_EQ(0, StringToKey(KeyToString(0)));
}

// Uses no fixture, because it controls the lifetime of the maps itself. Lookups between cleanup
// and the next initialisation must answer as for unknown keys and not touch the dropped maps.
TEST(KeyNamesLifetime, LookupsWithoutMapsAreEmptyAndStartUpAfterCleanupRebuildsThem)
{
    InitializeKeyNames();
    CleanupKeyNames();
    EXPECT_EQ("", KeyToString(97));
    EXPECT_EQ(0, StringToKey("a"));

    InitializeKeyNames();
    EXPECT_EQ("a", KeyToString(97));
    EXPECT_EQ(97, StringToKey("a"));

    // A second initialisation keeps the maps as they are.
    InitializeKeyNames();
    EXPECT_EQ(274, StringToKey("down"));
}
