using System;
using MirelEngine;

// An object and a position of it, kept by a menu coroutine. A serialisable class, so that scene
// data can hold arrays of them (the menu's parking offsets and rest poses).
[Serializable]
public class PositionRecord
{
    public Transform transform;
    public Vector3 position;

    public PositionRecord() { }

    public PositionRecord(Vector3 position, Transform transform)
    {
        this.transform = transform;
        this.position = position;
    }
}
