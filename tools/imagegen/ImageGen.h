#pragma once
// The sample-image generator's work: writes the sample images (every kind the engine's image
// readers accept, each with a recomputable pixel pattern) into a folder.

#include <ostream>
#include <string>
#include <vector>

// Writes the samples named in `names` (all when empty) into `folder`, creating it, and lists each
// file written on `out`. Returns 0, or 1 when a name is unknown or a file cannot be written (told
// on `errors`).
int WriteImageSamples(const std::string& folder, const std::vector<std::string>& names, std::ostream& out,
                      std::ostream& errors);

// Lists every sample: file name, layout the loader delivers, size and description, one a line.
void ListImageSamples(std::ostream& out);
