// A parameterless callback of the popup layer; a slot may be empty.
public delegate void PopupCallback();
