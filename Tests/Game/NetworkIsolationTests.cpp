// The shipped game reaches nothing off this machine: 300 frames of the shipped Data from the
// launch scene through the menu (whose news panel holds its shipped address), inside a network namespace of its own where only loopback is up, under
// strace. Every connect or send that names an address must name a local socket or loopback, none
// the name service's port, and the log must hold no failed lookup. Where the namespace cannot be
// made (unshare needs root or user namespaces) or a tool is missing the test is skipped with the
// reason; under CI (CI=true) it fails instead, so a suite cannot pass without it.
#include "Tests/Game/MirelProcessRunner.h"
#include "Tests/Game/TextScanning.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
const int kFrames = 300;

bool IsUnderCi()
{
    const char* ci = std::getenv("CI");
    return ci && std::strcmp(ci, "true") == 0;
}

#define SKIP_OR_FAIL_UNDER_CI(reason)                                                    \
    do                                                                                   \
    {                                                                                    \
        if (IsUnderCi())                                                                 \
            GTEST_FAIL() << (reason) << " (required under CI=true)";                     \
        else                                                                             \
            GTEST_SKIP() << (reason);                                                    \
    } while (0)

bool HasTool(const char* name)
{
    return RunCapturingOutput(std::string("command -v ") + name + " >/dev/null 2>&1").status == 0;
}

std::string ReadText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Why a traced call's address is not this machine's, or "" when it is (or when the call names no
// address, as a send on a connected socket does).
std::string OffMachineReason(const std::string& line)
{
    const auto isNameCharacter = [](unsigned char c) { return std::isupper(c) || std::isdigit(c); };
    const auto isDigit = [](unsigned char c) { return std::isdigit(c) != 0; };
    const std::string familyName = ScanBetween(line, "sa_family=AF_", isNameCharacter, "");
    if (familyName.empty())
        return "";
    const std::string kind = "AF_" + familyName;
    // Sockets on this machine (the managed runtime asks the name service cache for the user's
    // home folder) and the kernel's own (reachability reads the interfaces): no host is asked.
    if (kind == "AF_UNIX" || kind == "AF_NETLINK")
        return "";
    for (const char* port : {"sin_port=htons(", "sin6_port=htons("})
        if (ScanBetween(line, port, isDigit, ")") == "53")
            return "the name service's port";
    if (kind == "AF_INET")
    {
        const auto isAddressCharacter = [](unsigned char c) { return std::isdigit(c) || c == '.'; };
        if (ScanBetween(line, "sin_addr=inet_addr(\"", isAddressCharacter, "\")").compare(0, 4, "127.") == 0)
            return "";
        return "an IPv4 address off this machine";
    }
    if (kind == "AF_INET6")
    {
        const std::string address = ScanBetween(line, "inet_pton(AF_INET6, \"", [](unsigned char c) { return c != '"'; }, "\"");
        if (address == "::1" || address.compare(0, 11, "::ffff:127.") == 0)
            return "";
        return "an IPv6 address off this machine";
    }
    return "a socket of family " + kind;
}
} // namespace

TEST(NetworkIsolation, TheShippedGameOpensNoSocketBeyondLoopback)
{
    const MirelRun probe = RunCapturingOutput("unshare -n true 2>&1");
    if (probe.status != 0)
        SKIP_OR_FAIL_UNDER_CI("unshare -n is not allowed here (it needs root or user namespaces): " + probe.output);
    for (const char* tool : {"ip", "strace"})
        if (!HasTool(tool))
            SKIP_OR_FAIL_UNDER_CI(std::string(tool) + " is not installed (Tools/debian-packages.txt names its package)");

    char scratch[] = "/tmp/mirel-isolated-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(scratch));
    const fs::path folder(scratch);
    const fs::path trace = folder / "connect.trace";
    const fs::path script = folder / "isolated.sh";
    {
        // Inside the namespace only loopback exists once it is up; strace follows every thread
        // and child of the run. The leak check of a sanitizer build cannot run under a tracer
        // (it stops the process's threads through the same interface), so it is off for this one
        // run; every other game run of the suite still checks for leaks.
        std::ofstream file(script);
        file << "ip link set lo up || exit 97\n"
                "exec strace -f -qq --seccomp-bpf -e trace=connect,sendto,sendmsg,sendmmsg -o '"
             << trace.string()
             << "' env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" "
                "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy MIREL_PROFILE="
             << TestProfileName() << " MIREL_FRAME_TIME=0.05 MIREL_HOME='" << folder.string() << "/home' MIREL_SHOTS='"
             << folder.string() << "/shots' MIREL_DATA_PATH='" MIREL_BUILT_DATA "' MIREL_FRAMES=" << kFrames
             << " timeout 300 '" MIREL_EXECUTABLE "'\n";
    }
    const MirelRun run = RunCapturingOutput("unshare -n sh '" + script.string() + "' 2>&1");
    const bool traced = fs::exists(trace);
    const std::string calls = ReadText(trace);
    std::error_code ignored;
    fs::remove_all(folder, ignored);

    ASSERT_NE(97, run.status) << "loopback could not be brought up in the namespace: " << run.output;
    ASSERT_EQ(0, run.status) << run.output;
    ASSERT_TRUE(traced) << "strace wrote no trace: " << run.output;
    // Two frames before the first tick, then one per tick.
    EXPECT_NE(std::string::npos, run.output.find("-> presented " + std::to_string(kFrames + 2) + " frames")) << run.output;
    // The menu, and with it its news panel, started within the run.
    EXPECT_NE(std::string::npos, run.output.find("NewsPanel: ")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Could not resolve")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;

    std::istringstream lines(calls);
    std::string line;
    while (std::getline(lines, line))
        EXPECT_EQ("", OffMachineReason(line)) << line;
}

// The classification above on lines in strace's own notation: a test that could pass only
// because the check never matched would show here.
TEST(NetworkIsolation, TracedAddressesOffThisMachineAreNamed)
{
    const struct
    {
        const char* line;
        bool offMachine;
    } cases[] = {
        {R"(12 connect(7, {sa_family=AF_INET, sin_port=htons(443), sin_addr=inet_addr("93.184.216.34")}, 16) = -1 ENETUNREACH)", true},
        {R"(12 connect(7, {sa_family=AF_INET, sin_port=htons(53), sin_addr=inet_addr("127.0.0.53")}, 16) = 0)", true},
        {R"(12 connect(7, {sa_family=AF_INET6, sin6_port=htons(80), sin6_flowinfo=htonl(0), inet_pton(AF_INET6, "2001:db8::1", &sin6_addr), sin6_scope_id=0}, 28) = -1 ENETUNREACH)", true},
        {R"(12 sendto(7, "...", 20, 0, {sa_family=AF_PACKET, sll_protocol=htons(ETH_P_ALL)}, 20) = 20)", true},
        {R"(12 connect(7, {sa_family=AF_UNIX, sun_path="/var/run/nscd/socket"}, 110) = -1 ENOENT)", false},
        {R"(12 sendto(7, "...", 20, 0, {sa_family=AF_NETLINK, nl_pid=0, nl_groups=00000000}, 12) = 20)", false},
        {R"(12 connect(7, {sa_family=AF_INET, sin_port=htons(8080), sin_addr=inet_addr("127.0.0.1")}, 16) = 0)", false},
        {R"(12 connect(7, {sa_family=AF_INET6, sin6_port=htons(8080), sin6_flowinfo=htonl(0), inet_pton(AF_INET6, "::1", &sin6_addr), sin6_scope_id=0}, 28) = 0)", false},
        {R"(12 connect(7, {sa_family=AF_UNIX, sun_path="/tmp/.X11-unix/X0"}, 110) = 0)", false},
        {R"(12 sendto(7, "x", 1, MSG_NOSIGNAL, NULL, 0) = 1)", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(c.offMachine, !OffMachineReason(c.line).empty());
    }
}
