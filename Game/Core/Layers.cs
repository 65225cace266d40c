// The game's thirteen layer numbers, looked up by name once; -1 for a name the layer table lacks.
// Ray masks are 1 << (layer mod 32).
public static class Layers
{
    public static int SwitchedOn;
    public static int Spare2;
    public static int Truck;
    public static int Ground;
    public static int Spare5;
    public static int Passenger;
    public static int SwitchedOff;
    public static int GroundB;
    public static int GroundC;
    public static int Wheel;
    public static int Spare11;
    public static int EditorPick;
    public static int EditorOnly;
}
