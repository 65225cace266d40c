#pragma once
// The scripts' end of native-message delivery: the message's argument becomes a managed value and
// is sent, as SendMessage does, to the scripts of the GameObject the delivery step found.

#include "Runtime/Mono/MonoIncludes.h"

class GameObject;
struct NativeMessageArgument;

// Arguments nested deeper than this (the top level counts as 1) box to null.
constexpr int kMaxNativeArgumentNesting = 10;

// Integer -> System.Int32, float -> System.Single, string -> System.String (a missing text is
// ""), array -> System.Object[] of the boxed elements; any other type, and anything nested too
// deeply, is null. Main thread only.
MonoObject* BoxNativeMessageArgument(const NativeMessageArgument& argument);

// The script-message hook the engine wiring installs: true when at least one script received the
// call.
bool SendNativeMessageToScripts(GameObject& target, const char* method, const NativeMessageArgument& argument);
