// The execution order of the script behind an object: the key by which loaded script components
// are awakened and updated (lower first). The wiring hands it to the awake queue.
#pragma once

class Object;

// The MonoScript's execution order of a MonoBehaviour whose script resolves; 0 for any other
// object and for a behaviour without a script.
int ScriptExecutionOrderOf(Object& object);
