using MirelEngine;

namespace MirelTests
{
    // The script of the particle-systems test scene: it logs what GameObject.particleSystem
    // answers for its own object (which holds a system) and for one that holds none.
    public class ParticleSystemProbe : MonoBehaviour
    {
        void Start()
        {
            ParticleSystem own = gameObject.particleSystem;
            Debug.Log("ParticleSystemProbe own " + (own == null ? "null" : own.gameObject.name + " " + (own.gameObject == gameObject ? "same" : "other")));
            GameObject bystander = GameObject.Find("Bystander");
            Debug.Log("ParticleSystemProbe bystander " + (bystander == null ? "missing" : bystander.particleSystem == null ? "null" : "found"));
        }
    }
}
