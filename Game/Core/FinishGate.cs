using MirelEngine;

// Completes the level when the truck drives through, with a burst sized by the truck's height.
public class FinishGate : MonoBehaviour
{
    const float MoverRise = 2.0f;      // the mover stops this far above the truck
    const float MoverTime = 2.0f;      // seconds

    public Transform mover;
    public Renderer gaugeRenderer;
    public BurstSpawner burst;
    public Transform top;
    public Vector3 savedMoverLocalPosition;
    public float gaugeTop;
    public float gaugeBottom;

    bool subscribedToEditor;

    void Start()
    {
        MeasureGauge();
        if (mover != null)
            savedMoverLocalPosition = mover.localPosition;
        subscribedToEditor = EditorPlayMode.Subscribe(OnPlayModeChanged);
    }

    void OnDestroy()
    {
        EditorPlayMode.Unsubscribe(subscribedToEditor, OnPlayModeChanged);
    }

    public void MeasureGauge()
    {
        if (gaugeRenderer == null)
            return;
        Bounds bounds = gaugeRenderer.bounds;
        gaugeTop = bounds.max.y;
        gaugeBottom = bounds.min.y;
    }

    // Where the truck passed on the gauge: 0 at its bottom, 1 at its top. A gauge without height
    // reads 0 rather than no number.
    public float GaugeAmount(float truckY)
    {
        float span = gaugeTop - gaugeBottom;
        if (!(span > 0f))
            return 0f;
        return (float)((truckY - gaugeBottom) / (double)span);
    }

    void OnTriggerEnter(Collider other)
    {
        LevelController controller = LevelController.Instance;
        if (controller == null || !controller.controlsActive || other == null || other.gameObject.layer != Layers.Truck)
            return;
        controller.LevelComplete();
        float truckY = other.transform.position.y;
        if (burst != null)
            burst.StartCoroutine(burst.Spawn(GaugeAmount(truckY)));
        if (GameUtil.IsEditorScene())
            MeasureGauge();
        MoveMover(truckY > gaugeTop ? gaugeTop : truckY);
    }

    public void MoveMover(float height)
    {
        if (mover == null)
            return;
        float target = (float)(height + (double)MoverRise);
        if (top != null)
            target = Mathf.Min(target, top.position.y);
        Vector3 position = mover.position;
        TweenEngine.StartTransformTweenA(mover.gameObject,
            TweenEngine.MakeArgs("position", new Vector3(position.x, target, position.z), "time", MoverTime, "userealtime", true));
    }

    public void OnPlayModeChanged(bool editing)
    {
        if (editing && mover != null)
            mover.localPosition = savedMoverLocalPosition;
    }
}
