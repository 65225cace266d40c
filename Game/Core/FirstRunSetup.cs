using MirelEngine;

// Sets the first-run preferences on start.
public class FirstRunSetup : MonoBehaviour
{
}
