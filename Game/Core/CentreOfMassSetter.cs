using MirelEngine;

// Sets the truck's centre of mass on start.
public class CentreOfMassSetter : MonoBehaviour
{
}
