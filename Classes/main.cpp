// mirel: the game's executable. Pre-initialises the engine, then hands the process to the
// application, which ends it (status 0 after a quit, 1 after a failed engine start).
#include "Classes/AppController.h"
#include "Classes/OsVersionFlags.h"
#include "Runtime/Player/Player.h"

#include <string>

#include <unistd.h>

namespace
{
std::string ExecutableFolder()
{
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return ".";
    buffer[length] = '\0';
    const std::string path(buffer);
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}
} // namespace

int main(int, char**)
{
    DetectOsVersionFlags();
    PlayerPreInitialize();
    RegisterManagedModules();
    RunApplication(AppOptionsFromEnvironment(ExecutableFolder()));
}
