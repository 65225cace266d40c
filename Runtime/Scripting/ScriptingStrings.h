// Conversions between managed strings and engine text at the managed boundary.
#pragma once

#include "Runtime/Mono/MonoIncludes.h"

#include <cstdint>
#include <string>

// A managed string from UTF-8 text; text the runtime cannot read (invalid UTF-8) gives the empty
// managed string, never null.
MonoString* CreateScriptingString(const char* utf8);
MonoString* CreateScriptingStringFromStdString(const std::string& text);
MonoString* CreateScriptingStringFromUTF16(const uint16_t* utf16);
MonoString* CreateScriptingStringFromUTF8Length(const char* utf8, int length);
// A null managed string enters the engine as the empty string.
std::string ScriptingStringToStdString(MonoString* string);

bool IsAsciiUTF16(const uint16_t* units, int count);
bool ConvertAsciiUTF16ToChars(const uint16_t* units, int count, char* output);
void ConvertBackslashesToSlashes(std::string& text);

// The boundary helpers of the object side: up to the first NUL character.
MonoString* ScriptingStringFromStdString(const std::string& text);
std::string ScriptingStringToCppString(MonoString* string);
int GetScriptingStringLength(MonoString* string);
