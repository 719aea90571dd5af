// Work in two halves at once now lives with the other ways of starting
// threads, in pacing/threads.h; this name stays for the files that still
// include it.
#pragma once

#include "pacing/threads.h"
