// The scripting host's part of unused-asset collection: engine objects that scripts still hold,
// found by the liveness walk from the script classes' statics, the behaviours' instances and
// their running coroutines.
#pragma once

class ScriptReferenceMarker;

// The one marker of the process; hosts that run scripts install it with the collection.
ScriptReferenceMarker* GetScriptingLivenessMarker();
