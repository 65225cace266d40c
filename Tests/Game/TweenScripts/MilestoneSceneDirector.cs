using System.Globalization;
using MirelEngine;

namespace MirelTests
{
    // The script of the Milestone scene: at its first update it logs the game's layer numbers and
    // the fixed step, as the game's settings give them; the passenger counter starts at 9; at its fifth update one more
    // passenger is added, which records the first delivery milestone and starts its banner; at its
    // tenth two sounds are played in the same frame through the sound manager. The preferences are
    // saved after each step, and each step is logged with the frame it ran in.
    public class MilestoneSceneDirector : MonoBehaviour
    {
        public AudioClip tone;
        int frame;   // of this script's updates, from 1

        void Start()
        {
            PlayerPrefs.SetInt(AchievementTypes.PassengersDelivered.ToString(), 9);
        }

        void Update()
        {
            ++frame;
            if (frame == 1)
            {
                int[] layers = { Layers.SwitchedOn, Layers.Spare2, Layers.Truck, Layers.Ground, Layers.Spare5,
                                 Layers.Passenger, Layers.SwitchedOff, Layers.GroundB, Layers.GroundC, Layers.Wheel,
                                 Layers.Spare11, Layers.EditorPick, Layers.EditorOnly };
                string text = "";
                foreach (int layer in layers)
                    text += " " + Text(layer);
                Log("layers" + text);
                Log("fixed step " + Time.fixedDeltaTime.ToString("R", CultureInfo.InvariantCulture));
            }
            if (frame == 5)
            {
                GameStats.Instance.UpdateStat(AchievementTypes.PassengersDelivered, 1, 0);
                PlayerPrefs.Save();
                Log("recorded " + Text(frame) + " showing " + GameStats.Instance.showing);
            }
            else if (frame == 10)
            {
                SoundManager.Instance.Play(tone);
                SoundManager.Instance.Play(tone);
                PlayerPrefs.Save();
                Log("played " + Text(frame) + " sources " + Text(SoundManager.Instance.pool.Count));
            }
        }

        static string Text(int value) { return value.ToString(CultureInfo.InvariantCulture); }

        static void Log(string line) { Debug.Log("Milestone " + line); }
    }
}
