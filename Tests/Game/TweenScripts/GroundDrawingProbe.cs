using System.Globalization;
using MirelEngine;

namespace MirelTests
{
    // The probe of the GroundDrawing scene: once a drawn piece is finished (the secondary button
    // released), it logs the piece (position, face and collider sizes, texture coordinates of the
    // face's first vertices) and lets the box fall; from then on it logs the box's height.
    public class GroundDrawingProbe : MonoBehaviour
    {
        public Rigidbody box;
        public GroundMeshBuilder builder;
        int frame;
        bool dropped;

        static string F(float value) { return value.ToString("F5", CultureInfo.InvariantCulture); }

        void LateUpdate()
        {
            ++frame;
            if (box == null || builder == null)
                return;
            if (!dropped)
            {
                GameObject piece = GameObject.Find("GroundPiece(Clone)");
                if (piece == null || builder.points == null || builder.points.Count > 0 || Input.GetMouseButton(1))
                    return;
                dropped = true;
                Vector3 p = piece.transform.position;
                Mesh face = piece.transform.Find("FaceChild").GetComponent<MeshFilter>().mesh;
                Mesh collider = piece.transform.Find("ColliderChild").GetComponent<MeshCollider>().sharedMesh;
                Vector2[] uv = face.uv;
                Debug.Log("GroundDrawing piece frame " + frame + " at " + F(p.x) + " " + F(p.y) + " " + F(p.z) + " face " + face.vertexCount + " " +
                          face.triangles.Length + " collider " + collider.vertexCount + " " + collider.triangles.Length + " uv " +
                          F(uv[0].x) + " " + F(uv[0].y) + " " + F(uv[3].x) + " " + F(uv[3].y));
                box.isKinematic = false;
                box.WakeUp();
                return;
            }
            Vector3 b = box.position;
            Debug.Log("GroundDrawing box frame " + frame + " at " + F(b.x) + " " + F(b.y) + " " + F(b.z) + " speed " + F(box.velocity.magnitude));
        }
    }
}
