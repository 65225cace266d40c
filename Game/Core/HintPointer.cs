using System.Collections;
using MirelEngine;

// A pointer graphic that shows up with its hint card and goes away after it.
public class HintPointer : MonoBehaviour
{
    public GameObject pointer;
    public HintOverlay card;

    public IEnumerator Run() { throw Unbuilt.Member("HintPointer", "Run"); }
}
