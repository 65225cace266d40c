using System.Collections;
using MirelEngine;

// Rescales the scene's GUI textures from their design resolution to the screen.
public class GUITextureRescaler : MonoBehaviour
{
    public GameObject[] tempActiveObjects;
    public Vector2 designResolution;
    public bool delayed;
    public float delay;   // seconds of game time

    public void SetTempObjectsActive(bool active) { throw Unbuilt.Member("GUITextureRescaler", "SetTempObjectsActive"); }
    public void Rescale() { throw Unbuilt.Member("GUITextureRescaler", "Rescale"); }
    public IEnumerator DelayedRescale() { throw Unbuilt.Member("GUITextureRescaler", "DelayedRescale"); }
}
