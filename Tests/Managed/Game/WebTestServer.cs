using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Runtime.CompilerServices;
using System.Text;
using System.Threading;
using MirelEngine;
using NUnit.Framework;

namespace MirelGameTests
{
    // The host's native loopback servers (Tests/TestSupport/ManagedWebServers.h).
    internal static class WebServerNative
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int StartAnswering();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void StopAnswering(int server);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string AnsweringUrl(int server, string path);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Answer(int server, string path, int status, byte[] body);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string[] Requests(int server);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int StartHolding();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void StopHolding(int server);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string HoldingUrl(int server, string path);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int Accepted(int server);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int Held(int server);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void AnswerAll(int server, string body);
    }

    // A loopback web server for the game's request users: each path answers a fixed status and
    // body at once (nothing is ever held back), and every request it saw is kept. Unknown paths
    // answer 404. The host serves it from native code, one connection at a time, each closed
    // after its reply; a client that goes away early costs it nothing. Dispose stops it, bounded.
    internal sealed class WebTestServer : IDisposable
    {
        public sealed class Seen
        {
            public string method;
            public string pathAndQuery;
            public string body;
        }

        readonly int m_Server = WebServerNative.StartAnswering();

        public string Url(string path) { return WebServerNative.AnsweringUrl(m_Server, path); }

        public void Answer(string path, string text) { Answer(path, 200, Encoding.UTF8.GetBytes(text)); }

        public void Answer(string path, int status, byte[] body) { WebServerNative.Answer(m_Server, path, status, body); }

        // The requests that arrived whole, in order: the request line, the headers and a body.
        public List<Seen> Requests()
        {
            List<Seen> seen = new List<Seen>();
            foreach (string request in WebServerNative.Requests(m_Server))
            {
                int lineEnd = request.IndexOf("\r\n", StringComparison.Ordinal);
                int headEnd = request.IndexOf("\r\n\r\n", StringComparison.Ordinal);
                if (lineEnd < 0 || headEnd < 0)
                    continue;
                string[] requestLine = request.Substring(0, lineEnd).Split(' ');
                seen.Add(new Seen { method = requestLine[0], pathAndQuery = requestLine.Length > 1 ? requestLine[1] : "",
                                    body = request.Substring(headEnd + 4) });
            }
            return seen;
        }

        public void Dispose() { WebServerNative.StopAnswering(m_Server); }
    }

    // A server that reads each request and holds its connection open, unanswered, until the
    // test answers them all; served by the host from native code.
    internal sealed class SilentTestServer : IDisposable
    {
        readonly int m_Server = WebServerNative.StartHolding();

        public string Url(string path) { return WebServerNative.HoldingUrl(m_Server, path); }

        public int Accepted { get { return WebServerNative.Accepted(m_Server); } }

        // True once `count` held connections have sent their request.
        public bool HasRequests(int count) { return WebServerNative.Held(m_Server) >= count; }

        // Every held connection gets a 200 reply with the body, and closes.
        public void AnswerAll(string body) { WebServerNative.AnswerAll(m_Server, body); }

        public void Dispose() { WebServerNative.StopHolding(m_Server); }
    }

    // Frames for tests that wait on real transfers: the game's clock moves by `frameSeconds` a
    // frame while the transfer's own thread gets real time, bounded by 10 s of wall time.
    internal static class WebFrames
    {
        public static void RunUntil(Func<bool> done, double frameSeconds, string what)
        {
            Stopwatch watch = Stopwatch.StartNew();
            while (!done())
            {
                Assert.Less(watch.ElapsedMilliseconds, 10000, "waited too long for " + what);
                Thread.Sleep(1);
                Frames.Run(1, frameSeconds);
            }
        }

        // Whole frames until `seconds` of game time have passed.
        public static void RunFor(double seconds, double frameSeconds)
        {
            int count = (int)Math.Ceiling(seconds / frameSeconds - 1e-9);
            Frames.Run(count, frameSeconds);
        }
    }
}
