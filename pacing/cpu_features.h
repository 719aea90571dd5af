// The house's one check of what the processor offers beyond the baseline
// the program is built for: the scans and conversions that have an AVX2 way
// ask here, once, and take it only where this answers true.
#pragma once

namespace pacing {

// Whether this machine has AVX2 and the bit instructions that came with it
// (BMI1, BMI2). Every fast path of the house that uses any of them asks for
// all three, so that one answer serves them all. Asked of the processor
// once; every call after that reads the answer.
bool HasAvx2();

}  // namespace pacing
