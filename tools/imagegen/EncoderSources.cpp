// The generator is built from the encoders and sample list that the tests use, so that what it
// writes is exactly what the tests check the readers against.
#include "tests/support/ImageEncoders.cpp"
#include "tests/support/ImageSamples.cpp"
