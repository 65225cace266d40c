// The same as RiseOnTruck, for scenes that carry both.
public class RiseOnTruckB : RiseOnTruck
{
}
