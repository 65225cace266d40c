using MirelEngine;

// Fails the level when the ground stays in its trigger longer than the limit.
public class GroundContactTimer : MonoBehaviour
{
    public float limit = 3.0f;   // seconds
    public float elapsed;

    static bool Playing()
    {
        LevelController controller = LevelController.Instance;
        return controller != null && controller.controlsActive;
    }

    void OnTriggerStay(Collider other)
    {
        if (!Playing() || other == null || other.gameObject.layer != Layers.Ground)
            return;
        elapsed += Time.deltaTime;
        if (elapsed > limit)
        {
            elapsed = 0f;
            LevelController.Instance.LevelFailed();
        }
    }

    void OnTriggerExit(Collider other)
    {
        if (Playing() && other != null && other.gameObject.layer == Layers.Ground)
            elapsed = 0f;
    }
}
