using System.Collections;
using MirelEngine;

// The news panel: a downloaded title, body, link and picture that slide into view.
public class NewsPanel : MonoBehaviour
{
    public GameObject picture;
    public TextMesh titleText;
    public TextMesh bodyText;
    public Renderer newBadge;
    public GameObject panelObject;
    public string baseUrl;
    public string imagePath = "";
    public string textPath = "";
    public string link = "";
    public float shownY;
    public float shownYLarge;
    public float shownYTall;
    public float restY;
    public bool shown;

    public void Toggle() { throw Unbuilt.Member("NewsPanel", "Toggle"); }
    public void Show(bool show) { throw Unbuilt.Member("NewsPanel", "Show"); }
    public void OpenLink() { throw Unbuilt.Member("NewsPanel", "OpenLink"); }
    public IEnumerator Download() { throw Unbuilt.Member("NewsPanel", "Download"); }
    public IEnumerator DownloadImage() { throw Unbuilt.Member("NewsPanel", "DownloadImage"); }
    public IEnumerator FinishHide() { throw Unbuilt.Member("NewsPanel", "FinishHide"); }
    public void Parse(string text) { throw Unbuilt.Member("NewsPanel", "Parse"); }
    public static string Wrap(string text, int width) { throw Unbuilt.Member("NewsPanel", "Wrap"); }
    public void ChooseUrls() { throw Unbuilt.Member("NewsPanel", "ChooseUrls"); }
}
