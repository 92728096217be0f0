// The generator is built from the writers the tests use, so that what it writes is what the tests
// check the decoders against.
#include "tests/support/SoundSamples.cpp"
