namespace MirelEngine
{
    // A joint turning about one axis; scripts reach it through the hingeJoint shortcuts.
    public class HingeJoint : Joint
    {
    }
}
