using System.Collections;
using MirelEngine;

// An animated sprite that flies to a target when the truck passes, and vanishes on arrival.
public class FlyToTarget : MonoBehaviour
{
    const float ArrivalDistance = 0.1f;

    public SheetSingleAnimation sprite;
    public Transform target;
    public Vector3 startPosition;
    public float approachRate = 0.1f;
    public bool triggered;
    public bool resetting;

    bool subscribedToEditor;

    void Start()
    {
        if (sprite != null)
            startPosition = sprite.transform.position;
        subscribedToEditor = EditorPlayMode.Subscribe(OnPlayModeChanged);
    }

    void OnDestroy()
    {
        EditorPlayMode.Unsubscribe(subscribedToEditor, OnPlayModeChanged);
    }

    void OnTriggerEnter(Collider other)
    {
        if (triggered || other == null || other.gameObject.layer != Layers.Truck || sprite == null || target == null)
            return;
        sprite.playing = true;
        StartCoroutine(Fly());
        triggered = true;
    }

    public IEnumerator Fly()
    {
        resetting = false;
        float t = 0f;
        Transform moved = sprite.transform;
        while (!resetting && sprite != null && target != null &&
               Vector3.Distance(moved.position, target.position) >= ArrivalDistance)
        {
            t = (float)((double)t + (double)Time.deltaTime * approachRate);
            moved.position = Vector3.Lerp(moved.position, target.position, t);
            yield return null;
        }
        if (!resetting && sprite != null && sprite.renderer != null)
            sprite.renderer.enabled = false;
    }

    public void OnPlayModeChanged(bool editing)
    {
        if (!editing || sprite == null)
            return;
        sprite.playing = false;
        sprite.transform.position = startPosition;
        if (sprite.renderer != null)
            sprite.renderer.enabled = true;
        sprite.Rewind();
        resetting = true;
        triggered = false;
    }
}
