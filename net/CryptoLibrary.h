#pragma once
// Internal to the network library: the cryptographic library set up once for the process (its
// big-number back end, the yarrow generator seeded from the operating system). Only .cpp files of
// the library include this header.

#ifndef LTM_DESC
#define LTM_DESC
#endif
#include <tomcrypt.h>

namespace HNet::crypto {

// The process's generator, started, seeded and ready; and its index among the library's
// generators. Main thread only after the first call.
prng_state* randomState();
int randomIndex();

}  // namespace HNet::crypto
