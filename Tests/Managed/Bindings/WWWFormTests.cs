using System;
using System.Collections;
using System.Collections.Generic;
using System.Diagnostics;
using System.Text;
using System.Threading;
using MirelEngine;
using NUnit.Framework;

namespace MirelTests
{
    // The form body, its header, the URL escaper and a form posted to a loopback server.
    [TestFixture]
    public class WWWFormTests
    {
        static string Body(WWWForm form)
        {
            return Encoding.ASCII.GetString(form.data);
        }

        // Splits a body at '&' and '=' and decodes each side again, as a receiving server would.
        static List<KeyValuePair<string, string>> Decode(string body)
        {
            List<KeyValuePair<string, string>> fields = new List<KeyValuePair<string, string>>();
            if (body.Length == 0)
                return fields;
            foreach (string pair in body.Split('&'))
            {
                string[] sides = pair.Split('=');
                Assert.AreEqual(2, sides.Length, "a pair with more than one '=': " + pair);
                fields.Add(new KeyValuePair<string, string>(Uri.UnescapeDataString(sides[0].Replace('+', ' ')),
                                                            Uri.UnescapeDataString(sides[1].Replace('+', ' '))));
            }
            return fields;
        }

        [Test]
        public void FieldsAreWrittenInOrderWithNamesAndValuesEscaped()
        {
            WWWForm form = new WWWForm();
            form.AddField("a", "x y");
            form.AddField("b", 5);
            Assert.AreEqual("a=x+y&b=5", Body(form));

            object[][] cases = {
                // name, value, expected body
                new object[] { "line", "one\ntwo", "line=one%0atwo" },
                new object[] { "caf\u00e9", "v", "caf%c3%a9=v" },
                new object[] { "n", "-12", "n=-12" },
                new object[] { "tab", "\t\u007f", "tab=%09%7f" },
                new object[] { "keep", "Az09-._~", "keep=Az09-._~" },
                new object[] { "split", "a&b=c+d%e", "split=a%26b%3dc%2bd%25e" },
                new object[] { "path", "../x?y#z/", "path=..%2fx%3fy%23z%2f" },
                new object[] { "same", "", "same=" },
            };
            foreach (object[] c in cases)
            {
                WWWForm single = new WWWForm();
                single.AddField((string)c[0], (string)c[1]);
                Assert.AreEqual((string)c[2], Body(single), (string)c[0]);
            }

            WWWForm negative = new WWWForm();
            negative.AddField("n", int.MinValue);
            Assert.AreEqual("n=-2147483648", Body(negative));
        }

        [Test]
        public void AValueKeepsTheBytesOfItsOwnEncoding()
        {
            WWWForm form = new WWWForm();
            form.AddField("latin", "\u00e9", Encoding.GetEncoding("ISO-8859-1"));
            form.AddField("utf8", "\u00e9");
            Assert.AreEqual("latin=%e9&utf8=%c3%a9", Body(form));
            // UTF-8 writes no byte-order mark in front of a value.
            WWWForm bom = new WWWForm();
            bom.AddField("v", "x", new UTF8Encoding(true));
            Assert.AreEqual("v=x", Body(bom));
        }

        [Test]
        public void AnyTextSurvivesTheBodyAndDecodesToTheSameFields()
        {
            string[] texts = { "a&b=c", "100% +1", "k=v&k2=v2", "\u00e9\u20ac\U0001F600", "\r\n\0", "'\"<>\\;:@!" };
            WWWForm form = new WWWForm();
            foreach (string text in texts)
                form.AddField(text, text);
            form.AddField("a&b=c", "repeated");
            List<KeyValuePair<string, string>> fields = Decode(Body(form));
            Assert.AreEqual(texts.Length + 1, fields.Count);
            for (int i = 0; i < texts.Length; ++i)
            {
                Assert.AreEqual(texts[i], fields[i].Key);
                Assert.AreEqual(texts[i], fields[i].Value);
            }
            Assert.AreEqual("repeated", fields[texts.Length].Value);
            foreach (byte b in form.data)
                Assert.IsTrue(b > 32 && b < 127, "the body is printable ASCII");
        }

        [Test]
        public void HeadersAndDataAreNewOnEveryReadAndTheFormStaysUnchanged()
        {
            WWWForm empty = new WWWForm();
            Assert.AreEqual(0, empty.data.Length);
            Hashtable headers = empty.headers;
            Assert.AreEqual(1, headers.Count);
            Assert.AreEqual("application/x-www-form-urlencoded", headers["Content-Type"]);
            headers["X-Changed"] = "1";
            Assert.AreEqual(1, empty.headers.Count);
            Assert.AreNotSame(empty.headers, empty.headers);

            WWWForm form = new WWWForm();
            form.AddField("a", "1");
            byte[] first = form.data;
            first[0] = (byte)'z';
            byte[] second = form.data;
            Assert.AreEqual("a=1", Encoding.ASCII.GetString(second));
            CollectionAssert.AreEqual(second, form.data);
            Assert.AreNotSame(second, form.data);
        }

        [Test]
        public void MissingArgumentsAreRefusedWhenTheFieldIsAdded()
        {
            WWWForm form = new WWWForm();
            Assert.Throws<ArgumentNullException>(() => form.AddField(null, "v"));
            Assert.Throws<ArgumentNullException>(() => form.AddField("n", (string)null));
            Assert.Throws<ArgumentNullException>(() => form.AddField("n", "v", null));
            Assert.AreEqual(0, form.data.Length);
        }

        [Test]
        public void EscapeURLGivesNullForMissingInputsAndEscapesTheRest()
        {
            Assert.IsNull(WWW.EscapeURL(null));
            Assert.AreEqual("", WWW.EscapeURL(""));
            Assert.IsNull(WWW.EscapeURL("x", null));
            Assert.IsNull(WWW.EscapeURL(null, null));
            Assert.AreEqual("", WWW.EscapeURL("", null));
            object[][] cases = {
                new object[] { "x y", "x+y" },
                new object[] { "caf\u00e9", "caf%c3%a9" },
                new object[] { "a/b?c=d&e#f", "a%2fb%3fc%3dd%26e%23f" },
                new object[] { "50%+", "50%25%2b" },
                new object[] { "Level-1_v2.~", "Level-1_v2.~" },
            };
            foreach (object[] c in cases)
                Assert.AreEqual((string)c[1], WWW.EscapeURL((string)c[0]), (string)c[0]);
            Assert.AreEqual("caf%e9", WWW.EscapeURL("caf\u00e9", Encoding.GetEncoding("ISO-8859-1")));
            Assert.AreEqual("%e9%00a%00", WWW.EscapeURL("\u00e9a", Encoding.Unicode));
        }

        [Test]
        public void AFormIsPostedWithItsBodyAndContentType()
        {
            using (LoopbackHttpServer server = new LoopbackHttpServer())
            {
                server.Answer("/post", new LoopbackHttpServer.Reply());
                WWWForm form = new WWWForm();
                form.AddField("a", "x y");
                form.AddField("b", 5);
                for (int round = 0; round < 2; ++round)
                {
                    using (WWW www = new WWW(server.Url("/post"), form))
                    {
                        Stopwatch watch = Stopwatch.StartNew();
                        while (!www.isDone && watch.ElapsedMilliseconds < 10000)
                            Thread.Sleep(2);
                        Assert.IsTrue(www.isDone);
                        Assert.IsNull(www.error);
                    }
                }
                List<LoopbackHttpServer.Seen> seen = server.Requests();
                Assert.AreEqual(2, seen.Count);
                foreach (LoopbackHttpServer.Seen request in seen)
                {
                    Assert.AreEqual("POST", request.method);
                    Assert.AreEqual("application/x-www-form-urlencoded", request.headers["Content-Type"]);
                    Assert.AreEqual("a=x+y&b=5", Encoding.ASCII.GetString(request.body));
                }
            }
        }
    }
}
