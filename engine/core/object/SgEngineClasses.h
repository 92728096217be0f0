#pragma once
// Registration of the engine library's stream-loadable classes with the scene-file class registry.

// Enters the create function of every stream-loadable engine class under its class name. The
// program's start-up calls it before the first scene file is read; tests, tools and fuzz targets
// call it themselves. Calling it again changes nothing.
void RegisterEngineClasses();
