using MirelEngine;

// A joint that is attached during play and taken off while editing, so the editor can move its
// parts freely.
public class JointAnchor : MonoBehaviour
{
    public static readonly Vector3 JointAnchorPoint = new Vector3(0f, 0f, 0.07f);
    public static readonly Vector3 JointAxis = new Vector3(1f, 0f, 0f);
    const float EditingTilt = 353f;   // degrees about x: the pose the piece is placed in

    public GameObject jointObject;
    public GameObject connectedObject;
    public Vector3 savedLocalPosition;

    bool subscribedToEditor;

    void Awake()
    {
        Transform joint = transform.Find(GameNames.Objects.JointBody);
        Transform connected = transform.Find(GameNames.Objects.JointBase);
        jointObject = joint != null ? joint.gameObject : null;
        connectedObject = connected != null ? connected.gameObject : null;
    }

    void Start()
    {
        if (jointObject == null)
        {
            Debug.LogError("JointAnchor: no child '" + GameNames.Objects.JointBody + "' on " + gameObject.name);
            return;
        }
        savedLocalPosition = jointObject.transform.localPosition;
        if (!GameUtil.IsEditorScene())
            Attach();
        else
            subscribedToEditor = EditorPlayMode.Subscribe(OnPlayModeChanged);
    }

    void OnDestroy()
    {
        EditorPlayMode.Unsubscribe(subscribedToEditor, OnPlayModeChanged);
    }

    public void Attach()
    {
        if (jointObject == null)
            return;
        HingeJoint joint = jointObject.AddComponent<HingeJoint>();
        joint.connectedBody = connectedObject != null ? connectedObject.rigidbody : null;
        joint.anchor = JointAnchorPoint;
        joint.axis = JointAxis;
    }

    public void OnPlayModeChanged(bool editing)
    {
        if (jointObject == null)
            return;
        if (!editing)
        {
            // Editing left the body kinematic; a joint on a kinematic body would never swing.
            Rigidbody moving = jointObject.rigidbody;
            if (moving != null)
            {
                moving.isKinematic = false;
                moving.WakeUp();
            }
            Attach();
            return;
        }
        HingeJoint joint = jointObject.hingeJoint;
        if (joint != null)
            Object.Destroy(joint);
        if (jointObject.rigidbody != null)
            jointObject.rigidbody.isKinematic = true;
        jointObject.transform.localPosition = savedLocalPosition;
        jointObject.transform.localRotation = Quaternion.Euler(EditingTilt, 0f, 0f);
    }
}
