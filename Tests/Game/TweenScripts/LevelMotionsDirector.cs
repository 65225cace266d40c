using System.Collections.Generic;
using System.Globalization;
using MirelEngine;

namespace MirelTests
{
    // The script of the LevelMotions scene: at its first update it builds Level04 from the game's
    // resources; then, every 20 frames, it logs the height of each vertical mover and the turn
    // of each rotator about its own x axis since the build, in build order, one line a sample.
    public class LevelMotionsDirector : MonoBehaviour
    {
        const int Every = 20;
        int frame;
        readonly List<VerticalMover> m_Movers = new List<VerticalMover>();
        readonly List<Rotator> m_Spinners = new List<Rotator>();
        readonly List<Quaternion> m_Placed = new List<Quaternion>();

        static string Text(float value) { return value.ToString("F4", CultureInfo.InvariantCulture); }

        void Update()
        {
            ++frame;
            if (frame == 1)
            {
                LevelController.CurrentLevel = LevelBuilder.LoadLevelInfoFromResources("Level04");
                LevelBuilder builder = new LevelBuilder();
                builder.Build(LevelController.CurrentLevel);
                LevelController.Builder = builder;
                foreach (Transform piece in builder.levelRootTransform)
                {
                    VerticalMover mover = (VerticalMover)piece.GetComponent(typeof(VerticalMover));
                    if (mover != null)
                        m_Movers.Add(mover);
                    Rotator spinner = (Rotator)piece.GetComponent(typeof(Rotator));
                    if (spinner != null)
                    {
                        m_Spinners.Add(spinner);
                        m_Placed.Add(piece.rotation);
                    }
                }
                Debug.Log("LevelMotions movers " + m_Movers.Count + " spinners " + m_Spinners.Count);
                return;
            }
            if (frame % Every != 0)
                return;
            string line = "LevelMotions frame " + frame;
            foreach (VerticalMover mover in m_Movers)
                line += " mover " + Text(mover.transform.position.y) + (mover.movingDown ? " down" : " up");
            // The turn since the build, about the spinner's own x axis.
            for (int i = 0; i < m_Spinners.Count; ++i)
            {
                Quaternion turn = Quaternion.Inverse(m_Placed[i]) * m_Spinners[i].transform.rotation;
                line += " spinner " + Text(2f * Mathf.Atan2(turn.x, turn.w) * Mathf.Rad2Deg);
            }
            Debug.Log(line);
        }
    }
}
