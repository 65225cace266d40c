using System.Collections;
using MirelEngine;

// Rescales the scene's GUI textures from their design resolution to the screen.
public class GUITextureRescaler : MonoBehaviour
{
    public GameObject[] tempActiveObjects;
    public Vector2 designResolution;
    public bool delayed;
    public float delay;   // seconds of game time

    void Start()
    {
        if (delayed)
            StartCoroutine(DelayedRescale());
        else
            Rescale();
    }

    public IEnumerator DelayedRescale()
    {
        yield return new WaitForSeconds(delay);
        SetTempObjectsActive(true);
        Rescale();
        SetTempObjectsActive(false);
    }

    public void SetTempObjectsActive(bool active)
    {
        if (tempActiveObjects == null)
            return;
        foreach (GameObject target in tempActiveObjects)
            if (target != null)
                target.SetActiveRecursively(active);
    }

    public void Rescale()
    {
        Vector2 screen = new Vector2(Screen.width, Screen.height);
        if (Mathf.Approximately(screen.x, designResolution.x) && Mathf.Approximately(screen.y, designResolution.y))
        {
            Debug.Log("GUITextureRescaler: the screen has the design resolution; nothing to rescale");
            return;
        }
        // A design size of 0 (or less) in either axis would give every inset an infinite or
        // negative factor: refused, the insets stay as laid out.
        if (!(designResolution.x > 0) || !(designResolution.y > 0))
        {
            Debug.LogError("GUITextureRescaler: " + name + " has no design resolution; the GUI textures keep their insets");
            return;
        }
        Debug.Log("GUITextureRescaler: rescaling from " + designResolution.x + "x" + designResolution.y + " to "
                  + screen.x + "x" + screen.y);
        Vector2 factor = new Vector2(screen.x / designResolution.x, screen.y / designResolution.y);
        // The engine finds live objects only: the textures of inactive objects stay as they are.
        foreach (Object found in FindObjectsOfType(typeof(GUITexture)))
        {
            GUITexture element = (GUITexture)found;
            Rect inset = element.pixelInset;
            element.pixelInset = new Rect(inset.x * factor.x, inset.y * factor.y, inset.width * factor.x,
                                          inset.height * factor.y);
        }
    }
}
