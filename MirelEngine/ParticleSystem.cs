namespace MirelEngine
{
    // The module-based particle system component, as scenes hold it (GameObject.particleSystem).
    public sealed class ParticleSystem : Component
    {
    }
}
