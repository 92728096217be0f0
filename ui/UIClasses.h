#pragma once
// The UI toolkit's start-up registration: the layout class with the type-id factory and the
// control classes with the control factory.

// Registers TGScene under its type id (513) and every control class built so far under its
// keyword. Calling it again changes nothing.
void RegisterUIClasses();
