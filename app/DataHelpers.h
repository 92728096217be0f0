#pragma once
// Free helpers the game world, the HUD and the screens share: colours, directions and light
// colours read from data files, turning a node toward a point, projecting a world point to the
// screen, random numbers, trimming a text to its first word, and opening a web address.

#include <cstdint>

class SgAVObject;
class SgCamera;
class SgLight;
class SgVector3;
class TGDataReader;

// When a "Color" element follows the reader's cursor: reads "Red", "Green", "Blue" into the
// colour (a missing one keeps its component), leaves it and answers true; else false.
bool ReadColor(TGDataReader& reader, float (&color)[3]);
// When a "Direction" element follows: turns the node's local rotation toward (X, Y, Z) and
// updates it (time 0, controllers run). Answers whether the element was there.
bool ReadDirection(TGDataReader& reader, SgAVObject& node);
// When a "LightColor" element follows: each of "Ambient", "Diffuse", "Specular" present sets its
// colour, "Dimmer" its "Strength" (the dimmer stays when that is missing); every element found
// changes the light's revision. Answers whether the element was there.
bool ReadLightColor(SgLight& light, TGDataReader& reader);
// "AmbientLight" holding a "LightColor"; "DirectionalLight" holding a "LightColor" and a
// "Direction". Answer whether the element was there.
bool ReadAmbientLight(TGDataReader& reader, SgLight& light);
bool ReadDirectionalLight(TGDataReader& reader, SgLight& light);

// Random stream 0 drawn with range 32767, as a float in [0, 1) and in [-1, 1).
float RandomUnitFloat();
float RandomSignedUnitFloat();

// Skips leading white space and ends the text at the first character that is neither a letter,
// a digit nor punctuation; returns the word's start (in place). Null gives null.
char* TrimToFirstWord(char* text);

// Opens an http or https address with the desktop's browser; other addresses (and a null one)
// are refused. Nothing is reported on failure; the answer tells whether a browser was started.
bool LaunchBrowser(const char* address);

// Turns `node` so that its third axis faces `point`, with `up` (the object's axis) as the
// reference for the first: columns (r, u, f) of its local rotation, expressed in its parent's
// frame. Nothing changes when the point is at the node or lies along `up`. The node is not
// updated.
void AimNodeAtPoint(SgAVObject& node, const SgVector3& up, const SgVector3& point);
// The same toward a direction, with up (0, 1, 0).
void AimNodeAlong(SgAVObject& node, const SgVector3& direction);

// The point's screen position in fractions (y growing downward); false when it is not in front of
// the camera.
bool ProjectToScreen(const SgCamera& camera, const SgVector3& point, float& x, float& y);
