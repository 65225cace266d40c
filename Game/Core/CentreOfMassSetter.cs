using MirelEngine;

// Sets the truck's centre of mass on start.
public class CentreOfMassSetter : MonoBehaviour
{
    public static readonly Vector3 CentreOfMass = new Vector3(0f, -1.2f, 0.2f);

    void Start()
    {
        // The truck object carries its layer's name.
        GameObject truck = GameObject.Find(GameNames.Layers.Truck);
        if (truck == null)
        {
            Debug.LogError("CentreOfMassSetter: no truck in the scene; nothing is changed");
            return;
        }
        truck.transform.rigidbody.centerOfMass = CentreOfMass;
    }
}
