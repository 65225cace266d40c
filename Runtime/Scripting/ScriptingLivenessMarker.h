// The scripting host's part of unused-asset collection: engine objects that scripts still hold,
// found by the liveness walk from the script classes' statics, the behaviours' instances and
// their running coroutines.
#pragma once

// Installs the marker with the collection; hosts that run scripts call it once at start-up.
void InstallScriptingLivenessMarker();
