using System.Collections.Generic;
using MirelEngine;

// Developer tool: releases, cycles and resets the scene's bodies by key. Return releases every
// body, right Shift shows the next object, R puts every body back and freezes it.
public class PhysicsTestBench : MonoBehaviour
{
    public Rigidbody[] bodies;
    public Vector3[] startPositions;
    public List<GameObject> objects;
    public Vector3 releaseVelocity;
    public int currentIndex;

    const KeyCode RightShift = (KeyCode)303;

    void Start()
    {
        Object[] found = FindObjectsOfType(typeof(Rigidbody));
        bodies = new Rigidbody[found.Length];
        startPositions = new Vector3[found.Length];
        for (int i = 0; i < found.Length; ++i)
        {
            bodies[i] = (Rigidbody)found[i];
            bodies[i].isKinematic = true;
            startPositions[i] = bodies[i].transform.position;
        }
    }

    void Update()
    {
        if (Input.GetKeyDown(KeyCode.Return))
            foreach (Rigidbody body in bodies)
            {
                body.isKinematic = false;
                body.velocity = releaseVelocity;
            }
        if (Input.GetKeyDown(RightShift) && objects != null && objects.Count > 0)
        {
            objects[currentIndex].SetActiveRecursively(false);
            currentIndex = (currentIndex + 1) % objects.Count;
            objects[currentIndex].SetActiveRecursively(true);
        }
        if (Input.GetKeyDown(KeyCode.R))
            for (int i = 0; i < bodies.Length; ++i)
            {
                bodies[i].transform.position = startPositions[i];
                bodies[i].velocity = Vector3.zero;
                bodies[i].isKinematic = true;
            }
    }

    void OnGUI()
    {
        if (objects != null && currentIndex < objects.Count && objects[currentIndex] != null)
            GUILayout.Label(objects[currentIndex].name);
    }
}
