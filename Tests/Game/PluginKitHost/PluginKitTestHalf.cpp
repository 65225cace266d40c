// The test plug-in half of mirel_kit_host (mirel with one more native half): its one entry point
// answers with two messages, one without payload and one with the text it was given, two shell
// frames later, through the frame every local half answers through.
#include "Platform/Services/LocalServiceFrame.h"

#include <string>

extern "C" __attribute__((visibility("default"))) void PluginKitTestAsk(const char* text)
{
    LocalServiceFrame& frame = GetLocalServiceFrame();
    frame.Answer("PluginKitSceneManager", "didAnswer", "", 2);
    frame.Answer("PluginKitSceneManager", "didAnswerWithText", text ? text : "", 2);
}
