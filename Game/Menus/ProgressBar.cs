using System.Collections;
using MirelEngine;

// The completion bar towards the next locked pack. The bar's far edge moves along one axis and
// its texture coordinates move with it, so the texture is revealed, not stretched.
public class ProgressBar : MonoBehaviour
{
    public static ProgressBar Instance;

    public const string ProgressSuffix = " levels";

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

    public static ProgressBar GetInstance()
    {
        if (Instance == null)
            Instance = (ProgressBar)FindObjectOfType(typeof(ProgressBar));
        return Instance;
    }

    void Awake()
    {
        Instance = this;
        MeshFilter filter = (MeshFilter)GetComponent(typeof(MeshFilter));
        mesh = filter != null ? filter.mesh : null;
        if (mesh == null)
        {
            Debug.LogError("ProgressBar '" + name + "' has no mesh to fill");
            return;
        }
        baseVertices = mesh.vertices;
        vertices = mesh.vertices;
        baseUVs = mesh.uv;
        uvs = mesh.uv;
        ScanAxis();
    }

    // Finds the two vertices of the far edge on the fill axis and the texture u at both ends.
    void ScanAxis()
    {
        for (int i = 0; i < baseVertices.Length; ++i)
        {
            float c = Coordinate(baseVertices[i]);
            float u = baseUVs != null && i < baseUVs.Length ? baseUVs[i].x : 0f;
            if (c < minValue)
            {
                minValue = c;
                minU = u;
            }
            if (c > maxValue)
            {
                maxValue = c;
                maxU = u;
                endVertexA = i;
                // A vertex matched against an earlier, nearer maximum is not on the far edge.
                endVertexB = -1;
            }
            else if (Mathf.Approximately(c, maxValue))
                endVertexB = i;
        }
    }

    float Coordinate(Vector3 vertex) { return axis == 0 ? vertex.x : axis == 1 ? vertex.y : vertex.z; }

    // Done since the pack unlocked last, out of the levels between its threshold and the next
    // locked pack's; a pack that unlocks at the same count shows a full bar.
    public void ShowCompletion()
    {
        MenuSystem menu = MenuSystem.instance;
        Bucket from = menu != null ? menu.GetPackToUnlock() : null;
        Bucket to = menu != null ? menu.GetFirstLockedPack() : null;
        if (from == null || to == null)
        {
            SetVisible(false);
            return;
        }
        int done = PlayerPrefs.GetInt(GameNames.Preferences.LevelsUnlocked, 0) - from.threshold;
        int span = to.threshold - from.threshold;
        SetText(done, span);
        SetFraction(span > 0 ? (float)done / span : 1f);
    }

    public void SetText(int done, int total)
    {
        if (progressText == null)
            return;
        if (progressText.renderer != null)
            progressText.renderer.enabled = true;
        progressText.text = InvariantText.Format(done) + "/" + InvariantText.Format(total) + ProgressSuffix;
    }

    public void SetFraction(float t)
    {
        fraction = t;
        if (frame != null)
            frame.enabled = true;
        if (background != null)
            background.enabled = true;
        if (vertices == null)
            return;
        if (endVertexA < 0 || endVertexB < 0)
        {
            Debug.LogError("ProgressBar '" + name + "': the bar's far edge needs two vertices; the fraction " + t + " is not shown");
            return;
        }
        float p = Mathf.Lerp(minValue, maxValue, Mathf.Clamp01(t));
        MoveEndVertex(endVertexA, p);
        MoveEndVertex(endVertexB, p);
        float u = minU + (maxU - minU) * t;
        uvs[endVertexA].x = u;
        uvs[endVertexB].x = u;
        mesh.uv = uvs;
        mesh.vertices = vertices;
        if (renderer != null)
            renderer.enabled = !Mathf.Approximately(t, 0f);
    }

    void MoveEndVertex(int index, float p)
    {
        Vector3 vertex = baseVertices[index];
        if (axis == 0)
            vertex.x = p;
        else if (axis == 1)
            vertex.y = p;
        else
            vertex.z = p;
        vertices[index] = vertex;
    }

    public void SetVisible(bool on)
    {
        if (frame != null)
            frame.enabled = on;
        if (background != null)
            background.enabled = on;
        if (progressText != null && progressText.renderer != null)
            progressText.renderer.enabled = on;
        // The fill goes with the rest: a hidden bar must not leave a frameless fill behind. Shown
        // again, it is drawn only where the fraction leaves something to draw.
        if (renderer != null)
            renderer.enabled = on && !Mathf.Approximately(fraction, 0f);
    }

    public float GetFraction() { return fraction; }

    public IEnumerator Celebrate()
    {
        if (sparkles != null)
            sparkles.emit = true;
        if (progressText != null && progressText.animation != null)
            progressText.animation.Play();
        yield return new WaitForSeconds(1f);
        if (sparkles != null)
            sparkles.emit = false;
    }
}
