using MirelEngine;

// Puts its object back to its start pose when the editor returns to editing. The pose is taken
// once when the scene starts, so a knock during test play is never taken for the new pose.
public class EditModeReset : MonoBehaviour
{
    public Transform cachedTransform;
    public Vector3 startPosition;
    public Quaternion startRotation;
    public Vector3 startScale;

    bool m_Subscribed;

    void Awake()
    {
        CapturePose();
    }

    void Start()
    {
        StartListening();
    }

    void OnDestroy()
    {
        StopListening();
    }

    public void CapturePose()
    {
        cachedTransform = transform;
        startPosition = cachedTransform.localPosition;
        startRotation = cachedTransform.localRotation;
        startScale = cachedTransform.localScale;
    }

    public void StartListening()
    {
        if (!m_Subscribed)
            m_Subscribed = EditorPlayMode.Subscribe(OnModeChanged);
    }

    public void StopListening()
    {
        EditorPlayMode.Unsubscribe(m_Subscribed && GameUtil.IsEditorScene(), OnModeChanged);
        m_Subscribed = false;
    }

    public void OnModeChanged(bool editing)
    {
        Rigidbody body = rigidbody;
        if (editing)
        {
            if (body != null)
            {
                body.velocity = Vector3.zero;
                body.angularVelocity = Vector3.zero;
            }
            if (cachedTransform == null)
                cachedTransform = transform;
            cachedTransform.localPosition = startPosition;
            cachedTransform.localScale = startScale;
            cachedTransform.localRotation = startRotation;
            if (body != null)
                body.isKinematic = true;
        }
        else if (body != null)
        {
            body.isKinematic = false;
            body.WakeUp();
        }
    }
}
