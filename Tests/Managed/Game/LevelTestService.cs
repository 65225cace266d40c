using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Net;
using System.Net.Sockets;
using System.Text;
using System.Threading;
using Names = GameNames.LevelService;

namespace MirelGameTests
{
    // A loopback online level service for the game's tests, speaking the service texts of the
    // names table: players register and get a secret, sign in, list, search, download, upload and
    // rate levels held in memory. Requests that act as the player are refused without the secret.
    // Every request is recorded as it arrived. A fault can be set for the next replies.
    //
    // It speaks HTTP/1.1 over plain sockets (mono's HttpListener takes the process down when a
    // client leaves early), one connection at a time, each closed after its reply. A stalled
    // reply keeps its connection open without any server thread waiting on it.
    internal sealed class LevelTestService : IDisposable
    {
        public const string Root = "/svc/";
        public const int PageSize = 10;

        public enum Fault { None, CutMidTag, NoTerminator, ServerError, Stall, Oversize }

        public sealed class Seen
        {
            public string method;
            public string target;
            public string body;
        }

        public sealed class Level
        {
            public string id, owner, author, name, description, extra = "served", levelText = "";
            public int[] counts = new int[5], times = new int[5];
            public int votes, voteSum;
            public string Rating { get { return votes == 0 ? "" : (voteSum / (double)votes).ToString("0.0", CultureInfo.InvariantCulture); } }
        }

        sealed class User
        {
            public string name, secret;
        }

        readonly TcpListener m_Listener = new TcpListener(IPAddress.Loopback, 0);
        readonly Thread m_Thread;
        readonly object m_Lock = new object();
        readonly List<Seen> m_Seen = new List<Seen>();
        readonly List<Level> m_Levels = new List<Level>();
        readonly Dictionary<string, User> m_Users = new Dictionary<string, User>();
        readonly List<Socket> m_Stalled = new List<Socket>();
        readonly Random m_Random = new Random(97);
        Fault m_Fault;
        int m_NextId = 1;
        public readonly int port;

        public LevelTestService()
        {
            m_Listener.Start();
            port = ((IPEndPoint)m_Listener.LocalEndpoint).Port;
            m_Thread = new Thread(Serve);
            m_Thread.IsBackground = true;
            m_Thread.Start();
        }

        public string Base { get { return "http://127.0.0.1:" + port + Root; } }

        public void SetFault(Fault fault) { lock (m_Lock) m_Fault = fault; }

        public List<Seen> Requests() { lock (m_Lock) return new List<Seen>(m_Seen); }

        public int Stalled { get { lock (m_Lock) return m_Stalled.Count; } }

        public Level Add(string id, string owner, string author, string name, string description)
        {
            Level level = new Level { id = id, owner = owner, author = author, name = name, description = description };
            level.levelText = "<" + Names.LevelTag + " " + Names.NameTag + "=\"" + name + "\"/>";
            for (int i = 0; i < 5; ++i)
            {
                level.counts[i] = i + 1;
                level.times[i] = 100 - i * 10;
            }
            lock (m_Lock)
                m_Levels.Add(level);
            return level;
        }

        public Level Find(string id)
        {
            lock (m_Lock)
                return m_Levels.Find(l => l.id == id);
        }

        public List<Level> Levels() { lock (m_Lock) return new List<Level>(m_Levels); }

        // Registers the player as the test would before a run; returns the secret.
        public string Register(string userId, string name)
        {
            lock (m_Lock)
                return RegisterLocked(userId, name);
        }

        string RegisterLocked(string userId, string name)
        {
            User user = new User { name = name, secret = m_Random.Next().ToString("x8", CultureInfo.InvariantCulture) + m_Random.Next().ToString("x8", CultureInfo.InvariantCulture) };
            m_Users[userId] = user;
            return user.secret;
        }

        // ---- the service ----

        static string Ok(string extra) { return "<reply><" + Names.SuccessTag + ">" + Names.SuccessValue + "</" + Names.SuccessTag + ">" + extra + "</reply>"; }

        static string Refused(string why)
        {
            return "<reply><" + Names.ErrorOuterTag + "><" + Names.ErrorTag + ">" + why + "</" + Names.ErrorTag + "></" + Names.ErrorOuterTag + "></reply>";
        }

        static string Element(string tag, string content) { return "<" + tag + ">" + content + "</" + tag + ">"; }

        static string Record(Level level)
        {
            StringBuilder text = new StringBuilder();
            text.Append("<").Append(Names.LevelTag).Append(">");
            text.Append(Element(Names.IdTag, level.id)).Append(Element(Names.AuthorTag, level.author))
                .Append(Element(Names.NameTag, level.name)).Append(Element(Names.DescriptionTag, level.description))
                .Append(Element(Names.ServerTextTag, level.extra)).Append(Element(Names.RatingTag, level.Rating));
            for (int i = 0; i < 5; ++i)
                text.Append("<").Append(Names.GoalTag).Append(">")
                    .Append(Element(Names.GoalIndexTag, (i + 1).ToString(CultureInfo.InvariantCulture)))
                    .Append(Element(Names.GoalMinTag, level.counts[i].ToString(CultureInfo.InvariantCulture)))
                    .Append(Element(Names.GoalTimeTag, level.times[i].ToString(CultureInfo.InvariantCulture)))
                    .Append("</").Append(Names.GoalTag).Append(">");
            text.Append("</").Append(Names.LevelTag).Append(">");
            return text.ToString();
        }

        static string List(IEnumerable<Level> levels)
        {
            StringBuilder text = new StringBuilder("<levels>");
            foreach (Level level in levels)
                text.Append(Record(level));
            return text.Append("</levels>").ToString();
        }

        // Decodes %xx (UTF-8) and '+'; null when an escape is broken.
        public static string Unescape(string text)
        {
            List<byte> bytes = new List<byte>();
            for (int i = 0; i < text.Length; ++i)
            {
                char c = text[i];
                if (c == '+')
                    bytes.Add((byte)' ');
                else if (c == '%')
                {
                    int value;
                    if (i + 2 >= text.Length || !int.TryParse(text.Substring(i + 1, 2), NumberStyles.HexNumber, CultureInfo.InvariantCulture, out value))
                        return null;
                    bytes.Add((byte)value);
                    i += 2;
                }
                else
                    bytes.AddRange(Encoding.UTF8.GetBytes(c.ToString()));
            }
            return Encoding.UTF8.GetString(bytes.ToArray());
        }

        // The parameters of "key=value/key=value/suffix"; null when it does not end with the
        // suffix or a parameter is malformed. A key given twice is malformed too.
        public static Dictionary<string, string> Parameters(string rest)
        {
            Dictionary<string, string> found = new Dictionary<string, string>();
            string[] parts = rest.Split(new[] { Names.Terminator }, StringSplitOptions.None);
            if (parts[parts.Length - 1] != Names.RequestSuffix)
                return null;
            for (int i = 0; i < parts.Length - 1; ++i)
            {
                int at = parts[i].IndexOf(Names.Separator, StringComparison.Ordinal);
                if (at <= 0)
                    return null;
                string value = Unescape(parts[i].Substring(at + Names.Separator.Length));
                string key = parts[i].Substring(0, at);
                if (value == null || found.ContainsKey(key))
                    return null;
                found[key] = value;
            }
            return found;
        }

        static Dictionary<string, string> Form(string body)
        {
            Dictionary<string, string> found = new Dictionary<string, string>();
            if (string.IsNullOrEmpty(body))
                return found;
            foreach (string pair in body.Split('&'))
            {
                int at = pair.IndexOf('=');
                string key = Unescape(at < 0 ? pair : pair.Substring(0, at));
                string value = at < 0 ? "" : Unescape(pair.Substring(at + 1));
                if (key != null && value != null)
                    found[key] = value;
            }
            return found;
        }

        static string Get(Dictionary<string, string> table, string key)
        {
            string value;
            return table != null && table.TryGetValue(key, out value) ? value : null;
        }

        bool SecretHolds(string userId, Dictionary<string, string> form)
        {
            User user;
            string secret = Get(form, Names.SecretField);
            return userId != null && secret != null && m_Users.TryGetValue(userId, out user) && user.secret == secret;
        }

        // The reply body to a request, with its status.
        string Answer(string method, string target, string body, out int status)
        {
            status = 200;
            if (!target.StartsWith(Root, StringComparison.Ordinal))
            {
                status = 404;
                return "";
            }
            string path = target.Substring(Root.Length);
            Dictionary<string, string> form = Form(body);
            if (path == Names.StatusPath)
                return Ok("");
            if (path == Names.LevelNamePath)
            {
                string wanted = Get(form, Names.NameTag);
                return wanted != null && m_Levels.Find(l => l.name == wanted) == null ? Ok("") : Refused("name taken");
            }
            string[] prefixed = { Names.LoginPath, Names.NameCheckPath, Names.UserCheckPath, Names.RegisterPath, Names.ListPath,
                                  Names.LevelTextPath, Names.UploadPath, Names.RatePath, Names.InfoPath };
            string kind = null;
            foreach (string prefix in prefixed)
                if (path.StartsWith(prefix, StringComparison.Ordinal))
                    kind = prefix;
            Dictionary<string, string> query = kind != null ? Parameters(path.Substring(kind.Length)) : null;
            if (query == null)
            {
                status = 404;
                return "";
            }
            string userId = Get(query, Names.UserIdKey), userName = Get(query, Names.UserNameKey);
            string levelId = Get(query, Names.LevelIdKey);
            User known;
            if (kind == Names.RegisterPath)
            {
                if (userId == null || userName == null || m_Users.ContainsKey(userId))
                    return Refused("not registered");
                return Ok(Element(ServerResponse.SecretTag, RegisterLocked(userId, userName)));
            }
            if (kind == Names.LoginPath)
                return method == "POST" && SecretHolds(userId, form) ? Ok("") : Refused("not signed in");
            if (kind == Names.UserCheckPath)
                return userId != null && m_Users.ContainsKey(userId) ? Ok("") : Refused("unknown");
            if (kind == Names.NameCheckPath)
            {
                foreach (KeyValuePair<string, User> user in m_Users)
                    if (user.Key != userId && user.Value.name == userName)
                        return Ok("");
                return Refused("free");
            }
            if (kind == Names.ListPath)
            {
                string page = Get(query, Names.PageKey), search = Get(query, Names.SearchKey);
                List<Level> chosen;
                if (search != null)
                    chosen = m_Levels.FindAll(l => l.name.IndexOf(search, StringComparison.OrdinalIgnoreCase) >= 0);
                else if (userId != null)
                    chosen = m_Levels.FindAll(l => l.owner == userId);
                else
                {
                    int number;
                    if (page == null || !int.TryParse(page, NumberStyles.None, CultureInfo.InvariantCulture, out number))
                        return Refused("no page");
                    chosen = new List<Level>(m_Levels);
                    if (query.ContainsKey(Names.OrderKeyA))
                        chosen.Reverse();   // newest first
                    else if (query.ContainsKey(Names.OrderKeyB))
                        chosen.Sort((a, b) => (b.votes == 0 ? 0 : b.voteSum * 1000 / b.votes).CompareTo(a.votes == 0 ? 0 : a.voteSum * 1000 / a.votes));
                    else
                        return Refused("no order");
                    chosen = chosen.GetRange(Math.Min(number * PageSize, chosen.Count), Math.Max(0, Math.Min(PageSize, chosen.Count - number * PageSize)));
                }
                return List(chosen);
            }
            Level level = levelId != null ? m_Levels.Find(l => l.id == levelId) : null;
            if (kind == Names.LevelTextPath)
                return level != null ? level.levelText : Refused("no such level");
            if (kind == Names.InfoPath)
                return level != null ? Ok(Record(level)) : Refused("no such level");
            if (kind == Names.RatePath)
            {
                int vote;
                if (method != "POST" || !SecretHolds(userId, form))
                    return Refused("not signed in");
                if (level == null || !int.TryParse(Get(query, Names.RatingTag), NumberStyles.None, CultureInfo.InvariantCulture, out vote) || vote < 1 || vote > 5)
                    return Refused("no vote");
                ++level.votes;
                level.voteSum += vote;
                return Ok(Element(Names.NewRatingTag, level.Rating));
            }
            // Upload.
            if (method != "POST" || !SecretHolds(userId, form) || !m_Users.TryGetValue(userId, out known))
                return Refused("not signed in");
            string givenId = Get(form, Names.LevelIdKey);
            Level uploaded = givenId != null ? m_Levels.Find(l => l.id == givenId) : null;
            if (givenId != null && (uploaded == null || uploaded.owner != userId))
                return Refused("not yours");
            string name = Get(form, Names.NameTag), description = Get(form, Names.DescriptionField), text = Get(form, Names.LevelTextField);
            if (string.IsNullOrEmpty(name) || description == null || text == null)
                return Refused("incomplete");
            if (uploaded == null)
            {
                string newId;
                do
                    newId = "U" + (m_NextId++).ToString(CultureInfo.InvariantCulture);
                while (m_Levels.Exists(l => l.id == newId));
                uploaded = new Level { id = newId, owner = userId, author = known.name };
                m_Levels.Add(uploaded);
            }
            uploaded.name = name;
            uploaded.description = description.Length > 0 ? description : "-";
            uploaded.levelText = text;
            for (int i = 0; i < 5; ++i)
            {
                string number = (i + 1).ToString(CultureInfo.InvariantCulture);
                int.TryParse(Get(form, Names.GoalTag + number + Names.GoalMinSuffix), NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture, out uploaded.counts[i]);
                int.TryParse(Get(form, Names.GoalTag + number + Names.GoalTimeSuffix), NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture, out uploaded.times[i]);
            }
            return Ok(Element(Names.NewIdTag, uploaded.id));
        }

        static string Faulted(Fault fault, string body, out int status)
        {
            status = 200;
            switch (fault)
            {
                case Fault.CutMidTag:
                {
                    // Ends two characters into the first tag of the reply's second half.
                    int at = body.IndexOf('<', body.Length / 2);
                    return at < 0 ? body : body.Substring(0, at + 2);
                }
                case Fault.NoTerminator:
                {
                    // Ends before the first closing tag: the first content is never closed.
                    int at = body.IndexOf("<" + Names.Terminator, StringComparison.Ordinal);
                    return at < 0 ? body : body.Substring(0, at);
                }
                case Fault.ServerError:
                    status = 500;
                    return "";
                case Fault.Oversize:
                    return body + new string(' ', (1 << 20) + 1);
            }
            return body;
        }

        void Serve()
        {
            while (true)
            {
                Socket client;
                try { client = m_Listener.AcceptSocket(); }
                catch (Exception) { return; }
                bool keep = false;
                try
                {
                    client.ReceiveTimeout = 2000;
                    client.SendTimeout = 2000;
                    Seen seen = ReadRequest(client);
                    if (seen == null)
                        continue;
                    int status;
                    string body;
                    Fault fault;
                    lock (m_Lock)
                    {
                        m_Seen.Add(seen);
                        fault = m_Fault;
                        body = Answer(seen.method, seen.target, seen.body, out status);
                        if (fault == Fault.Stall)
                        {
                            m_Stalled.Add(client);
                            keep = true;
                            continue;
                        }
                    }
                    if (fault != Fault.None)
                        body = Faulted(fault, body, out status);
                    byte[] payload = Encoding.UTF8.GetBytes(body);
                    string head = "HTTP/1.1 " + status + (status == 200 ? " OK" : status == 404 ? " Not Found" : " Internal Server Error")
                                  + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + payload.Length + "\r\nConnection: close\r\n\r\n";
                    client.Send(Encoding.ASCII.GetBytes(head));
                    if (payload.Length > 0)
                        client.Send(payload);
                    client.Shutdown(SocketShutdown.Both);
                }
                catch (Exception) { }
                finally
                {
                    if (!keep)
                        client.Close();
                }
            }
        }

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
                                length = int.Parse(line.Substring(15).Trim(), CultureInfo.InvariantCulture);
                }
            }
            string text = Encoding.ASCII.GetString(received.ToArray());
            string[] requestLine = text.Substring(0, text.IndexOf("\r\n", StringComparison.Ordinal)).Split(' ');
            Seen seen = new Seen();
            seen.method = requestLine[0];
            seen.target = requestLine.Length > 1 ? requestLine[1] : "";
            seen.body = text.Substring(headEnd + 4, length);
            return seen;
        }

        public void Dispose()
        {
            m_Listener.Stop();
            m_Thread.Join(5000);
            lock (m_Lock)
            {
                foreach (Socket socket in m_Stalled)
                    socket.Close();
                m_Stalled.Clear();
            }
        }
    }
}
