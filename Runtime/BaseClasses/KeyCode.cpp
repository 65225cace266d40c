/*
 * Builds a two-way table between key codes and their names and answers lookups in either
 * direction. InitializeKeyNames fills the code-to-name map range by range, then derives the
 * name-to-code map from it, so each name is written in one place. Before that call, and again
 * after CleanupKeyNames, the lookups find no maps and answer with the empty string or 0.
 */
#include "Runtime/BaseClasses/KeyCode.h"

#include <cstdio>
#include <map>

namespace
{
typedef std::map<int, std::string> KeyToNameMap;
typedef std::map<std::string, int> NameToKeyMap;

// Both maps live from the InputManager class's post-initialise callback to its clean-up
// callback; in between they are read-only.
KeyToNameMap* gKeyToName = nullptr;
NameToKeyMap* gNameToKey = nullptr;
bool gKeyNamesInitialized = false;

struct NamedKey
{
    int code;
    const char* name;
};

// Named keys outside the generated ranges, in ascending code order.
const NamedKey kSpecialKeysLow[] = {
    {8, "backspace"}, {9, "tab"}, {12, "clear"}, {13, "return"}, {19, "pause"}, {27, "escape"}, {32, "space"},
};

const NamedKey kSpecialKeysHigh[] = {
    {266, "[.]"},          {267, "[/]"},         {268, "[*]"},          {269, "[-]"},          {270, "[+]"},
    {271, "enter"},        {272, "equals"},      {273, "up"},           {274, "down"},         {275, "right"},
    {276, "left"},         {277, "insert"},      {278, "home"},         {279, "end"},          {280, "page up"},
    {281, "page down"},    {300, "numlock"},     {301, "caps lock"},    {302, "scroll lock"},  {303, "right shift"},
    {304, "left shift"},   {305, "right ctrl"},  {306, "left ctrl"},    {307, "right alt"},    {308, "left alt"},
    {309, "right cmd"},    {310, "left cmd"},    {311, "left super"},   {312, "right super"},  {313, "alt gr"},
    {314, "compose"},      {315, "help"},        {316, "print screen"}, {317, "sys req"},      {318, "break"},
    {319, "menu"},         {320, "power"},       {321, "euro"},         {322, "undo"},
};

// Needs gKeyToName to exist already. A code added twice keeps the later name.
void AddKey(int code, const std::string& name)
{
    (*gKeyToName)[code] = name;
}

void FillKeyToNameMap()
{
    for (const NamedKey& key : kSpecialKeysLow)
        AddKey(key.code, key.name);

    // Printable ASCII keys are named by their character; 37 (the percent sign) and the upper-case
    // letters 65-90 have no name, since a key is named by its unshifted character.
    for (int code = 33; code <= 64; ++code)
        if (code != 37)
            AddKey(code, std::string(1, static_cast<char>(code)));
    for (int code = 91; code <= 122; ++code)
        AddKey(code, std::string(1, static_cast<char>(code)));

    AddKey(127, "delete");

    // Codes 160 to 255 become "world 0" to "world 95"; code 200, for example, is "world 40".
    for (int code = 160; code <= 255; ++code)
        AddKey(code, "world " + std::to_string(code - 160));

    // The brackets keep these names apart from the plain digits at codes 48 to 57, so that "[5]"
    // leads back to 261 and "5" to 53.
    for (int digit = 0; digit <= 9; ++digit)
        AddKey(256 + digit, "[" + std::to_string(digit) + "]");

    for (const NamedKey& key : kSpecialKeysHigh)
        AddKey(key.code, key.name);

    // Counting starts at 1, hence the base of 281: f1 is 282 and f15 is 296, inside the gap that
    // the table above leaves between 281 and 300.
    for (int f = 1; f <= 15; ++f)
        AddKey(281 + f, "f" + std::to_string(f));

    for (int button = 0; button <= 6; ++button)
        AddKey(kKeyCodeMouse0 + button, "mouse " + std::to_string(button));

    char buffer[64];
    for (int joystick = 0; joystick < kKeyCodeJoystickCount; ++joystick)
    {
        for (int button = 0; button < kKeyCodeButtonsPerJoystick; ++button)
        {
            // Joystick 0 stands for any joystick, so its names carry no joystick number.
            if (joystick == 0)
                std::snprintf(buffer, sizeof(buffer), "joystick button %d", button);
            else
                std::snprintf(buffer, sizeof(buffer), "joystick %d button %d", joystick, button);
            // Joystick 2, button 5 gives 330 + 20 * 2 + 5 = 375. The last pair, 11 and 19, gives
            // 569, one below kKeyCodeCount.
            AddKey(kKeyCodeJoystickButton0 + kKeyCodeButtonsPerJoystick * joystick + button, buffer);
        }
    }
}
} // namespace

void InitializeKeyNames()
{
    if (gKeyNamesInitialized)
        return;
    gKeyNamesInitialized = true;

    if (!gKeyToName)
        gKeyToName = new KeyToNameMap();
    if (!gNameToKey)
        gNameToKey = new NameToKeyMap();

    gKeyToName->clear();
    FillKeyToNameMap();

    gNameToKey->clear();
    // The walk goes in ascending code order and insert leaves an existing entry alone, so if two
    // codes ever shared a name, the lower code would win.
    for (const auto& entry : *gKeyToName)
        gNameToKey->insert(std::make_pair(entry.second, entry.first));
}

void CleanupKeyNames()
{
    delete gKeyToName;
    gKeyToName = nullptr;
    delete gNameToKey;
    gNameToKey = nullptr;
    // Without this a later start-up would find the flag set and leave the maps missing.
    gKeyNamesInitialized = false;
}

std::string KeyToString(KeyCode key)
{
    if (!gKeyToName)
        return std::string();
    // A find, unlike the map's index operator, adds no empty entry for an unknown code.
    KeyToNameMap::const_iterator found = gKeyToName->find(key);
    return found == gKeyToName->end() ? std::string() : found->second;
}

KeyCode StringToKey(const std::string& name)
{
    if (!gNameToKey)
        return kKeyCodeNone;
    // Codes left without a name cannot be reached from here either: "a" gives 97, while "A" and
    // the percent sign give 0.
    NameToKeyMap::const_iterator found = gNameToKey->find(name);
    return found == gNameToKey->end() ? kKeyCodeNone : found->second;
}
