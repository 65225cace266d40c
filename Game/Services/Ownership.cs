// A level record's upload state. The constant names are stored texts, so they must not change.
public enum Ownership
{
    Online = 0,    // as the online service has it
    Changed = 1,   // a level of the service, changed since
    Local = 2,     // made on the device and never uploaded
}
