using MirelEngine;

// Scales its object so that its world scale fits a target.
public class ScaleFit : MonoBehaviour
{
    public Vector3 targetScale = new Vector3(0.6077f, 0.6077f, 0.6077f);

    public void Fit() { throw Unbuilt.Member("ScaleFit", "Fit"); }
}
