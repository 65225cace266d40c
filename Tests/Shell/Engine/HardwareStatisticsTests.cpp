// The once-per-installation hardware report: its form text (encoding, driver removal, hash, the
// field order), when it is sent and when not, the installation identifier, the endpoint rules,
// and one report posted to a loopback server.
#include "Classes/HardwareStatistics.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PlayerSettings.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PlayerPrefs.h"
#include "Runtime/Utilities/PreferenceFlags.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TemporaryHome.h"
#include "Tests/Web/LoopbackServers.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{
// One consistent set of facts for the form tests. The driver text is also the tail of the version
// text, so a correct form shortens "OpenGL ES 3.2 Mesa 22.3.6" to "OpenGL ES 3.2", and the blanks,
// commas and parentheses of the renderer name exercise the encoder.
HardwareStatisticsFacts SampleFacts()
{
    HardwareStatisticsFacts facts;
    facts.os = "Debian 12";
    facts.cpu = "x86_64";
    facts.gfxName = "llvmpipe (LLVM 15.0.6, 256 bits)";
    facts.gfxVendor = "Mesa";
    facts.gfxVersion = "OpenGL ES 3.2 Mesa 22.3.6";
    facts.gfxDriver = "Mesa 22.3.6";
    facts.cpuCount = 8;
    facts.ramMB = 23000;
    facts.vramMB = 16;
    facts.screenWidth = 2048;
    facts.screenHeight = 1536;
    facts.appId = "com.mirel.truck";
    facts.uuid = "00112233445566778899aabbccddeeff";
    facts.model = "iPad3,1";
    facts.engineVersion = "1.0.0f1";
    facts.build = "0.0.0";
    return facts;
}

// Computes the expected digest with OpenSSL, so the tests do not check the report's hash against
// itself. The 16 bytes of an MD5 digest become 32 lower-case hex digits.
std::string OpenSslMd5Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex;
    // Two hex digits and the terminating zero that snprintf writes; "%02x" keeps the leading zero,
    // so byte 0x0a gives "0a".
    char pair[3];
    for (unsigned int i = 0; i < length; ++i)
    {
        std::snprintf(pair, sizeof(pair), "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

// Splits a form body into its pairs, each side decoded again ('+' a space, %xx a byte).
std::vector<std::pair<std::string, std::string>> DecodeForm(const std::string& body)
{
    auto decode = [](const std::string& text) {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i)
        {
            if (text[i] == '+')
                out += ' ';
            else if (text[i] == '%' && i + 2 < text.size())
            {
                // For "%3d" the two characters "3d" are parsed in base 16 to 61, the byte '='. The
                // index then moves past both digits, and the loop's own increment moves past the
                // percent sign.
                out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
            }
            else
                out += text[i];
        }
        return out;
    };
    // A list rather than a map, so that the order of the fields and any repeated key stay visible
    // to the tests.
    std::vector<std::pair<std::string, std::string>> fields;
    size_t start = 0;
    // "<=" lets an empty last piece be visited: an empty body, or one that ends in '&', yields an
    // empty pair and fails the '=' check below. After the last pair, start is body.size() + 1 and
    // the loop ends.
    while (start <= body.size())
    {
        size_t end = body.find('&', start);
        if (end == std::string::npos)
            end = body.size();
        const std::string pair = body.substr(start, end - start);
        const size_t equals = pair.find('=');
        EXPECT_NE(std::string::npos, equals) << pair;
        // A second '=' would mean that a key or value went out unencoded. When the first one is
        // missing, equals + 1 wraps to 0; the search then finds nothing, and the whole text is
        // taken as both key and value, so the walk goes on after the failure.
        EXPECT_EQ(std::string::npos, pair.find('=', equals + 1)) << pair;
        fields.emplace_back(decode(pair.substr(0, equals)), decode(pair.substr(equals + 1)));
        start = end + 1;
    }
    return fields;
}

// At namespace scope because the console callback is a plain function and cannot carry a pointer
// to a test's own list. A test that uses it clears it first.
std::vector<std::string> s_Console;

// Formats the line as the console would show it; text beyond 511 characters is cut, which matters
// when a test searches for something late in a line.
void RecordConsole(int, const char* format, va_list arguments)
{
    char line[512];
    std::vsnprintf(line, sizeof(line), format, arguments);
    s_Console.push_back(line);
}

// Counts lines, not occurrences: a line that holds the text twice still adds one.
size_t ConsoleLinesWith(const std::string& text)
{
    size_t count = 0;
    for (const std::string& line : s_Console)
        count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// A switch, a fresh home (preferences, Library, settings file) and no StatsDone.
class HardwareStatisticsReport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The settings object is shared with other tests, so its switch is saved here and put back
        // in TearDown. A missing object stops the test before its body runs.
        m_Player = static_cast<PlayerSettings*>(GetPlayerSettingsIfExists());
        ASSERT_NE(nullptr, m_Player);
        m_Previous = m_Player->enableHWStatistics;
        m_Player->enableHWStatistics = true;
        PlayerPrefs::DeleteKey("StatsDone");
    }
    void TearDown() override
    {
        // gtest calls TearDown even when an assertion in SetUp failed, so the pointer can still be
        // null here.
        if (m_Player)
            m_Player->enableHWStatistics = m_Previous;
        PlayerPrefs::DeleteKey("StatsDone");
    }
    // Replaces the settings file in the temporary home. The texts go into the JSON unescaped, so
    // neither may contain a quote or a backslash. The temporary stream closes at the end of the
    // statement, so the file is complete when the method returns.
    void WriteSettings(const std::string& endpoint, const std::string& salt = "abcdefghijklmnopqrstuvwxyz0-")
    {
        std::ofstream(m_Home.Path() + "/services.json")
            << "{\"stats\": {\"endpoint\": \"" << endpoint << "\", \"salt\": \"" << salt << "\"}}";
    }

    // Built with the fixture, before SetUp, and destroyed after TearDown, so the preference key is
    // deleted both times while this home is in place.
    TemporaryHome m_Home;
    PlayerSettings* m_Player = nullptr;
    bool m_Previous = false;
};
} // namespace

TEST(HardwareStatisticsForm, FormValuesAreEncodedByteByByte)
{
    EXPECT_EQ("+", UrlEncodeFormValue(" "));
    const std::string listed = "@&;:<>=?\"'/\\!#%+";
    // Guards the list itself: a mistake in the escapes for the quote or the backslash would change
    // the count and quietly drop a character from the test.
    ASSERT_EQ(16u, listed.size());
    const char hex[] = "0123456789abcdef";
    for (char c : listed)
    {
        const unsigned char b = static_cast<unsigned char>(c);
        // The high and low four bits each pick one digit: '/' is 0x2f, so the digits are '2' and
        // 'f' and the expected text is "%2f", in lower case.
        EXPECT_EQ(std::string("%") + hex[b >> 4] + hex[b & 15], UrlEncodeFormValue(std::string(1, c))) << c;
    }
    const struct
    {
        // A std::string, not a C string, so that a case can hold the zero byte, which would
        // otherwise read as an empty input.
        std::string in;
        const char* out;
    } cases[] = {
        {std::string(1, '\x1f'), "%1f"},
        {std::string(1, '\x7f'), "%7f"},
        {std::string(1, '\0'), "%00"},
        {"\xc3\xa9", "%c3%a9"},
        {"2048 x 1536", "2048+x+1536"},
        {"Az09-._~(),*$", "Az09-._~(),*$"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.out, UrlEncodeFormValue(c.in)) << c.out;
}

// The match counts only at position 2 or later, and the blank before it goes too. In the first
// case the driver starts at position 14, so the 13 characters "OpenGL ES 3.2" remain; in the
// fourth, "ab" is joined to " and more".
TEST(HardwareStatisticsForm, TheDriverLeavesTheVersionOnlyFromPositionTwoOn)
{
    const struct
    {
        const char* version;
        const char* driver;
        const char* out;
    } cases[] = {
        {"OpenGL ES 3.2 Mesa 22.3.6", "Mesa 22.3.6", "OpenGL ES 3.2"},
        {"Mesa 22.3.6 OpenGL", "Mesa 22.3.6", "Mesa 22.3.6 OpenGL"},   // position 0
        {"xMesa 22.3.6", "Mesa 22.3.6", "xMesa 22.3.6"},               // position 1
        {"ab Mesa 1 and more", "Mesa 1", "ab and more"},              // position 3, the blank before it goes
        {"OpenGL ES 3.2", "Mesa 22.3.6", "OpenGL ES 3.2"},             // absent
        {"OpenGL ES 3.2", "", "OpenGL ES 3.2"},                        // no driver text
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.out, RemoveDriverFromVersion(c.version, c.driver)) << c.version;
}

TEST(HardwareStatisticsForm, TheEighteenFieldsComeInOrderWithTheSaltedHash)
{
    HardwareStatisticsFacts facts = SampleFacts();
    // Holds both separators of a form body. Sent unencoded, this value would split into extra
    // pairs, and the field count or the '=' check would fail.
    facts.model = "a&b=c";
    const std::string salt = "abcdefghijklmnopqrstuvwxyz0-";
    const std::string body = BuildHardwareStatisticsForm(facts, salt);
    const auto fields = DecodeForm(body);
    const std::vector<std::string> keys = {"os",       "cpu",  "gfxname", "gfxvendor", "gfxversion", "gfxdriver",
                                           "cpucount", "ram",  "vram",    "screen",    "platform",   "flags",
                                           "hash",     "appId", "uuid",   "model",     "mirel",      "build"};
    // Fatal on purpose: the loop below indexes fields by the position of the key, and a shorter
    // list would be read past its end.
    ASSERT_EQ(keys.size(), fields.size()) << body;
    std::map<std::string, std::string> values;
    for (size_t i = 0; i < keys.size(); ++i)
    {
        EXPECT_EQ(keys[i], fields[i].first);
        values[fields[i].first] = fields[i].second;
    }
    EXPECT_EQ("OpenGL ES 3.2", values["gfxversion"]);
    EXPECT_EQ("Mesa 22.3.6", values["gfxdriver"]);
    EXPECT_EQ("2048 x 1536", values["screen"]);
    // Looks at the raw body because decoding hides the difference: "+" and "%20" both come back as
    // a blank, and only "+" is the expected form.
    EXPECT_NE(std::string::npos, body.find("&screen=2048+x+1536&"));
    EXPECT_EQ("8", values["platform"]);
    EXPECT_EQ("0.0.0", values["build"]);
    EXPECT_EQ("a&b=c", values["model"]);
    EXPECT_EQ("llvmpipe (LLVM 15.0.6, 256 bits)", values["gfxname"]);
    // The hash covers the salt, identifier, system, processor, renderer name, vendor and shortened
    // version, joined in that order with no separators. It takes the plain texts, not their
    // encoded forms; another order, or the full version text, gives another digest.
    const std::string expectedHash = OpenSslMd5Hex(salt + facts.uuid + facts.os + facts.cpu + facts.gfxName +
                                                   facts.gfxVendor + "OpenGL ES 3.2");
    EXPECT_EQ(expectedHash, values["hash"]);
    EXPECT_EQ(expectedHash, HardwareStatisticsHash(facts, salt));
    EXPECT_EQ(32u, expectedHash.size());
    // The salt is never in the body.
    EXPECT_EQ(std::string::npos, body.find(salt));
}

TEST(HardwareStatisticsForm, OnlyHttpsOrPlainHttpToThisMachineIsAnEndpoint)
{
    const struct
    {
        const char* url;
        bool accepted;
    } cases[] = {
        {"https://stats.invalid/HWStats.cgi", true},
        {"HTTPS://stats.invalid/HWStats.cgi", true},
        {"http://127.0.0.1:8080/HWStats.cgi", true},
        {"http://127.1.2.3/HWStats.cgi", true},
        {"http://localhost/HWStats.cgi", true},
        {"http://[::1]:99/HWStats.cgi", true},
        {"http://stats.invalid/HWStats.cgi", false},
        {"http://127.0.0.1.stats.invalid/HWStats.cgi", false},
        {"http://127.0.0.1@stats.invalid/HWStats.cgi", false},
        {"http://10.0.0.1/HWStats.cgi", false},
        {"ftp://127.0.0.1/HWStats.cgi", false},
        {"file:///etc/passwd", false},
        {"127.0.0.1/HWStats.cgi", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.accepted, IsAcceptableStatisticsEndpoint(c.url)) << c.url;
}

TEST(HardwareStatisticsSettingsFile, TheStatsSectionIsReadAndWrongKindsAreLoggedByKeyOnly)
{
    LogCapture capture;
    HardwareStatisticsSettings read =
        ParseHardwareStatisticsSettings(R"({"stats": {"endpoint": "https://x.invalid/HWStats.cgi", "salt": "s"}})", "f");
    EXPECT_EQ("https://x.invalid/HWStats.cgi", read.endpoint);
    EXPECT_EQ("s", read.salt);
    EXPECT_EQ(0u, capture.Count());
    // Both values have the wrong kind, a number and an array. Each is left empty and logged as one
    // error, hence the two expected below, and the text inside the array must not appear in either
    // message.
    HardwareStatisticsSettings wrong = ParseHardwareStatisticsSettings(R"({"stats": {"endpoint": 3, "salt": ["secret"]}})", "f");
    EXPECT_TRUE(wrong.endpoint.empty());
    EXPECT_TRUE(wrong.salt.empty());
    EXPECT_EQ(2u, capture.CountMatching(kLogTypeError, "\"stats\""));
    EXPECT_EQ(0u, capture.CountMatching(kLogTypeError, "secret"));
    // A missing section, text that is not JSON and a file that does not exist all end in an empty
    // endpoint, which the report treats as nothing to send to.
    EXPECT_TRUE(ParseHardwareStatisticsSettings(R"({"web": {}})", "f").endpoint.empty());
    EXPECT_TRUE(ParseHardwareStatisticsSettings("not json", "f").endpoint.empty());
    EXPECT_TRUE(ReadHardwareStatisticsSettings("/nonexistent/services.json").endpoint.empty());
}

TEST(HardwareStatisticsIdentifier, IsRandomKeptInTheLibraryAndNotTheDeviceIdentifier)
{
    std::string first, again;
    {
        // The inner scope removes this home before the next one is made, so the second
        // installation starts without a stored identifier.
        TemporaryHome home;
        first = GetInstallationIdentifier();
        again = GetInstallationIdentifier();
        std::ifstream stored(home.Path() + "/Library/StatisticsIdentifier");
        std::string line;
        ASSERT_TRUE(std::getline(stored, line));
        EXPECT_EQ(first, line);
    }
    EXPECT_EQ(32u, first.size());
    EXPECT_EQ(std::string::npos, first.find_first_not_of("0123456789abcdef"));
    EXPECT_EQ(first, again);
    // A fresh installation gets a new one.
    TemporaryHome other;
    // The identifier has to follow the home: one kept in memory for the whole process would be
    // returned here again and fail the test.
    EXPECT_NE(first, GetInstallationIdentifier());
}

TEST_F(HardwareStatisticsReport, TheSwitchOffOrNoEndpointSendsNothingAndLeavesTheKeyUnset)
{
    HttpTestServer server;
    // Atomic because the handler increments it on a server thread while the test reads it on the
    // main thread.
    std::atomic<int> posts{0};
    server->Post("/HWStats.cgi", [&](const httplib::Request&, httplib::Response&) { ++posts; });
    server.Start();
    WriteSettings(server.Url("/HWStats.cgi"));

    LogCapture capture;
    s_Console.clear();
    SetConsoleOutputCallback(&RecordConsole);
    m_Player->enableHWStatistics = false;
    WWW* handle = nullptr;
    SendHardwareStatisticsReport(&handle);
    SendHardwareStatisticsReport(&handle);
    EXPECT_EQ(nullptr, handle);
    EXPECT_FALSE(PlayerPrefs::HasKey("StatsDone"));
    // Said on the console (not logged), once per process however often and for whatever reason.
    EXPECT_LE(ConsoleLinesWith("statistics report off"), 1u);
    EXPECT_EQ(0u, capture.CountMatching(kLogTypeLog, "statistics report off"));
    // Remembered so that the second reason, an empty endpoint, can be shown to add no further
    // line, whether the count so far is 0 or 1.
    const size_t toldBefore = ConsoleLinesWith("statistics report off");

    m_Player->enableHWStatistics = true;
    WriteSettings("");
    SendHardwareStatisticsReport(&handle);
    EXPECT_EQ(nullptr, handle);
    EXPECT_FALSE(PlayerPrefs::HasKey("StatsDone"));
    EXPECT_EQ(toldBefore, ConsoleLinesWith("statistics report off"));
    // Taken out before the rest of the test so that the recording callback does not stay installed
    // for later tests.
    SetConsoleOutputCallback(nullptr);

    // Plain http to another host: refused, nothing sent, the key unset, the endpoint not logged.
    WriteSettings("http://stats.invalid/HWStats.cgi");
    SendHardwareStatisticsReport(&handle);
    EXPECT_EQ(nullptr, handle);
    EXPECT_FALSE(PlayerPrefs::HasKey("StatsDone"));
    EXPECT_EQ(1u, capture.CountMatching(kLogTypeError, "https"));
    EXPECT_EQ(0u, capture.CountMatching(kLogTypeError, "stats.invalid"));
    EXPECT_EQ(0, posts.load());
}

TEST_F(HardwareStatisticsReport, OneReportIsPostedAndTheKeyIsSetBeforeItStarts)
{
    HttpTestServer server;
    // The handler fills the variables below on a server thread; the test takes the same lock
    // before it reads them.
    std::mutex lock;
    std::vector<std::string> bodies;
    std::string contentType;
    // The value of StatsDone as the server sees it while the request is still open; "yes" shows
    // that the key was written before the answer was known.
    std::string doneWhenItArrived;
    server->Post("/HWStats.cgi", [&](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard<std::mutex> guard(lock);
        bodies.push_back(request.body);
        contentType = request.get_header_value("Content-Type");
        // The main thread only polls the request meanwhile.
        doneWhenItArrived = GetPrefString("StatsDone");
        // A failing answer on purpose: the key stays set even so, and the second start below must
        // not try again.
        response.status = 500;
    });
    server.Start();
    const std::string salt = "abcdefghijklmnopqrstuvwxyz0-";
    WriteSettings(server.Url("/HWStats.cgi"), salt);

    LogCapture capture;
    WWW* handle = nullptr;
    SendHardwareStatisticsReport(&handle);
    ASSERT_NE(nullptr, handle);
    ASSERT_TRUE(WaitUntil([&] { return handle->IsFinished(); }));
    EXPECT_STREQ("500 Internal Server Error", handle->GetError());
    // The caller holds the request handed out through the pointer and must release it once it has
    // finished.
    handle->Release();

    // The second start sends nothing.
    WWW* second = nullptr;
    SendHardwareStatisticsReport(&second);
    EXPECT_EQ(nullptr, second);

    std::lock_guard<std::mutex> guard(lock);
    ASSERT_EQ(1u, bodies.size());
    EXPECT_EQ("yes", doneWhenItArrived);
    EXPECT_EQ("application/x-www-form-urlencoded", contentType);
    const auto fields = DecodeForm(bodies[0]);
    ASSERT_EQ(18u, fields.size());
    std::map<std::string, std::string> values(fields.begin(), fields.end());
    const std::string uuid = GetInstallationIdentifier();
    EXPECT_EQ(uuid, values["uuid"]);
    EXPECT_EQ(m_Player->iPhoneBundleIdentifier, values["appId"]);
    EXPECT_EQ("8", values["platform"]);
    // Recomputed from the received fields alone, plus the salt. The version arrives already
    // shortened, so it goes into the hash as it stands.
    EXPECT_EQ(OpenSslMd5Hex(salt + uuid + values["os"] + values["cpu"] + values["gfxname"] + values["gfxvendor"] +
                            values["gfxversion"]),
              values["hash"]);
    // Neither the salt nor the identifier reaches the log.
    for (const auto& entry : capture.Entries())
    {
        EXPECT_EQ(std::string::npos, entry.message.find(salt)) << entry.message;
        EXPECT_EQ(std::string::npos, entry.message.find(uuid)) << entry.message;
    }
}

TEST_F(HardwareStatisticsReport, ABatchOrAutomatedRunSendsNothing)
{
    HttpTestServer server;
    std::atomic<int> posts{0};
    server->Post("/HWStats.cgi", [&](const httplib::Request&, httplib::Response&) { ++posts; });
    server.Start();
    WriteSettings(server.Url("/HWStats.cgi"));
    static const char* batch[] = {"mirel", "-batchmode"};
    // Written in capitals to show that the switch is recognised in this spelling too.
    static const char* automated[] = {"mirel", "-AUTOMATED"};
    static const char* plain[] = {"mirel"};
    // Both lists hold two entries, which is the count passed to SetupCommandLine. StatsDone must
    // stay unset after each run, otherwise the plain start below would send nothing.
    for (const char** arguments : {batch, automated})
    {
        SetupCommandLine(2, arguments);
        WWW* handle = nullptr;
        SendHardwareStatisticsReport(&handle);
        EXPECT_EQ(nullptr, handle) << arguments[1];
        EXPECT_FALSE(PlayerPrefs::HasKey("StatsDone")) << arguments[1];
    }
    // The counter-check: with the same settings file and key, a start without the switches does
    // send, so the silence above came from the switches. It also leaves a command line without
    // them behind.
    SetupCommandLine(1, plain);
    WWW* handle = nullptr;
    SendHardwareStatisticsReport(&handle);
    ASSERT_NE(nullptr, handle);
    EXPECT_TRUE(WaitUntil([&] { return handle->IsFinished(); }));
    handle->Release();
    EXPECT_EQ(1, posts.load());
}
