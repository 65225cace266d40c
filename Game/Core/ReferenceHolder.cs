using MirelEngine;

// Holds one reference that other scripts read.
public class ReferenceHolder : MonoBehaviour
{
    public Object reference;
}
