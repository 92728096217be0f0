#pragma once
// OpenGL's headers with the prototypes of the 2.1 and framebuffer-object entries: every file of
// the backend includes them through here, so none sees GL's headers without those prototypes.

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
