// What the GUI's passes need of the managed Event class: making the master event current before
// each pass (the GUI state's hook, installed by the program's wiring).
#pragma once

void MakeScriptingMasterEventCurrent();
