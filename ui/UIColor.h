#pragma once
// UIReadColor: reads a colour element of a layout (a control's text, shadow or icon colour).

class TGDataReader;

// Enters the child element `name` and reads its integer "Type" (-1 when absent). Type 2: the child
// "Color" holds "R", "G", "B" and "A" (0-255), stored as floats times 1/255; a channel that is
// missing keeps its value. Type 1: a "Name" looked up in the named-colour table, which is empty,
// so the colour stays. Any other type leaves the colour as it was. False when there is no such
// element or its type is not 2.
bool UIReadColor(TGDataReader& reader, const char* name, float (&color)[4]);
