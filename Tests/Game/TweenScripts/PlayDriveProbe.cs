using System.Globalization;
using MirelEngine;

namespace MirelTests
{
    // The probe of the PlayDrive scene: keeps the camera beside the truck, as the game's follower
    // would, and logs the truck's state every tenth frame (position, viewport point, gear, speed,
    // passengers aboard) and the frame the level ends in.
    public class PlayDriveProbe : MonoBehaviour
    {
        public Transform truck;
        public Camera view;
        int frame;
        bool ended;

        static string F(float value) { return value.ToString("F3", CultureInfo.InvariantCulture); }

        static int Aboard() { return LevelProgress.Instance != null ? LevelProgress.Instance.OnBoardCount() : -1; }

        static int InPlay()
        {
            int count = 0;
            if (LevelProgress.Instance != null)
                foreach (Immigrant passenger in LevelProgress.Instance.GetPassengers())
                    if (passenger != null && passenger.inPlay)
                        ++count;
            return count;
        }

        void LateUpdate()
        {
            ++frame;
            if (truck == null || view == null)
                return;
            Vector3 p = truck.position;
            view.transform.position = new Vector3(p.x + 40f, p.y + 3f, p.z + 4f);
            LevelController controller = LevelController.Instance;
            if (!ended && controller != null && !controller.controlsActive)
            {
                ended = true;
                Debug.Log("PlayDrive ended frame " + frame + " z " + F(p.z) + " aboard " +
                          (LevelProgress.Instance != null ? LevelProgress.Instance.OnBoardCount() : -1));
            }
            if (frame % 10 != 0)
                return;
            Vector3 v = view.WorldToViewportPoint(p);
            PlayerTruck player = (PlayerTruck)truck.GetComponent(typeof(PlayerTruck));
            Debug.Log("PlayDrive frame " + frame + " pos " + F(p.x) + " " + F(p.y) + " " + F(p.z) + " view " + F(v.x) + " " +
                      F(v.y) + " " + F(v.z) + " gear " + (player != null ? player.gear : -1) + " speed " +
                      F(truck.rigidbody != null ? truck.rigidbody.velocity.z : 0f) + " throttle " +
                      F(player != null ? player.throttle : 0f) + " aboard " + Aboard() + " inplay " + InPlay());
        }
    }
}
