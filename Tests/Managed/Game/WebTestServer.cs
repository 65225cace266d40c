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
    // answer 404. It speaks HTTP/1.1 over plain sockets, one connection at a time, each closed
    // after its reply; a client that goes away early costs it nothing. Dispose stops it, bounded.
    internal sealed class WebTestServer : IDisposable
    {
        public sealed class Seen
        {
            public string method;
            public string pathAndQuery;
            public string body;
        }

        readonly TcpListener m_Listener = new TcpListener(IPAddress.Loopback, 0);
        readonly Thread m_Thread;
        readonly Dictionary<string, KeyValuePair<int, byte[]>> m_Replies = new Dictionary<string, KeyValuePair<int, byte[]>>();
        readonly List<Seen> m_Seen = new List<Seen>();
        public readonly int port;

        public WebTestServer()
        {
            m_Listener.Start();
            port = ((IPEndPoint)m_Listener.LocalEndpoint).Port;
            m_Thread = new Thread(Serve);
            m_Thread.IsBackground = true;
            m_Thread.Start();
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
                Socket client;
                try { client = m_Listener.AcceptSocket(); }
                catch (Exception) { return; }
                try
                {
                    client.ReceiveTimeout = 2000;
                    client.SendTimeout = 2000;
                    Seen seen = ReadRequest(client);
                    if (seen == null)
                        continue;
                    lock (m_Seen)
                        m_Seen.Add(seen);
                    int query = seen.pathAndQuery.IndexOf('?');
                    string path = query < 0 ? seen.pathAndQuery : seen.pathAndQuery.Substring(0, query);
                    KeyValuePair<int, byte[]> reply;
                    bool known;
                    lock (m_Replies)
                        known = m_Replies.TryGetValue(path, out reply);
                    if (!known)
                        reply = new KeyValuePair<int, byte[]>(404, new byte[0]);
                    string head = "HTTP/1.1 " + reply.Key + (reply.Key == 200 ? " OK" : reply.Key == 404 ? " Not Found" : " Error")
                                  + "\r\nContent-Length: " + reply.Value.Length + "\r\nConnection: close\r\n\r\n";
                    client.Send(Encoding.ASCII.GetBytes(head));
                    if (reply.Value.Length > 0)
                        client.Send(reply.Value);
                    client.Shutdown(SocketShutdown.Both);
                }
                catch (Exception) { }
                finally
                {
                    client.Close();
                }
            }
        }

        // The request line, headers and a body of its Content-Length; null when the client went
        // away first.
        static Seen ReadRequest(Socket client)
        {
            MemoryStream received = new MemoryStream();
            byte[] buffer = new byte[4096];
            int headEnd = -1, length = 0;
            while (headEnd < 0 || received.Length < headEnd + 4 + length)
            {
                int got = client.Receive(buffer);
                if (got <= 0)
                    return null;
                received.Write(buffer, 0, got);
                if (headEnd < 0)
                {
                    string sofar = Encoding.ASCII.GetString(received.ToArray());
                    headEnd = sofar.IndexOf("\r\n\r\n", StringComparison.Ordinal);
                    if (headEnd >= 0)
                        foreach (string line in sofar.Substring(0, headEnd).Split(new[] { "\r\n" }, StringSplitOptions.None))
                            if (line.StartsWith("Content-Length:", StringComparison.OrdinalIgnoreCase))
                                length = int.Parse(line.Substring(15).Trim(), System.Globalization.CultureInfo.InvariantCulture);
                }
            }
            string text = Encoding.ASCII.GetString(received.ToArray());
            string[] requestLine = text.Substring(0, text.IndexOf("\r\n", StringComparison.Ordinal)).Split(' ');
            Seen seen = new Seen();
            seen.method = requestLine[0];
            seen.pathAndQuery = requestLine.Length > 1 ? requestLine[1] : "";
            seen.body = text.Substring(headEnd + 4, length);
            return seen;
        }

        public void Dispose()
        {
            m_Listener.Stop();
            m_Thread.Join(5000);
        }
    }

    // A server that takes every connection and never answers, as a dead service behind a live
    // address does, until the test has it answer: the answer is written from the test's thread,
    // so no server thread ever waits. Its connections close when it goes.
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

        // True once `count` held connections have sent their request.
        public bool HasRequests(int count)
        {
            lock (m_Held)
            {
                int sent = 0;
                foreach (Socket socket in m_Held)
                    if (socket.Available > 0)
                        ++sent;
                return sent >= count;
            }
        }

        // Every held connection gets a 200 reply with the body, and closes.
        public void AnswerAll(string body)
        {
            byte[] payload = Encoding.ASCII.GetBytes("HTTP/1.1 200 OK\r\nContent-Length: " + body.Length
                                                     + "\r\nConnection: close\r\n\r\n" + body);
            lock (m_Held)
            {
                foreach (Socket socket in m_Held)
                {
                    socket.Send(payload);
                    socket.Shutdown(SocketShutdown.Both);
                    socket.Close();
                }
                m_Held.Clear();
            }
        }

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
