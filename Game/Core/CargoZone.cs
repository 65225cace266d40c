using System.Collections.Generic;
using MirelEngine;

// The truck's load area: counts the passengers in it and sets them aboard or off the bed.
public class CargoZone : MonoBehaviour
{
    const int Capacity = 12;

    public List<Immigrant> passengers;

    bool subscribedToEditor;

    void Start()
    {
        passengers = new List<Immigrant>(Capacity);
        subscribedToEditor = EditorPlayMode.Subscribe(OnPlayModeChanged);
    }

    void OnDestroy()
    {
        EditorPlayMode.Unsubscribe(subscribedToEditor, OnPlayModeChanged);
    }

    static bool Playing()
    {
        LevelController controller = LevelController.Instance;
        return controller != null && controller.controlsActive;
    }

    static Immigrant PassengerOf(Collider other)
    {
        if (other == null || other.gameObject.layer != Layers.Passenger)
            return null;
        return (Immigrant)other.GetComponent(typeof(Immigrant));
    }

    void OnTriggerEnter(Collider other)
    {
        if (!Playing())
            return;
        Immigrant passenger = PassengerOf(other);
        if (passenger == null)
            return;
        passenger.aboard = true;
        if (LevelProgress.Instance != null)
            LevelProgress.Instance.ReportBoarding(passenger, false);
        passenger.SetAboard(true);
        Add(passenger);
    }

    void OnTriggerExit(Collider other)
    {
        if (!Playing())
            return;
        Immigrant passenger = PassengerOf(other);
        if (passenger == null)
            return;
        if (passenger.aboard)
            passenger.SetAboard(false);
        if (passengers != null)
            passengers.Remove(passenger);
    }

    void Add(Immigrant passenger)
    {
        if (passengers == null)
            passengers = new List<Immigrant>(Capacity);
        if (!passengers.Contains(passenger))
            passengers.Add(passenger);
    }

    public int Count() { return passengers != null ? passengers.Count : 0; }

    // Back in the editor every passenger starts on the bed again, except the slow-motion ones,
    // which the editor removes.
    public void OnPlayModeChanged(bool editing)
    {
        if (!editing || LevelProgress.Instance == null)
            return;
        foreach (Immigrant passenger in LevelProgress.Instance.GetPassengers())
        {
            if (passenger == null || passenger is SlowMotionPassenger)
                continue;
            LevelProgress.Instance.ReportBoarding(passenger, true);
            passenger.leftBedTime = float.MaxValue;
            passenger.SetAboard(true);
            Add(passenger);
        }
    }
}
