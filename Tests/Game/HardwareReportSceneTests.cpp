// `mirel` headless with the hardware report switched on and the settings file pointing at a
// loopback TLS server the test starts (its certificate made here and named as the CA): one report
// over two runs of one installation, none retried after a 500 or a server that never answers, and
// a script's form echoed back. The shipped Data folder sends nothing.
#include "Tests/Game/MirelProcessRunner.h"
#include "Tests/TestSupport/SelfSignedCertificate.h"
#include "Tests/Web/LoopbackServers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Pasted unescaped into the JSON settings, so it must hold no quote or backslash. The first test
// also searches each run's output for it.
const char kSalt[] = "abcdefghijklmnopqrstuvwxyz0-";

// Counts matches that do not overlap: each search resumes just past the last match, so `part` must
// not be empty.
size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The text after "<label>" up to the end of its line in the run's output.
std::string LineAfter(const std::string& output, const std::string& label)
{
    const size_t at = output.find(label);
    // A missing label gives an empty string, as an empty line does, so a caller comparing with it
    // needs its own check that the text is there.
    if (at == std::string::npos)
        return std::string();
    const size_t start = at + label.size();
    // On a last line without a newline, `find` gives npos and the length is still huge; `substr`
    // cuts it at the end of the text.
    return output.substr(start, output.find('\n', start) - start);
}

// The map sorts its keys, so `order` keeps the names as they were sent. A repeated name appears
// twice in `order`, while the map holds its last value.
std::map<std::string, std::string> DecodeForm(const std::string& body, std::vector<std::string>* order)
{
    auto decode = [](const std::string& text) {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i)
        {
            // Each character of the input is read once, so "%2B" becomes a plus sign that is not
            // then turned into a space.
            if (text[i] == '+')
                out += ' ';
            else if (text[i] == '%' && i + 2 < text.size())
            {
                // "%41" is read as hexadecimal 41 and gives 'A'. The step of 2 here and the loop's
                // own step pass all three characters; an escape cut short by the end of the text
                // is copied as it stands.
                out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
            }
            else
                out += text[i];
        }
        return out;
    };
    std::map<std::string, std::string> fields;
    size_t start = 0;
    // The last pair sets `start` to size + 1, which ends the loop. An empty body or a trailing '&'
    // gives one empty pair, skipped for want of '='.
    while (start <= body.size())
    {
        size_t end = body.find('&', start);
        if (end == std::string::npos)
            end = body.size();
        const std::string pair = body.substr(start, end - start);
        // Splitting comes before decoding, so an encoded '&' or '=' inside a value does not break
        // the pair.
        const size_t equals = pair.find('=');
        if (equals != std::string::npos)
        {
            order->push_back(decode(pair.substr(0, equals)));
            fields[order->back()] = decode(pair.substr(equals + 1));
        }
        start = end + 1;
    }
    return fields;
}

// A TLS server on 127.0.0.1 with a fresh certificate: "/HWStats.cgi" records each report and
// answers as `reportStatus` says (0: never answers within the run), "/echo" answers a form with
// its own body.
class ReportServer
{
public:
    explicit ReportServer(int reportStatus)
    {
        // `mkdtemp` writes the chosen name over the X's, so this must be a writable array.
        char folder[] = "/tmp/mirel-report-XXXXXX";
        // A constructor cannot use the ASSERT macros, which return from the function; a failure
        // here is recorded and the setup goes on.
        EXPECT_NE(nullptr, mkdtemp(folder));
        m_Scratch = folder;
        m_Certificate = m_Scratch + "/loopback.crt";
        const std::string key = m_Scratch + "/loopback.key";
        EXPECT_TRUE(WriteSelfSignedCertificate(m_Certificate, key));
        m_Server = std::make_unique<HttpTestServer>(std::make_unique<httplib::SSLServer>(m_Certificate.c_str(), key.c_str()));
        (*m_Server)->Post("/HWStats.cgi", [this, reportStatus](const httplib::Request& request, httplib::Response& response) {
            {
                // Requests are handled on the server's own threads. The block ends the lock before
                // the wait below, so `Reports` can be read while a handler is held.
                std::lock_guard<std::mutex> guard(m_Lock);
                m_Reports.push_back(request.body);
                m_ContentTypes.push_back(request.get_header_value("Content-Type"));
            }
            if (reportStatus == 0)
                m_Never.Wait(5.0);
            // 0 is this class's mark for silence and no HTTP status, so a handler let go after the
            // wait answers 200.
            response.status = reportStatus == 0 ? 200 : reportStatus;
        });
        (*m_Server)->Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(request.body, "text/plain");
        });
        m_Server->Start();
    }
    ~ReportServer()
    {
        // Opened before `Stop`, so a handler still held at the gate can return.
        m_Never.Open();
        m_Server->Stop();
        std::error_code ignored;
        fs::remove_all(m_Scratch, ignored);
    }

    std::string Base() const { return "https://127.0.0.1:" + std::to_string(m_Server->Port()); }

    // A run of the test scene in `home` (made with its settings file when new).
    MirelRun Run(const std::string& name)
    {
        const fs::path run = fs::path(m_Scratch) / name;
        // A second run under the same name finds its home and keeps all that the first left there,
        // which makes the two runs one installation.
        if (!fs::exists(run / "home"))
        {
            fs::create_directories(run / "home");
            // The temporary stream closes at the end of the statement, so the file is complete
            // before the program starts.
            std::ofstream(run / "home" / "services.json")
                << "{\"web\": {\"caFile\": \"" << m_Certificate << "\", \"noProgressTimeout\": 2},"
                << " \"stats\": {\"endpoint\": \"" << Base() << "/HWStats.cgi\", \"salt\": \"" << kSalt << "\"}}";
        }
        return RunMirelHeadless(std::string(MIREL_TEST_DATA) + "/GameHardwareReport", 600, run.string(),
                                "MIREL_TEST_SERVER='" + Base() + "'");
    }

    std::vector<std::string> Reports()
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_Reports;
    }
    std::vector<std::string> ContentTypes()
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_ContentTypes;
    }

private:
    std::string m_Scratch;
    std::string m_Certificate;
    // Its handlers use the lock, lists and gate declared below, which are destroyed before it;
    // hence the destructor stops it explicitly.
    std::unique_ptr<HttpTestServer> m_Server;
    std::mutex m_Lock;
    std::vector<std::string> m_Reports;
    std::vector<std::string> m_ContentTypes;
    Gate m_Never;
};
} // namespace

TEST(HardwareReportScene, OneInstallationSendsOneReportOverTwoRunsAndAFormIsEchoed)
{
    ReportServer server(200);
    const MirelRun first = server.Run("install");
    const MirelRun second = server.Run("install");
    EXPECT_EQ(0, first.status) << first.output;
    EXPECT_EQ(0, second.status) << second.output;
    for (const MirelRun* run : {&first, &second})
    {
        // The echo is the raw form body, with the space still sent as '+'.
        EXPECT_EQ(1u, CountOf(run->output, "FormProbe echoed a=x+y&b=5")) << run->output;
        EXPECT_EQ(0u, CountOf(run->output, kSalt)) << run->output;
        EXPECT_EQ(0u, CountOf(run->output, "statistics report off")) << run->output;
    }

    const std::vector<std::string> reports = server.Reports();
    // Fatal, because the lines below index the first report.
    ASSERT_EQ(1u, reports.size());
    EXPECT_EQ("application/x-www-form-urlencoded", server.ContentTypes()[0]);
    std::vector<std::string> order;
    std::map<std::string, std::string> fields = DecodeForm(reports[0], &order);
    const std::vector<std::string> keys = {"os",       "cpu", "gfxname", "gfxvendor", "gfxversion", "gfxdriver",
                                           "cpucount", "ram", "vram",    "screen",    "platform",   "flags",
                                           "hash",     "appId", "uuid",  "model",     "mirel",      "build"};
    // Comparing whole sequences makes a missing, extra, repeated or reordered field fail.
    EXPECT_EQ(keys, order) << reports[0];
    // The run's own graphics texts, as it printed them.
    EXPECT_EQ(LineAfter(first.output, "Renderer: "), fields["gfxname"]);
    EXPECT_EQ(LineAfter(first.output, "Vendor:   "), fields["gfxvendor"]);
    EXPECT_FALSE(fields["gfxname"].empty());
    const std::string version = LineAfter(first.output, "Version:  ");
    // Position 0 means the field begins the printed version, which may go on after it.
    EXPECT_EQ(0u, version.find(fields["gfxversion"])) << version;
    EXPECT_EQ("8", fields["platform"]);
    EXPECT_NE(std::string::npos, fields["screen"].find(" x ")) << fields["screen"];
    EXPECT_NE("0 x 0", fields["screen"]);
    EXPECT_EQ("com.mirel.truck", fields["appId"]);
    EXPECT_EQ("1.0.0f1", fields["build"]);
    EXPECT_EQ(32u, fields["uuid"].size());
    EXPECT_EQ(32u, fields["hash"].size());
    // The identifier is the installation's, kept in its Library folder, and never in the output.
    EXPECT_EQ(0u, CountOf(first.output + second.output, fields["uuid"]));
}

TEST(HardwareReportScene, AFailedOrSilentEndpointEndsTheRunNormallyAndIsNotRetried)
{
    for (int status : {500, 0})
    {
        ReportServer server(status);
        const MirelRun first = server.Run("install");
        EXPECT_EQ(0, first.status) << status << first.output;
        EXPECT_EQ(1u, CountOf(first.output, "FormProbe echoed a=x+y&b=5")) << first.output;
        const MirelRun second = server.Run("install");
        EXPECT_EQ(0, second.status) << status << second.output;
        // The handler records a body before it answers or waits, so a failed report counts too: 1
        // means the second run sent none.
        EXPECT_EQ(1u, server.Reports().size()) << status;
    }
}

TEST(HardwareReportScene, TheShippedDataSendsNothingAndSaysSoOnce)
{
    ReportServer server(200);
    char folder[] = "/tmp/mirel-shipped-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    fs::create_directories(fs::path(folder) / "home");
    // Endpoint and salt are both set, so the report is not off for want of either.
    std::ofstream(fs::path(folder) / "home" / "services.json")
        << "{\"stats\": {\"endpoint\": \"" << server.Base() << "/HWStats.cgi\", \"salt\": \"" << kSalt << "\"}}";
    const MirelRun run = RunMirelHeadless(MIREL_BUILT_DATA, 30, folder);
    // Looked up before the folder is removed, as the check comes after.
    const bool marked = fs::exists(fs::path(folder) / "home" / "Library" / "StatisticsIdentifier");
    fs::remove_all(folder);
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_EQ(1u, CountOf(run.output, "statistics report off")) << run.output;
    EXPECT_TRUE(server.Reports().empty());
    EXPECT_FALSE(marked);
}
