using MirelEngine;

// The game's thirteen layer numbers, looked up by name once; -1 for a name the layer table lacks.
// Ray masks are 1 << (layer mod 32). Each field's layer carries the field's own name in the
// project's layer table.
public static class Layers
{
    public static int SwitchedOn = LayerMask.NameToLayer(GameNames.Layers.SwitchedOn);
    public static int Spare2 = LayerMask.NameToLayer(GameNames.Layers.Spare2);
    public static int Truck = LayerMask.NameToLayer(GameNames.Layers.Truck);
    public static int Ground = LayerMask.NameToLayer(GameNames.Layers.Ground);
    public static int Spare5 = LayerMask.NameToLayer(GameNames.Layers.Spare5);
    public static int Passenger = LayerMask.NameToLayer(GameNames.Layers.Passenger);
    public static int SwitchedOff = LayerMask.NameToLayer(GameNames.Layers.SwitchedOff);
    public static int GroundB = LayerMask.NameToLayer(GameNames.Layers.GroundB);
    public static int GroundC = LayerMask.NameToLayer(GameNames.Layers.GroundC);
    public static int Wheel = LayerMask.NameToLayer(GameNames.Layers.Wheel);
    public static int Spare11 = LayerMask.NameToLayer(GameNames.Layers.Spare11);
    public static int EditorPick = LayerMask.NameToLayer(GameNames.Layers.EditorPick);
    public static int EditorOnly = LayerMask.NameToLayer(GameNames.Layers.EditorOnly);

    // An explicit static constructor: the lookups run at the first access, not earlier, so they
    // see the layer table the loaded settings filled.
    static Layers() { }
}
