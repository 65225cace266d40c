using System;
using System.Collections;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Net;
using System.Net.Sockets;
using System.Reflection;
using System.Runtime.Serialization;
using System.Text;
using System.Threading;
using MirelEngine;
using NUnit.Framework;

namespace MirelTests
{
    // A loopback server for the WWW tests: answers each path with a fixed reply and records the
    // requests it saw. It listens on a port the system picks (port 0, read back), so that tests
    // running side by side never race for one; it speaks HTTP/1.1 over plain sockets, one
    // connection at a time, each closed after its reply. Everything it does is bounded; Dispose
    // stops it.
    sealed class LoopbackHttpServer : IDisposable
    {
        public sealed class Reply
        {
            public int status = 200;
            public string contentType;
            public byte[] body = new byte[0];
            public ManualResetEvent gate; // waited for (bounded) before answering
        }

        public sealed class Seen
        {
            public string method;
            public string path;
            // As sent; a header sent twice holds both values joined by a comma.
            public Dictionary<string, string> headers = new Dictionary<string, string>();
            public byte[] body;
        }

        readonly TcpListener m_Listener = new TcpListener(IPAddress.Loopback, 0);
        readonly Thread m_Thread;
        public readonly Dictionary<string, Reply> replies = new Dictionary<string, Reply>();
        readonly List<Seen> m_Seen = new List<Seen>();
        public readonly int port;

        public LoopbackHttpServer()
        {
            m_Listener.Start();
            port = ((IPEndPoint)m_Listener.LocalEndpoint).Port;
            m_Thread = new Thread(Serve);
            m_Thread.IsBackground = true;
            m_Thread.Start();
        }

        public string Url(string path) { return "http://127.0.0.1:" + port + path; }

        public List<Seen> Requests()
        {
            lock (m_Seen)
                return new List<Seen>(m_Seen);
        }

        static string Reason(int status)
        {
            switch (status)
            {
                case 200: return "OK";
                case 404: return "Not Found";
                case 500: return "Internal Server Error";
                default: return "Status";
            }
        }

        void Serve()
        {
            while (true)
            {
                Socket client;
                try { client = m_Listener.AcceptSocket(); }
                catch (Exception) { return; }
                try
                {
                    client.ReceiveTimeout = 5000;
                    client.SendTimeout = 5000;
                    Seen seen = ReadRequest(client);
                    if (seen == null)
                        continue;
                    lock (m_Seen)
                        m_Seen.Add(seen);
                    Reply reply;
                    lock (replies)
                        replies.TryGetValue(seen.path, out reply);
                    if (reply == null)
                    {
                        reply = new Reply();
                        reply.status = 404;
                    }
                    else if (reply.gate != null)
                        reply.gate.WaitOne(5000);
                    string head = "HTTP/1.1 " + reply.status + " " + Reason(reply.status) + "\r\n";
                    if (reply.contentType != null)
                        head += "Content-Type: " + reply.contentType + "\r\n";
                    head += "Content-Length: " + reply.body.Length + "\r\nConnection: close\r\n\r\n";
                    client.Send(Encoding.ASCII.GetBytes(head));
                    if (reply.body.Length > 0)
                        client.Send(reply.body);
                    client.Shutdown(SocketShutdown.Both);
                }
                catch (Exception) { }
                finally
                {
                    client.Close();
                }
            }
        }

        // The request line, the headers and a body of its Content-Length; null when the client
        // went away first.
        static Seen ReadRequest(Socket client)
        {
            MemoryStream received = new MemoryStream();
            byte[] buffer = new byte[4096];
            int headEnd = -1, length = 0;
            Seen seen = new Seen();
            while (headEnd < 0 || received.Length < headEnd + 4 + length)
            {
                int got = client.Receive(buffer);
                if (got <= 0)
                    return null;
                received.Write(buffer, 0, got);
                if (headEnd >= 0)
                    continue;
                string sofar = Encoding.ASCII.GetString(received.ToArray());
                headEnd = sofar.IndexOf("\r\n\r\n", StringComparison.Ordinal);
                if (headEnd < 0)
                    continue;
                string[] lines = sofar.Substring(0, headEnd).Split(new[] { "\r\n" }, StringSplitOptions.None);
                string[] requestLine = lines[0].Split(' ');
                seen.method = requestLine[0];
                string target = requestLine.Length > 1 ? requestLine[1] : "";
                int query = target.IndexOf('?');
                seen.path = query < 0 ? target : target.Substring(0, query);
                for (int i = 1; i < lines.Length; ++i)
                {
                    int colon = lines[i].IndexOf(':');
                    if (colon <= 0)
                        continue;
                    string name = lines[i].Substring(0, colon);
                    string value = lines[i].Substring(colon + 1).Trim();
                    string earlier;
                    seen.headers[name] = seen.headers.TryGetValue(name, out earlier) ? earlier + "," + value : value;
                    if (string.Equals(name, "Content-Length", StringComparison.OrdinalIgnoreCase))
                        length = int.Parse(value, System.Globalization.CultureInfo.InvariantCulture);
                }
            }
            seen.body = new byte[length];
            Array.Copy(received.ToArray(), headEnd + 4, seen.body, 0, length);
            return seen;
        }

        public void Dispose()
        {
            m_Listener.Stop();
            m_Thread.Join(5000);
        }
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
                    lock (server.replies)
                        server.replies[(string)c[0]] = reply;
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
                reply.gate = new ManualResetEvent(false);
                server.replies["/held"] = reply;
                WWW www = new WWW(server.Url("/held"));
                Assert.IsFalse(www.isDone);
                Assert.Throws<MirelException>(() => { string text = www.text; });
                Assert.Throws<MirelException>(() => { var headers = www.responseHeaders; });
                Assert.AreEqual(0, www.bytes.Length);
                Texture2D early = www.texture;
                Assert.AreEqual(8, early.width);
                Assert.AreEqual(8, early.height);
                reply.gate.Set();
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
                server.replies["/picture.png"] = reply;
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
                    server.replies["/form" + i] = new LoopbackHttpServer.Reply();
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
