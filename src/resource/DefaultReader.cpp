// Kept apart from Reader.cpp so that programs that read only their own
// trees (tests, benchmarks) do not link the shipped catalogue.
#include <iostream>

#include "resource/Metadatas.h"
#include "resource/Reader.h"

namespace tarvo::resource {

Reader::Reader() : Reader(Metadatas(), std::cerr, SystemLocalTime) {}

}  // namespace tarvo::resource
