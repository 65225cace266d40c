using System.Collections;
using System.Collections.Generic;
using MirelEngine;

// A flock of animated sprites that flies away when the truck passes, each on its own course.
public class FlyAwayGroup : MonoBehaviour
{
    public SheetSingleAnimation[] sprites;
    public List<Vector3> startPositions;
    public float riseHeight = 30.0f;
    public float riseSpeed = 0.1f;
    public bool triggered;
    public bool resetting;             // set by the editor's reset: every flight stops

    bool subscribedToEditor;

    void Start()
    {
        startPositions = new List<Vector3>();
        if (sprites != null)
            foreach (SheetSingleAnimation sprite in sprites)
                startPositions.Add(sprite != null ? sprite.transform.position : Vector3.zero);
        subscribedToEditor = EditorPlayMode.Subscribe(OnPlayModeChanged);
    }

    void OnDestroy()
    {
        EditorPlayMode.Unsubscribe(subscribedToEditor, OnPlayModeChanged);
    }

    void OnTriggerEnter(Collider other)
    {
        if (triggered || other == null || other.gameObject.layer != Layers.Truck || sprites == null)
            return;
        for (int i = 0; i < sprites.Length; ++i)
        {
            SheetSingleAnimation sprite = sprites[i];
            if (sprite == null)
                continue;
            sprite.playing = true;
            StartCoroutine(FlyAway(sprite, i < startPositions.Count ? startPositions[i].y : sprite.transform.position.y));
        }
        triggered = true;
    }

    public IEnumerator FlyAway(SheetSingleAnimation sprite, float startY)
    {
        float drift = Random.Range(-10f, 10f);   // metres per second along z
        resetting = false;
        Transform moved = sprite.transform;
        while (!resetting && sprite != null)
        {
            Vector3 at = moved.position;
            at.y = (float)((double)at.y + (double)riseSpeed * Time.deltaTime);
            at.z = (float)((double)at.z + (double)drift * Time.deltaTime);
            moved.position = at;
            if ((double)at.y >= (double)startY + riseHeight)
            {
                if (sprite.renderer != null)
                    sprite.renderer.enabled = false;
                yield break;
            }
            yield return null;
        }
    }

    public void OnPlayModeChanged(bool editing)
    {
        if (!editing || sprites == null)
            return;
        for (int i = 0; i < sprites.Length; ++i)
        {
            SheetSingleAnimation sprite = sprites[i];
            if (sprite == null)
                break;
            sprite.playing = false;
            if (i < startPositions.Count)
                sprite.transform.position = startPositions[i];
            if (sprite.renderer != null)
                sprite.renderer.enabled = true;
            sprite.Rewind();
        }
        resetting = true;
        triggered = false;
    }
}
