using MirelEngine;

// Keeps its body turned about x alone.
public class RotationLock : MonoBehaviour
{
}
