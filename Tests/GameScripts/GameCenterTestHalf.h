#pragma once
// Game Center's entry points as this host's native half: every call is recorded with its
// arguments and the queries answer what the tests set, through MirelGameTests.GameCenterCalls.

#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include <vector>

const std::vector<InternalCallEntry>& GameCenterHostCalls();
