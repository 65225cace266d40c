// Server trust and the settings file: a self-signed loopback TLS server is refused until its
// certificate is named as the CA file in the web settings; the "web" section of services.json is
// read with safe defaults for what is missing or malformed.
#include "Tests/TestSupport/SelfSignedCertificate.h"
#include "Tests/Web/LoopbackServers.h"

#include "Platform/Web/WebSettings.h"
#include "Runtime/Misc/WWW.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/UniqueTempPath.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace
{
struct SettingsRestorer
{
    ~SettingsRestorer() { ResetWebSettings(); }
};

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}
} // namespace

TEST(WebTrust, ASelfSignedServerFailsUntilItsCertificateIsTheSettingsCA)
{
    const std::string certificate = UniqueTempPath("loopback", ".crt");
    const std::string key = UniqueTempPath("loopback", ".key");
    ASSERT_TRUE(WriteSelfSignedCertificate(certificate, key));
    SettingsRestorer restore;
    HttpTestServer server(std::make_unique<httplib::SSLServer>(certificate.c_str(), key.c_str()));
    std::atomic<int> answered{0};
    server->Get("/secure", [&](const httplib::Request&, httplib::Response& response) {
        ++answered;
        response.set_content("trusted", "text/plain");
    });
    server.Start();
    const std::string url = "https://127.0.0.1:" + std::to_string(server.Port()) + "/secure";

    SetWebSettings(WebSettings());
    WWW* refused = CreateWWW(url.c_str(), nullptr, -1, {}, false, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return refused->IsFinished(); }));
    ASSERT_NE(nullptr, refused->GetError());
    EXPECT_EQ(0u, refused->GetSize());
    EXPECT_EQ(0, answered.load());
    refused->Release();

    WebSettings trusting;
    trusting.caFile = certificate;
    SetWebSettings(trusting);
    WWW* accepted = CreateWWW(url.c_str(), nullptr, -1, {}, false, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return accepted->IsFinished(); }));
    EXPECT_EQ(nullptr, accepted->GetError()) << accepted->GetError();
    EXPECT_EQ("trusted", std::string(reinterpret_cast<const char*>(accepted->GetData()), accepted->GetSize()));
    accepted->Release();
    server.Stop();
    std::remove(certificate.c_str());
    std::remove(key.c_str());
}

TEST(WebSettingsFile, TheWebSectionIsReadWithDefaultsForWhatIsMissingOrWrong)
{
    const std::string path = UniqueTempPath("services", ".json");
    struct Case
    {
        const char* name;
        const char* text; // null: no file
        const char* caFile;
        double connect;
        double noProgress;
        size_t errors;
    };
    const Case cases[] = {
        {"no file", nullptr, "", 10.0, 30.0, 0},
        {"no web section", R"({"other": {"x": 1}})", "", 10.0, 30.0, 0},
        {"every value", R"({"web": {"caFile": "/etc/ca.pem", "connectTimeout": 2.5, "noProgressTimeout": 7}})",
         "/etc/ca.pem", 2.5, 7.0, 0},
        {"not JSON", "{web: nope", "", 10.0, 30.0, 1},
        {"web not an object", R"({"web": 3})", "", 10.0, 30.0, 1},
        {"wrong kinds", R"({"web": {"caFile": 5, "connectTimeout": "soon", "noProgressTimeout": -1}})", "", 10.0,
         30.0, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::remove(path.c_str());
        if (c.text)
            WriteFile(path, c.text);
        LogCapture log;
        const WebSettings settings = ReadWebSettings(path);
        EXPECT_EQ(c.caFile, settings.caFile);
        EXPECT_DOUBLE_EQ(c.connect, settings.connectTimeout);
        EXPECT_DOUBLE_EQ(c.noProgress, settings.noProgressTimeout);
        EXPECT_EQ(c.errors, log.Count());
        if (c.errors)
        {
            EXPECT_EQ(c.errors, log.CountMatching(kLogTypeError, path));
        }
    }
    std::remove(path.c_str());
}

TEST(WebSettingsFile, LivesBesideThePreferencesFile)
{
    const char* saved = std::getenv("MIREL_HOME");
    const std::string previous = saved ? saved : "";
    setenv("MIREL_HOME", "/somewhere/home/", 1);
    EXPECT_EQ("/somewhere/home/services.json", DefaultServicesSettingsPath());
    if (saved)
        setenv("MIREL_HOME", previous.c_str(), 1);
    else
        unsetenv("MIREL_HOME");
}
