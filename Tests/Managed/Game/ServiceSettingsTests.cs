using System;
using System.IO;
using NUnit.Framework;

namespace MirelGameTests
{
    // The credentials come from the player's settings file only; each is read once, a missing one is
    // empty and named once in the log, and no value ever reaches the log.
    [TestFixture]
    public class ServiceSettingsTests
    {
        const string Secret = "s3cr3t-client-value";
        string folder;

        string Write(string text)
        {
            string path = Path.Combine(folder, ServiceSettings.FileName);
            File.WriteAllText(path, text);
            return path;
        }

        [SetUp]
        public void MakeFolder()
        {
            folder = Path.Combine(Path.GetTempPath(), "mirel-service-settings-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(folder);
            Frames.WatchLog();
        }

        [TearDown]
        public void RemoveFolder()
        {
            Frames.UnwatchLog();
            ServiceSettings.Forget();
            Directory.Delete(folder, true);
        }

        [Test]
        public void EachCredentialIsReadOnceAndAMissingOneIsNamedOnceWithoutAnyValue()
        {
            string path = Write("{\"web\": {}, \"credentials\": {\"Clipcast\": {\"ClientId\": \"id-1\", \"ClientSecret\": \"" + Secret + "\"}," +
                                " \"Statwise\": {\"ApiKey\": 5}}}");
            ServiceSettings.UseFile(path);
            Assert.AreEqual(Secret, ServiceSettings.Get("Clipcast", "ClientSecret"));
            Assert.AreEqual("id-1", ServiceSettings.Get("Clipcast", "ClientId"));
            // Read once: a later change of the file is not seen by this run.
            Write("{\"credentials\": {\"Clipcast\": {\"ClientSecret\": \"changed\"}}}");
            Assert.AreEqual(Secret, ServiceSettings.Get("Clipcast", "ClientSecret"));
            Assert.AreEqual(0, Frames.WatchedWarnings());

            foreach (string[] missing in new[] { new[] { "Clipcast", "RedirectUri" }, new[] { "Statwise", "ApiKey" },
                                                 new[] { "Adburst", "AppSignature" } })
            {
                Assert.AreEqual("", ServiceSettings.Get(missing[0], missing[1]));
                Assert.AreEqual("", ServiceSettings.Get(missing[0], missing[1]));
            }
            // A missing credential is no fault of the player's: it is named on the verbose level
            // only, once each, and never warned about.
            Assert.AreEqual(0, Frames.WatchedWarnings(), "no warning for a missing credential");
            string log = Frames.WatchedMessages();
            if (VerboseLog.Enabled)
            {
                StringAssert.Contains("Clipcast.RedirectUri", log);
                StringAssert.Contains("Statwise.ApiKey", log);
                StringAssert.Contains("Adburst.AppSignature", log);
            }
            else
                StringAssert.DoesNotContain("Clipcast.RedirectUri", log);
            StringAssert.DoesNotContain(Secret, log);
            StringAssert.DoesNotContain(Secret, JsonTable.LastDecodedText ?? "", "the file's text is not kept");
        }

        [Test]
        public void TheDefaultFileSitsInTheHomeFolderAndBadFilesSetNothing()
        {
            string before = Environment.GetEnvironmentVariable("MIREL_HOME");
            try
            {
                Environment.SetEnvironmentVariable("MIREL_HOME", folder + "//");
                Assert.AreEqual(folder + "/services.json", ServiceSettings.DefaultPath());
                Write("{\"credentials\": {\"PromoNest\": {\"Secret\": \"" + Secret + "\"}}}");
                ServiceSettings.Forget();
                Assert.AreEqual(Secret, ServiceSettings.Get("PromoNest", "Secret"));

                foreach (string bad in new[] { "[\"" + Secret + "\"]", "{\"credentials\": [\"" + Secret + "\"]}", "{\"credentials\": {\"x\": " + Secret })
                {
                    Write(bad);
                    ServiceSettings.Forget();
                    Assert.AreEqual("", ServiceSettings.Get("PromoNest", "Secret"), bad);
                }
                Assert.AreEqual(3, Frames.WatchedErrors(), "each bad file is one error");
                Assert.AreEqual(0, Frames.WatchedWarnings(), "its missing credential is named on the verbose level only");
                StringAssert.DoesNotContain(Secret, Frames.WatchedMessages());

                File.Delete(Path.Combine(folder, ServiceSettings.FileName));
                ServiceSettings.Forget();
                Assert.AreEqual("", ServiceSettings.Get("PromoNest", "Secret"));
                Assert.AreEqual(3, Frames.WatchedErrors(), "no file is no error");
            }
            finally
            {
                Environment.SetEnvironmentVariable("MIREL_HOME", before);
            }
        }
    }
}
