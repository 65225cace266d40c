using System;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using System.Text;

namespace MirelEngine
{
    // One web request: a download (GET) or a post with a body. Yield it from a coroutine to wait
    // until it is done, then read error and, without one, text or bytes; Dispose it at the end.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class WWW : IDisposable
    {
        // The engine's request; the handle holds one reference until DestroyWWW clears it.
        internal IntPtr m_Ptr;

        const string StatusKey = "STATUS";
        const string StatusLinePrefix = "HTTP/";

        public WWW(string url)
        {
            InitWWW(url, null, null);
        }

        // A request with a raw body and its headers; a non-empty body is sent as a POST with the
        // headers, an empty or missing one makes a GET without them.
        public WWW(string url, byte[] postData, Hashtable headers)
        {
            InitWWW(url, postData, FlattenHeaders(headers));
        }

        // Posts the form: its body first, then its headers (a form without fields posts nothing
        // and so makes a GET).
        public WWW(string url, WWWForm form)
        {
            byte[] postData = form.data;
            Hashtable headers = form.headers;
            InitWWW(url, postData, FlattenHeaders(headers));
        }

        ~WWW()
        {
            DestroyWWW(false);
        }

        public void Dispose()
        {
            DestroyWWW(true);
            GC.SuppressFinalize(this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void InitWWW(string url, byte[] postData, string[] headers);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void DestroyWWW(bool cancel);

        // True once the download has finished, with or without an error.
        public extern bool isDone { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // Null while there is no error.
        public extern string error { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // A new copy of the downloaded data; empty until the download is done.
        public extern byte[] bytes { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public extern string responseHeadersString { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // The response's headers by upper-cased name.
        public Dictionary<string, string> responseHeaders
        {
            get
            {
                if (!isDone)
                    throw new MirelException("WWW is not finished downloading yet");
                return ParseResponseHeaders(responseHeadersString);
            }
        }

        // The data decoded with the charset of the response's Content-Type, else UTF-8.
        public string text
        {
            get
            {
                if (!isDone)
                    throw new MirelException("WWW is not ready downloading yet");
                byte[] data = bytes;
                return GetTextEncoding().GetString(data, 0, data.Length);
            }
        }

        // A new texture decoded from the data (the 8 x 8 question mark until it is done, or when
        // the data is no image).
        public Texture2D texture
        {
            get { return GetTexture(false); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Texture2D GetTexture(bool markNonReadable);

        // The text escaped for a URL or a form body from its UTF-8 bytes.
        public static string EscapeURL(string s)
        {
            return EscapeURL(s, Encoding.UTF8);
        }

        // Never raises: a missing text or encoding gives null.
        public static string EscapeURL(string s, Encoding e)
        {
            if (s == null)
                return null;
            if (s == "")
                return "";
            if (e == null)
                return null;
            return WWWUrlEncoder.UrlEncode(s, e);
        }

        public static Encoding DefaultEncoding
        {
            get { return Encoding.ASCII; }
        }

        internal static string[] FlattenHeaders(Hashtable headers)
        {
            if (headers == null)
                return null;
            string[] flattened = new string[headers.Count * 2];
            int index = 0;
            foreach (DictionaryEntry entry in headers)
            {
                flattened[index++] = entry.Key.ToString();
                flattened[index++] = entry.Value != null ? entry.Value.ToString() : null;
            }
            return flattened;
        }

        internal static Dictionary<string, string> ParseResponseHeaders(string text)
        {
            if (text == null)
                throw new ArgumentException("The response headers text is null", "text");
            Dictionary<string, string> headers = new Dictionary<string, string>();
            StringReader reader = new StringReader(text);
            bool first = true;
            string line;
            while ((line = reader.ReadLine()) != null)
            {
                if (first)
                {
                    first = false;
                    if (line.StartsWith(StatusLinePrefix, StringComparison.Ordinal))
                    {
                        headers[StatusKey] = line;
                        continue;
                    }
                }
                int separator = line.IndexOf(": ", StringComparison.Ordinal);
                if (separator == -1)
                    continue;
                headers[line.Substring(0, separator).ToUpperInvariant()] = line.Substring(separator + 2);
            }
            return headers;
        }

        Encoding GetTextEncoding()
        {
            return TextEncodingOf(responseHeaders);
        }

        // The charset a reply's Content-Type names, UTF-8 when it names none or one this runtime
        // does not have.
        internal static Encoding TextEncodingOf(Dictionary<string, string> headers)
        {
            string contentType;
            if (!headers.TryGetValue("CONTENT-TYPE", out contentType))
                return Encoding.UTF8;
            int charset = contentType.IndexOf("charset", StringComparison.OrdinalIgnoreCase);
            if (charset == -1)
                return Encoding.UTF8;
            int equals = contentType.IndexOf('=', charset);
            if (equals == -1)
                return Encoding.UTF8;
            string name = contentType.Substring(equals + 1).Trim().Trim('\'', '"').Trim();
            int semicolon = name.IndexOf(';');
            if (semicolon != -1)
                name = name.Substring(0, semicolon);
            try
            {
                return Encoding.GetEncoding(name);
            }
            catch (ArgumentException)
            {
                Debug.Log("Unsupported encoding: '" + name + "'");
                return Encoding.UTF8;
            }
            catch (NotSupportedException)
            {
                Debug.Log("Unsupported encoding: '" + name + "'");
                return Encoding.UTF8;
            }
        }
    }
}
