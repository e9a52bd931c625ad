#pragma once
// The entry libFuzzer calls with each input; every target defines it.
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
