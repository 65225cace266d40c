// The test program's engine host: the runtime is started once in main, with the engine API's
// AOT image registered and the test scripts loaded; suites reach both images through here.
#pragma once

#include "Runtime/Mono/MonoManager.h"

#include <string>

MonoImage* TestScriptsImage();
MonoImage* EngineImage();
// A class of the test scripts (namespace MirelTests); fails the test when it is missing.
MonoClass* TestScriptClass(const char* name);
// The test data folder (Managed/ holds the engine API and the test scripts).
const std::string& TestDataFolder();
// Reads an int static field of a test-script class.
int ReadStaticInt(MonoClass* klass, const char* field);
void WriteStaticInt(MonoClass* klass, const char* field, int value);
