using System.Collections;
using System.Collections.Generic;
using MirelEngine;

// The level's passengers, all and on board: hears boardings, leavings and losses, plays the loss
// voice, feeds the statistics and fails the level when every passenger is lost.
public class LevelProgress : MonoBehaviour
{
    public delegate void PassengerHandler(Immigrant passenger);
    public delegate void BoardHandler(Immigrant passenger, bool wasOnBoard);

    public List<Immigrant> passengers = new List<Immigrant>(14);
    public List<Immigrant> onBoard = new List<Immigrant>(14);
    public Material skinMaterial;
    public VoiceSet voiceSetA;
    public VoiceSet voiceSetB;
    public AudioClip[] specialVoiceClips;    // voiceSetB's second array, copied at start
#pragma warning disable 0067 // raised by operations not built yet
    public event PassengerHandler PassengerLost;
#pragma warning restore 0067
#pragma warning disable 0067 // raised by operations not built yet
    public event PassengerHandler PassengerLeftBoard;
#pragma warning restore 0067
#pragma warning disable 0067 // raised by operations not built yet
    public event BoardHandler BoardChanged;
#pragma warning restore 0067
    public int lossStreak;                   // losses within 0.2 s of each other
    public float lastLossTime;
    public float lastLossSoundTime;

    public static LevelProgress Instance { get { throw Unbuilt.Member("LevelProgress", "Instance"); } } // found in the scene when not yet set
    public void Register(Immigrant passenger) { throw Unbuilt.Member("LevelProgress", "Register"); }
    public void Unregister(Immigrant passenger) { throw Unbuilt.Member("LevelProgress", "Unregister"); }
    public void ReportBoarding(Immigrant passenger, bool force) { throw Unbuilt.Member("LevelProgress", "ReportBoarding"); }
    public void OnPassengerLost(Immigrant passenger) { throw Unbuilt.Member("LevelProgress", "OnPassengerLost"); }
    public void PlayLossSound(Immigrant passenger) { throw Unbuilt.Member("LevelProgress", "PlayLossSound"); }
    public bool AllLost() { throw Unbuilt.Member("LevelProgress", "AllLost"); }
    public Immigrant[] GetPassengers() { throw Unbuilt.Member("LevelProgress", "GetPassengers"); }
    public Immigrant[] GetOnBoard() { throw Unbuilt.Member("LevelProgress", "GetOnBoard"); }
    public int OnBoardCount() { throw Unbuilt.Member("LevelProgress", "OnBoardCount"); }

    public IEnumerator AllLostSequence(Immigrant lastLost) { throw Unbuilt.Member("LevelProgress", "AllLostSequence"); }
}

// A holder of two clip arrays, for the passengers' loss voices.
public class VoiceSet : MonoBehaviour
{
    public AudioClip[] clipsA;
    public AudioClip[] clipsB;
}
