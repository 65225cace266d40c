using MirelEngine;

// Marks an object that belongs only in the engine's editor; elsewhere the marker removes itself.
public class EditorOnlyMarker : MonoBehaviour
{
    bool m_Subscribed;

    void Awake()
    {
        RemoveOutsideEditor();
    }

    void Start()
    {
        StartListening();
    }

    void OnDestroy()
    {
        StopListening();
    }

    public void RemoveOutsideEditor()
    {
        if (!Application.isEditor)
            Destroy(this);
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

    public void OnModeChanged(bool editing) { }
}
