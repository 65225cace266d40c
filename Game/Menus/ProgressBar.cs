using System.Collections;
using MirelEngine;

// The completion bar towards the next locked pack.
public class ProgressBar : MonoBehaviour
{
    public static ProgressBar Instance;

    public Vector3[] baseVertices;
    public Vector3[] vertices;
    public Vector2[] baseUVs;
    public Vector2[] uvs;
    public Mesh mesh;
    public Renderer frame;
    public Renderer background;
    public TextMesh progressText;
    public ParticleEmitter sparkles;
    public int axis;                      // 0 x, 1 y, 2 z
    public int endVertexA = -1;
    public int endVertexB = -1;
    public float minValue = float.PositiveInfinity;
    public float maxValue = float.NegativeInfinity;
    public float minU = float.PositiveInfinity;
    public float maxU = float.NegativeInfinity;
    public float fraction;

    public static ProgressBar GetInstance() { throw Unbuilt.Member("ProgressBar", "GetInstance"); }
    public void ShowCompletion() { throw Unbuilt.Member("ProgressBar", "ShowCompletion"); }
    public void SetText(int done, int total) { throw Unbuilt.Member("ProgressBar", "SetText"); }
    public void SetFraction(float t) { throw Unbuilt.Member("ProgressBar", "SetFraction"); }
    public void SetVisible(bool on) { throw Unbuilt.Member("ProgressBar", "SetVisible"); }
    public float GetFraction() { throw Unbuilt.Member("ProgressBar", "GetFraction"); }
    public IEnumerator Celebrate() { throw Unbuilt.Member("ProgressBar", "Celebrate"); }
}
