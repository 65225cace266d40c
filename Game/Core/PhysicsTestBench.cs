using System.Collections.Generic;
using MirelEngine;

// Developer tool: releases, cycles and resets the scene's bodies by key.
public class PhysicsTestBench : MonoBehaviour
{
    public Rigidbody[] bodies;
    public Vector3[] startPositions;
    public List<GameObject> objects;
    public Vector3 releaseVelocity;
    public int currentIndex;
}
