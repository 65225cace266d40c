using MirelEngine;

// A path tween's own copy of its control points, read only after it is made, so that changing
// the array it came from does not move the curve.
public class PathSpline
{
    readonly Vector3[] m_Points;

    public PathSpline(Vector3[] controlPoints)
    {
        m_Points = new Vector3[controlPoints.Length];
        for (int i = 0; i < controlPoints.Length; ++i)
            m_Points[i] = controlPoints[i];
    }

    public Vector3 PathPoint(float t)
    {
        return TweenEngine.PathPoint(m_Points, t);
    }
}

// Paths: the control points of a list of points, the uniform Catmull-Rom curve through them,
// its length, points on it and its debug lines. Every section of the curve takes the same share
// of the curve parameter, so a fraction is one of the parameter, not of the length.
public partial class TweenEngine
{
    const int kSamplesPerPoint = 20;
    const string kHandlesLine = "TweenEngine: lines drawn as handles are not drawn on this platform";
    const string kHandlesPath = "TweenEngine: paths drawn as handles are not drawn on this platform";

    // The points, the first segment mirrored in front and the last one mirrored behind; a path
    // that ends where it began takes its end controls from the loop so that it runs through the
    // joint without a kink. The given array is not changed. A single point stands for itself; no
    // point gives no control points.
    public static Vector3[] PathControlPoints(Vector3[] path)
    {
        if (path == null || path.Length == 0)
        {
            Debug.LogError("TweenEngine: a path needs at least two points; it has none");
            return new Vector3[0];
        }
        int n = path.Length;
        Vector3[] c = new Vector3[n + 2];
        for (int i = 0; i < n; ++i)
            c[i + 1] = path[i];
        if (n == 1)
        {
            c[0] = c[2] = c[1];
            return c;
        }
        c[0] = c[1] + (c[1] - c[2]);
        c[n + 1] = c[n] + (c[n] - c[n - 1]);
        if (c[1] == c[n])
        {
            c[0] = c[n - 1];
            c[n + 1] = c[2];
        }
        return c;
    }

    // The curve at t: the first point at 0, the last at 1; beyond either end the nearest section
    // goes on (the section index stays inside the control points). Fewer than four control
    // points hold no section: the middle one, or zero for none, is the whole curve.
    public static Vector3 PathPoint(Vector3[] controlPoints, float t)
    {
        int m = controlPoints.Length;
        int sections = m - 3;
        if (sections < 1)
            return m == 0 ? Vector3.zero : controlPoints[m / 2];
        float scaled = t * sections;
        int i = (int)Mathf.Floor(scaled);
        if (i > sections - 1)
            i = sections - 1;
        if (i < 0)
            i = 0;
        float u = scaled - i;
        float uu = u * u, uuu = uu * u;
        // .5 × ((−a + 3b − 3c + d) u³ + (2a − 5b + 4c − d) u² + (−a + c) u + 2b), one axis at a
        // time in the order the vector form takes, without a vector made for every term.
        return new Vector3(CurvePoint(controlPoints[i].x, controlPoints[i + 1].x, controlPoints[i + 2].x, controlPoints[i + 3].x, u, uu, uuu),
                           CurvePoint(controlPoints[i].y, controlPoints[i + 1].y, controlPoints[i + 2].y, controlPoints[i + 3].y, u, uu, uuu),
                           CurvePoint(controlPoints[i].z, controlPoints[i + 1].z, controlPoints[i + 2].z, controlPoints[i + 3].z, u, uu, uuu));
    }

    static float CurvePoint(float a, float b, float c, float d, float u, float uu, float uuu)
    {
        float cubic = -a + b * 3f - c * 3f + d;
        float square = a * 2f - b * 5f + c * 4f - d;
        return (cubic * uuu + square * uu + (-a + c) * u + b * 2f) * .5f;
    }

    static Vector3[] Positions(Transform[] path)
    {
        if (path == null)
            return null;
        Vector3[] points = new Vector3[path.Length];
        for (int i = 0; i < path.Length; ++i)
            points[i] = path[i].position;
        return points;
    }

    // The curve measured in straight pieces, twenty for every point.
    public static float PathLength(Vector3[] path)
    {
        Vector3[] c = PathControlPoints(path);
        if (c.Length == 0)
            return 0;
        int samples = kSamplesPerPoint * path.Length;
        float length = 0;
        Vector3 previous = PathPoint(c, 0);
        for (int i = 1; i <= samples; ++i)
        {
            Vector3 current = PathPoint(c, (float)i / samples);
            length += Vector3.Distance(previous, current);
            previous = current;
        }
        return length;
    }

    public static float PathLength(Transform[] path)
    {
        return PathLength(Positions(path));
    }

    public static Vector3 PointOnPath(Vector3[] path, float percent)
    {
        return PathPoint(PathControlPoints(path), percent);
    }

    public static Vector3 PointOnPath(Transform[] path, float percent)
    {
        return PointOnPath(Positions(path), percent);
    }

    public static void PutOnPath(GameObject target, Vector3[] path, float percent)
    {
        target.transform.position = PointOnPath(path, percent);
    }

    public static void PutOnPath(GameObject target, Transform[] path, float percent)
    {
        PutOnPath(target, Positions(path), percent);
    }

    public static void PutOnPath(Transform target, Vector3[] path, float percent)
    {
        target.position = PointOnPath(path, percent);
    }

    public static void PutOnPath(Transform target, Transform[] path, float percent)
    {
        PutOnPath(target, Positions(path), percent);
    }

    // ---- Debug lines ----

    static void DrawPolyline(Vector3[] line, Color color, string method)
    {
        if (line == null)
            return;
        Gizmos.color = color;
        for (int i = 0; i < line.Length - 1; ++i)
        {
            if (method == "gizmos")
                Gizmos.DrawLine(line[i], line[i + 1]);
            else if (method == "handles")
                Debug.LogError(kHandlesLine);
        }
    }

    static void DrawCurve(Vector3[] path, Color color, string method)
    {
        Vector3[] c = PathControlPoints(path);
        if (c.Length == 0)
            return;
        Vector3 previous = PathPoint(c, 0);
        Gizmos.color = color;
        int samples = kSamplesPerPoint * path.Length;
        for (int i = 1; i <= samples; ++i)
        {
            Vector3 current = PathPoint(c, (float)i / samples);
            if (method == "gizmos")
                Gizmos.DrawLine(current, previous);
            else if (method == "handles")
                Debug.LogError(kHandlesPath);
            previous = current;
        }
    }

    public static void DrawLine(Vector3[] line) { DrawPolyline(line, TweenDefaults.gizmoColor, "gizmos"); }
    public static void DrawLine(Vector3[] line, Color color) { DrawPolyline(line, color, "gizmos"); }
    public static void DrawLine(Transform[] line) { DrawPolyline(Positions(line), TweenDefaults.gizmoColor, "gizmos"); }
    public static void DrawLine(Transform[] line, Color color) { DrawPolyline(Positions(line), color, "gizmos"); }
    public static void DrawLineGizmos(Vector3[] line) { DrawLine(line); }
    public static void DrawLineGizmos(Vector3[] line, Color color) { DrawLine(line, color); }
    public static void DrawLineGizmos(Transform[] line) { DrawLine(line); }
    public static void DrawLineGizmos(Transform[] line, Color color) { DrawLine(line, color); }
    public static void DrawLineHandles(Vector3[] line) { DrawPolyline(line, TweenDefaults.gizmoColor, "handles"); }
    public static void DrawLineHandles(Vector3[] line, Color color) { DrawPolyline(line, color, "handles"); }
    public static void DrawLineHandles(Transform[] line) { DrawPolyline(Positions(line), TweenDefaults.gizmoColor, "handles"); }
    public static void DrawLineHandles(Transform[] line, Color color) { DrawPolyline(Positions(line), color, "handles"); }

    public static void DrawPath(Vector3[] path) { DrawCurve(path, TweenDefaults.gizmoColor, "gizmos"); }
    public static void DrawPath(Vector3[] path, Color color) { DrawCurve(path, color, "gizmos"); }
    public static void DrawPath(Transform[] path) { DrawCurve(Positions(path), TweenDefaults.gizmoColor, "gizmos"); }
    public static void DrawPath(Transform[] path, Color color) { DrawCurve(Positions(path), color, "gizmos"); }
    public static void DrawPathGizmos(Vector3[] path) { DrawPath(path); }
    public static void DrawPathGizmos(Vector3[] path, Color color) { DrawPath(path, color); }
    public static void DrawPathGizmos(Transform[] path) { DrawPath(path); }
    public static void DrawPathGizmos(Transform[] path, Color color) { DrawPath(path, color); }
    public static void DrawPathHandles(Vector3[] path) { DrawCurve(path, TweenDefaults.gizmoColor, "handles"); }
    public static void DrawPathHandles(Vector3[] path, Color color) { DrawCurve(path, color, "handles"); }
    public static void DrawPathHandles(Transform[] path) { DrawCurve(Positions(path), TweenDefaults.gizmoColor, "handles"); }
    public static void DrawPathHandles(Transform[] path, Color color) { DrawCurve(Positions(path), color, "handles"); }
}
