using System.Globalization;
using MirelEngine;

namespace MirelTests
{
    // The script of the Milestone scene: at its first update it logs the game's layer numbers and
    // the fixed step, as the game's settings give them; the passenger counter starts at 9; at its fifth update one more
    // passenger is added, which records the first delivery milestone and starts its banner; at its
    // tenth two sounds are played in the same frame through the sound manager. The preferences are
    // saved after each step, and each step is logged with the frame it ran in. The director's object
    // is the banner: at its 75th update, with the slide in over and the slide out not begun, it
    // logs where the banner stands.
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
            else if (frame == 75)
            {
                GameStats stats = GameStats.Instance;
                Log("banner y " + Text(stats.banner.transform.position.y) + " shown " + Text(stats.shownCoordinate) +
                    " showing " + stats.showing + " text " + stats.bannerText.text);
            }
        }

        static string Text(int value) { return value.ToString(CultureInfo.InvariantCulture); }

        static string Text(float value) { return value.ToString("R", CultureInfo.InvariantCulture); }

        static void Log(string line) { Debug.Log("Milestone " + line); }
    }
}
