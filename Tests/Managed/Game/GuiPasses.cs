using System;
using MirelEngine;

namespace MirelGameTests
{
    // Immediate-mode GUI passes driven by hand: one event at a screen point, drawn with a skin,
    // and a click as its press and release.
    internal static class GuiPasses
    {
        public static void Pass(GUISkin skin, EventType type, float x, float y, Action body)
        {
            Frames.GUIBeginPass((int)type, x, y, 0, 0);
            try
            {
                GUI.skin = skin;
                body();
            }
            finally
            {
                Frames.GUIEndPass();
            }
        }

        public static void Click(GUISkin skin, float x, float y, Action body)
        {
            Pass(skin, EventType.MouseDown, x, y, body);
            Pass(skin, EventType.MouseUp, x, y, body);
        }
    }
}
