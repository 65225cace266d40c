using System;
using System.Collections;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Reflection;
using System.Runtime.CompilerServices;
using System.Runtime.Serialization;
using System.Text;
using System.Threading;
using MirelEngine;
using NUnit.Framework;

namespace MirelTests
{
    // The host's native loopback servers (Tests/TestSupport/ManagedWebServers.h).
    static class WebServerNative
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int StartAnswering();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void StopAnswering(int server);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string AnsweringUrl(int server, string path);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void AnswerWith(int server, string path, int status, string contentType, byte[] body, bool held);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Release(int server, string path);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string[] Requests(int server);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern byte[] RequestBytes(int server, int index);
    }

    // A loopback server for the WWW tests: answers each path with a fixed reply and records the
    // requests it saw. The host serves it from native code on a port the system picks, one
    // connection at a time, each closed after its reply; a client that leaves early costs it
    // nothing. A held reply waits (at most 5 s) until the test releases its path.
    sealed class LoopbackHttpServer : IDisposable
    {
        public sealed class Reply
        {
            public int status = 200;
            public string contentType;
            public byte[] body = new byte[0];
            public bool held;
        }

        public sealed class Seen
        {
            public string method;
            public string path;
            // As sent; a header sent twice holds both values joined by a comma.
            public Dictionary<string, string> headers = new Dictionary<string, string>();
            public byte[] body;
        }

        readonly int m_Server = WebServerNative.StartAnswering();

        public string Url(string path) { return WebServerNative.AnsweringUrl(m_Server, path); }

        public void Answer(string path, Reply reply)
        {
            WebServerNative.AnswerWith(m_Server, path, reply.status, reply.contentType, reply.body, reply.held);
        }

        public void Release(string path) { WebServerNative.Release(m_Server, path); }

        // The requests that arrived whole: the request line, the headers and a body of its
        // Content-Length.
        public List<Seen> Requests()
        {
            List<Seen> seen = new List<Seen>();
            int count = WebServerNative.Requests(m_Server).Length;
            for (int index = 0; index < count; ++index)
            {
                byte[] request = WebServerNative.RequestBytes(m_Server, index);
                string text = Encoding.ASCII.GetString(request);
                int headEnd = text.IndexOf("\r\n\r\n", StringComparison.Ordinal);
                if (headEnd < 0)
                    continue;
                string[] lines = text.Substring(0, headEnd).Split(new[] { "\r\n" }, StringSplitOptions.None);
                string[] requestLine = lines[0].Split(' ');
                Seen one = new Seen();
                one.method = requestLine[0];
                string target = requestLine.Length > 1 ? requestLine[1] : "";
                int query = target.IndexOf('?');
                one.path = query < 0 ? target : target.Substring(0, query);
                for (int i = 1; i < lines.Length; ++i)
                {
                    int colon = lines[i].IndexOf(':');
                    if (colon <= 0)
                        continue;
                    string name = lines[i].Substring(0, colon);
                    string value = lines[i].Substring(colon + 1).Trim();
                    string earlier;
                    one.headers[name] = one.headers.TryGetValue(name, out earlier) ? earlier + "," + value : value;
                }
                one.body = new byte[request.Length - (headEnd + 4)];
                Array.Copy(request, headEnd + 4, one.body, 0, one.body.Length);
                seen.Add(one);
            }
            return seen;
        }

        public void Dispose() { WebServerNative.StopAnswering(m_Server); }
    }

    // The managed WWW over its internal calls: header flattening and parsing, the text encoding
    // taken from the response, the disposed checks, bytes and textures before and after the end.
    [TestFixture]
    public class WWWBindingTests
    {
        static string Fixture(string name)
        {
            return Path.Combine(Path.Combine(Environment.GetEnvironmentVariable("MIREL_SOURCE_DIR"), "Tests/Fixtures/Web"), name);
        }

        static void WaitDone(WWW www)
        {
            Stopwatch watch = Stopwatch.StartNew();
            while (!www.isDone && watch.ElapsedMilliseconds < 10000)
                Thread.Sleep(2);
            Assert.IsTrue(www.isDone, "the request did not finish in time");
        }

        // InitWWW with a raw headers array, as a constructor would call it.
        static WWW InitWithArray(string url, byte[] postData, string[] headers)
        {
            WWW www = (WWW)FormatterServices.GetUninitializedObject(typeof(WWW));
            MethodInfo init = typeof(WWW).GetMethod("InitWWW", BindingFlags.Instance | BindingFlags.NonPublic);
            init.Invoke(www, new object[] { url, postData, headers });
            return www;
        }

        static Dictionary<string, string> Parse(string text)
        {
            MethodInfo parse = typeof(WWW).GetMethod("ParseResponseHeaders", BindingFlags.Static | BindingFlags.NonPublic);
            try { return (Dictionary<string, string>)parse.Invoke(null, new object[] { text }); }
            catch (TargetInvocationException e) { throw e.InnerException; }
        }

        [Test]
        public void ResponseHeadersAreKeyedByUpperCasedNameAndTheLastLineWins()
        {
            Dictionary<string, string> headers = Parse("HTTP/1.1 200 OK\r\nContent-type: a\nCONTENT-TYPE: b\rno separator here\nX-Spaced:  two \nX-Colon:no blank\n");
            Assert.AreEqual("HTTP/1.1 200 OK", headers["STATUS"]);
            Assert.AreEqual("b", headers["CONTENT-TYPE"]);
            Assert.AreEqual(" two ", headers["X-SPACED"]);
            Assert.IsFalse(headers.ContainsKey("X-COLON"));
            Assert.AreEqual(3, headers.Count);
            Assert.AreEqual(0, Parse("").Count);
            // Only the very first line may be the status line.
            Dictionary<string, string> late = Parse("A: 1\nHTTP/1.0 200 OK\n");
            Assert.IsFalse(late.ContainsKey("STATUS"));
            Assert.AreEqual(1, late.Count);
            Assert.Throws<ArgumentException>(() => Parse(null));
        }

        [Test]
        public void TheTextIsDecodedWithTheCharsetOfTheResponse()
        {
            string expected = File.ReadAllText(Fixture("utf8.txt"), Encoding.UTF8);
            string latin = Encoding.GetEncoding("ISO-8859-1").GetString(File.ReadAllBytes(Fixture("latin1.txt")));
            object[][] cases = {
                new object[] { "/latin", "text/html; Charset = 'ISO-8859-1'", "latin1.txt", latin, false },
                new object[] { "/utf16", "text/plain;charset=utf-16; format=x", "utf16.txt", expected, false },
                new object[] { "/plain", null, "utf8.txt", expected, false },
                new object[] { "/nocharset", "text/plain", "utf8.txt", expected, false },
                new object[] { "/unknown", "text/plain; charset=klingon", "utf8.txt", expected, true },
            };
            StringAssert.Contains("Gr\u00fc\u00dfe", latin);
            using (LoopbackHttpServer server = new LoopbackHttpServer())
            {
                foreach (object[] c in cases)
                {
                    LoopbackHttpServer.Reply reply = new LoopbackHttpServer.Reply();
                    reply.contentType = (string)c[1];
                    reply.body = File.ReadAllBytes(Fixture((string)c[2]));
                    server.Answer((string)c[0], reply);
                    using (WWW www = new WWW(server.Url((string)c[0])))
                    {
                        WaitDone(www);
                        Assert.IsNull(www.error, (string)c[0]);
                        Native.WatchLog();
                        try
                        {
                            Assert.AreEqual((string)c[3], www.text, (string)c[0]);
                            if ((bool)c[4])
                            {
                                Assert.AreEqual(1, Native.WatchedLogCount());
                                StringAssert.Contains("klingon", Native.WatchedLogMessage());
                            }
                            else
                                Assert.AreEqual(0, Native.WatchedLogCount(), (string)c[0]);
                        }
                        finally
                        {
                            Native.UnwatchLog();
                        }
                    }
                }
            }
        }

        [Test]
        public void TextAndHeadersBeforeTheEndRaiseAndBytesAreEmpty()
        {
            using (LoopbackHttpServer server = new LoopbackHttpServer())
            {
                LoopbackHttpServer.Reply reply = new LoopbackHttpServer.Reply();
                reply.body = Encoding.ASCII.GetBytes("eventually");
                reply.held = true;
                server.Answer("/held", reply);
                WWW www = new WWW(server.Url("/held"));
                Assert.IsFalse(www.isDone);
                Assert.Throws<MirelException>(() => { string text = www.text; });
                Assert.Throws<MirelException>(() => { var headers = www.responseHeaders; });
                Assert.AreEqual(0, www.bytes.Length);
                Texture2D early = www.texture;
                Assert.AreEqual(8, early.width);
                Assert.AreEqual(8, early.height);
                server.Release("/held");
                WaitDone(www);
                Assert.AreEqual(10, www.bytes.Length);
                Assert.AreEqual("eventually", www.text);
                Assert.AreEqual("10", www.responseHeaders["CONTENT-LENGTH"]);
                Texture2D notImage = www.texture;
                Assert.AreEqual(8, notImage.width);
                Assert.AreNotSame(early, notImage);
                www.Dispose();
            }
        }

        [Test]
        public void APngDownloadBecomesATextureOfItsSize()
        {
            using (LoopbackHttpServer server = new LoopbackHttpServer())
            {
                LoopbackHttpServer.Reply reply = new LoopbackHttpServer.Reply();
                reply.contentType = "image/png";
                reply.body = File.ReadAllBytes(Fixture("gradient64.png"));
                server.Answer("/picture.png", reply);
                using (WWW www = new WWW(server.Url("/picture.png")))
                {
                    WaitDone(www);
                    Texture2D texture = www.texture;
                    Assert.AreEqual(64, texture.width);
                    Assert.AreEqual(64, texture.height);
                }
            }
        }

        [Test]
        public void ADisposedRequestRaisesFromEveryCallButDisposeItself()
        {
            WWW www = new WWW("file://" + Fixture("utf8.txt"));
            WaitDone(www);
            www.Dispose();
            TestDelegate[] calls = {
                () => { bool done = www.isDone; },
                () => { string error = www.error; },
                () => { byte[] bytes = www.bytes; },
                () => { string headers = www.responseHeadersString; },
                () => { www.GetTexture(false); },
                () => { string text = www.text; },
            };
            foreach (TestDelegate call in calls)
            {
                var e = Assert.Throws<NullReferenceException>(call);
                Assert.AreEqual("WWW class has already been disposed.", e.Message);
            }
            www.Dispose();
        }

        [Test]
        public void HeaderArraysGivePairsAndOnlyANonEmptyBodyMakesAPost()
        {
            using (LoopbackHttpServer server = new LoopbackHttpServer())
            {
                for (int i = 0; i < 5; ++i)
                    server.Answer("/form" + i, new LoopbackHttpServer.Reply());
                byte[] body = Encoding.ASCII.GetBytes("a=1");
                WWW[] requests = {
                    InitWithArray(server.Url("/form0"), body, new[] { "X-First", "1", "X-Dangling" }),
                    InitWithArray(server.Url("/form1"), body, new[] { "X-Twice", "old", "X-Twice", "new" }),
                    InitWithArray(server.Url("/form2"), new byte[0], new[] { "X-Get", "1" }),
                    InitWithArray(server.Url("/form3"), null, new[] { "X-Get", "1" }),
                    new WWW(server.Url("/form4"), body, new Hashtable { { "X-Table", "t" } }),
                };
                foreach (WWW www in requests)
                {
                    WaitDone(www);
                    Assert.IsNull(www.error);
                    www.Dispose();
                }
                // The requests run side by side: order what the server saw by path.
                List<LoopbackHttpServer.Seen> seen = server.Requests();
                seen.Sort((a, b) => string.CompareOrdinal(a.path, b.path));
                Assert.AreEqual(5, seen.Count);
                Assert.AreEqual("POST", seen[0].method);
                Assert.AreEqual("1", seen[0].headers["X-First"]);
                Assert.IsFalse(seen[0].headers.ContainsKey("X-Dangling"));
                Assert.AreEqual("a=1", Encoding.ASCII.GetString(seen[0].body));
                Assert.AreEqual("new", seen[1].headers["X-Twice"]);
                Assert.AreEqual("GET", seen[2].method);
                Assert.IsFalse(seen[2].headers.ContainsKey("X-Get"));
                Assert.AreEqual("GET", seen[3].method);
                Assert.IsFalse(seen[3].headers.ContainsKey("X-Get"));
                Assert.AreEqual("POST", seen[4].method);
                Assert.AreEqual("t", seen[4].headers["X-Table"]);
            }
        }

        [Test]
        public void AnErrorStatusReachesScriptsAsTheErrorOnly()
        {
            using (LoopbackHttpServer server = new LoopbackHttpServer())
            using (WWW www = new WWW(server.Url("/nothing-here")))
            {
                WaitDone(www);
                Assert.AreEqual("404 Not Found", www.error);
                Assert.AreEqual(0, www.bytes.Length);
                StringAssert.Contains("Content-Length: 0", www.responseHeadersString);
            }
        }
    }
}
