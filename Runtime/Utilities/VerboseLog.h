#pragma once
// The verbose level of the log: what only someone following a run closely wants to read (which
// services start with which settings, what the input is taken as, each screen the game shows).
// Printed as plain console lines when MIREL_VERBOSE is set to anything but "0" or empty, dropped
// otherwise.

#include <string>

bool IsVerboseLogging();
void LogVerbose(const std::string& text);
