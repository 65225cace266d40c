#pragma once
// The interstitial and analytics services' entry points as this host's native halves: every call
// is recorded with its arguments, for the tests to take through MirelGameTests.AdServiceCalls; the
// video-ad entry points answer what MirelGameTests.VideoAdHostHalf.Answer set.

#include "Runtime/ExportGenerated/InternalCallRegistry.h"

#include <vector>

const std::vector<InternalCallEntry>& AdServiceHostCalls();
