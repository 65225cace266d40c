namespace MirelEngine
{
    // The module-based particle system component. No scene of this program holds one and the
    // engine creates none, so GameObject.particleSystem is always null.
    public sealed class ParticleSystem : Component
    {
    }
}
