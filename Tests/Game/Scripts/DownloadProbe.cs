using System;
using System.Collections;
using MirelEngine;

namespace MirelGameTests
{
    // Fetches, one after another from a coroutine, what the test's loopback server offers (its
    // address comes in MIREL_TEST_SERVER, a local file in MIREL_TEST_FILE), logs what each gave,
    // and quits. A failed request logs one error naming the URL it asked for.
    public class DownloadProbe : MonoBehaviour
    {
        IEnumerator Start()
        {
            string server = Environment.GetEnvironmentVariable("MIREL_TEST_SERVER");
            string file = Environment.GetEnvironmentVariable("MIREL_TEST_FILE");

            WWW picture = new WWW(server + "/picture.png");
            yield return picture;
            Texture2D texture = picture.texture;
            Debug.Log("DownloadProbe picture " + texture.width + " x " + texture.height);
            picture.Dispose();

            WWW latin = new WWW(server + "/latin1.txt");
            yield return latin;
            Debug.Log("DownloadProbe text " + latin.text.Trim());
            latin.Dispose();

            WWW missing = new WWW(server + "/missing");
            yield return missing;
            Debug.Log("DownloadProbe missing " + missing.error);
            missing.Dispose();

            WWW local = new WWW("file://" + file);
            yield return local;
            Debug.Log("DownloadProbe file " + local.text.Trim());
            local.Dispose();

            foreach (string path in new[] { "/cut", "/fail", "/stall" })
            {
                // The credentials go to the request only; what is logged is the request's URL.
                WWW bad = new WWW(server.Replace("http://", "http://probe:hunter2@") + path);
                yield return bad;
                if (bad.error != null)
                    Debug.LogError("DownloadProbe " + server + path + " failed: " + bad.error);
                else
                    Debug.Log("DownloadProbe " + path + " unexpectedly gave " + bad.bytes.Length + " bytes");
                bad.Dispose();
            }
            Debug.Log("DownloadProbe done");
            Application.Quit();
        }
    }
}
