using System.Collections;
using MirelEngine;

// Developer tool: an endless automated play test through the menu and the play scene.
public class SoakTest : MonoBehaviour
{
    public int countdown;
    public int visits;
    public bool started;

    public IEnumerator Choose() { throw Unbuilt.Member("SoakTest", "Choose"); }
    public IEnumerator Play() { throw Unbuilt.Member("SoakTest", "Play"); }
}
