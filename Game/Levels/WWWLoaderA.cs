using MirelEngine;

// A loader with one extra reference, for the online manager's first kind of request.
public class WWWLoaderA : WWWLoader
{
    public Object referenceA;
}
