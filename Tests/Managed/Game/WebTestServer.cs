using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Net;
using System.Net.Sockets;
using System.Text;
using System.Threading;
using MirelEngine;
using NUnit.Framework;

namespace MirelGameTests
{
    // A loopback web server for the game's request users: each path answers a fixed status and
    // body at once (nothing is ever held back), and every request it saw is kept. Unknown paths
    // answer 404. Dispose stops it, bounded.
    internal sealed class WebTestServer : IDisposable
    {
        public sealed class Seen
        {
            public string method;
            public string pathAndQuery;
            public string body;
        }

        readonly HttpListener m_Listener = new HttpListener();
        readonly Thread m_Thread;
        readonly Dictionary<string, KeyValuePair<int, byte[]>> m_Replies = new Dictionary<string, KeyValuePair<int, byte[]>>();
        readonly List<Seen> m_Seen = new List<Seen>();
        public readonly int port;

        public WebTestServer()
        {
            port = FreePort();
            m_Listener.Prefixes.Add("http://127.0.0.1:" + port + "/");
            m_Listener.Start();
            m_Thread = new Thread(Serve);
            m_Thread.IsBackground = true;
            m_Thread.Start();
        }

        public static int FreePort()
        {
            TcpListener probe = new TcpListener(IPAddress.Loopback, 0);
            probe.Start();
            int free = ((IPEndPoint)probe.LocalEndpoint).Port;
            probe.Stop();
            return free;
        }

        public string Url(string path) { return "http://127.0.0.1:" + port + path; }

        public void Answer(string path, string text) { Answer(path, 200, Encoding.UTF8.GetBytes(text)); }

        public void Answer(string path, int status, byte[] body)
        {
            lock (m_Replies)
                m_Replies[path] = new KeyValuePair<int, byte[]>(status, body);
        }

        public List<Seen> Requests()
        {
            lock (m_Seen)
                return new List<Seen>(m_Seen);
        }

        void Serve()
        {
            while (true)
            {
                HttpListenerContext context;
                try { context = m_Listener.GetContext(); }
                catch (Exception) { return; }
                try
                {
                    Seen seen = new Seen();
                    seen.method = context.Request.HttpMethod;
                    seen.pathAndQuery = context.Request.Url.PathAndQuery;
                    using (StreamReader reader = new StreamReader(context.Request.InputStream, Encoding.ASCII))
                        seen.body = reader.ReadToEnd();
                    lock (m_Seen)
                        m_Seen.Add(seen);
                    KeyValuePair<int, byte[]> reply;
                    bool known;
                    lock (m_Replies)
                        known = m_Replies.TryGetValue(context.Request.Url.AbsolutePath, out reply);
                    if (!known)
                        reply = new KeyValuePair<int, byte[]>(404, new byte[0]);
                    context.Response.StatusCode = reply.Key;
                    context.Response.ContentLength64 = reply.Value.Length;
                    context.Response.OutputStream.Write(reply.Value, 0, reply.Value.Length);
                    context.Response.Close();
                }
                catch (Exception) { }
            }
        }

        public void Dispose()
        {
            m_Listener.Stop();
            m_Listener.Close();
            m_Thread.Join(5000);
        }
    }

    // A server that takes every connection and never answers, as a dead service behind a live
    // address does. Its connections close when it goes.
    internal sealed class SilentTestServer : IDisposable
    {
        readonly TcpListener m_Listener;
        readonly Thread m_Thread;
        readonly List<Socket> m_Held = new List<Socket>();
        public readonly int port;

        public SilentTestServer()
        {
            m_Listener = new TcpListener(IPAddress.Loopback, 0);
            m_Listener.Start();
            port = ((IPEndPoint)m_Listener.LocalEndpoint).Port;
            m_Thread = new Thread(Accept);
            m_Thread.IsBackground = true;
            m_Thread.Start();
        }

        public string Url(string path) { return "http://127.0.0.1:" + port + path; }

        public int Accepted { get { lock (m_Held) return m_Held.Count; } }

        void Accept()
        {
            while (true)
            {
                Socket socket;
                try { socket = m_Listener.AcceptSocket(); }
                catch (Exception) { return; }
                lock (m_Held)
                    m_Held.Add(socket);
            }
        }

        public void Dispose()
        {
            m_Listener.Stop();
            m_Thread.Join(5000);
            lock (m_Held)
            {
                foreach (Socket socket in m_Held)
                    socket.Close();
                m_Held.Clear();
            }
        }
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
