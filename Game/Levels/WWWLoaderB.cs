using MirelEngine;

// A loader with one extra reference, for the online manager's second kind of request.
public class WWWLoaderB : WWWLoader
{
    public Object referenceB;
}
