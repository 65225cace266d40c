using System.Collections.Generic;
using MirelEngine;

// The truck's load area: counts the passengers in it and sets them aboard or off the bed.
public class CargoZone : MonoBehaviour
{
    public List<Immigrant> passengers;

    public int Count() { throw Unbuilt.Member("CargoZone", "Count"); }
    public void OnPlayModeChanged(bool editing) { throw Unbuilt.Member("CargoZone", "OnPlayModeChanged"); }
}
