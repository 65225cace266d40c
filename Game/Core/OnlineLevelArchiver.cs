using System.Collections;
using MirelEngine;

// Developer tool: fetches a fixed list of online levels and writes them to the data folder.
public class OnlineLevelArchiver : MonoBehaviour
{
    public static OnlineLevelArchiver Instance;

    public string[] identifiers;
    public string[] texts;
    public int index;

    public void StoreText(string text) { throw Unbuilt.Member("OnlineLevelArchiver", "StoreText"); }
    public IEnumerator Archive() { throw Unbuilt.Member("OnlineLevelArchiver", "Archive"); }
}
