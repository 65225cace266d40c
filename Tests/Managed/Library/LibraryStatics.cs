namespace MirelTestLibrary
{
    // A library that the test scripts use but the engine's manager never loads itself: the
    // runtime loads it when the scripts first reach it.
    public static class LibraryStatics
    {
        public static object s_Held;
    }
}
