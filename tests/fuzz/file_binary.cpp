// Reads of every typed value, text, byte run (copied or in place), block and buffer from a
// file opened as Binary.
#include "FileReads.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return zr::fuzz::fuzzFileReads(data, size, zr::File::Binary);
}
