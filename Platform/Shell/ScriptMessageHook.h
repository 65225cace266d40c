#pragma once
// The scripting side's half of native-message delivery: calls a method with one argument on every
// script of a GameObject, as SendMessage does. The shell finds the GameObject; the scripting host
// installs the hook (boxing the argument as its SendMessage rules want).

class GameObject;
struct NativeMessageArgument;

// True when at least one script of the object received the call.
typedef bool (*ScriptMessageHook)(GameObject& target, const char* method, const NativeMessageArgument& argument);

// Null uninstalls: messages then find their object but no receiver.
void SetScriptMessageHook(ScriptMessageHook hook);
ScriptMessageHook GetScriptMessageHook();
