using System;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using System.Text;

namespace MirelEngine
{
    // Named text fields posted as a URL-encoded body. Fields keep the order they were added in
    // and a name may come more than once; reading headers or data leaves the form as it is, so
    // one form may be posted again.
    public sealed class WWWForm
    {
        readonly List<string> m_FieldNames = new List<string>();
        readonly List<byte[]> m_FieldValues = new List<byte[]>();

        public WWWForm()
        {
        }

        public void AddField(string fieldName, string value)
        {
            AddField(fieldName, value, Encoding.UTF8);
        }

        // The value is kept as the encoding's bytes of the text (UTF-8 without a byte-order mark).
        public void AddField(string fieldName, string value, Encoding e)
        {
            // Refused here rather than when the body is built, where the caller is long gone.
            if (fieldName == null)
                throw new ArgumentNullException("fieldName");
            if (value == null)
                throw new ArgumentNullException("value");
            if (e == null)
                throw new ArgumentNullException("e");
            m_FieldNames.Add(fieldName);
            m_FieldValues.Add(e.GetBytes(value));
        }

        public void AddField(string fieldName, int i)
        {
            AddField(fieldName, i.ToString(System.Globalization.CultureInfo.InvariantCulture));
        }

        // A new table on every read, with the one content type of the body.
        public Hashtable headers
        {
            get
            {
                Hashtable table = new Hashtable();
                table["Content-Type"] = "application/x-www-form-urlencoded";
                return table;
            }
        }

        // A new array on every read: name=value pairs joined by '&', both sides escaped.
        public byte[] data
        {
            get
            {
                MemoryStream body = new MemoryStream(1024);
                for (int i = 0; i < m_FieldNames.Count; ++i)
                {
                    if (i > 0)
                        body.WriteByte((byte)'&');
                    byte[] name = WWWUrlEncoder.UrlEncode(Encoding.UTF8.GetBytes(m_FieldNames[i]));
                    body.Write(name, 0, name.Length);
                    body.WriteByte((byte)'=');
                    byte[] value = WWWUrlEncoder.UrlEncode(m_FieldValues[i]);
                    body.Write(value, 0, value.Length);
                }
                return body.ToArray();
            }
        }
    }
}
