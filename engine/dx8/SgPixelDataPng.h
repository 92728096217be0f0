#pragma once
// Writing pixel data (a screenshot, a texture's picture) as a PNG file for a person to look at.

class SgPixelData;

// Writes level 0 of `data` to `path`: true-colour layouts of 16, 24 or 32 bits by their channel
// masks (with an alpha channel when the layout has one) and palettised layouts through their
// palette. False, with no file left behind, for other layouts (compressed, bump maps), pixel data
// without pixels or a palette, or a file that cannot be written.
bool WritePixelDataPng(const SgPixelData& data, const char* path);
