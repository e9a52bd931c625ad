#pragma once
// Limits a reader checks against a file's header before it allocates any pixel buffer.
#include <cstdint>

namespace vcl {

struct TImageLimits {
    std::uint64_t MaxPixels = std::uint64_t{1} << 28;  // width * height, of every frame
    // The frame (page, top-level image) to decode, 0 the first: the composed picture a viewer
    // shows. A form whose reader cannot yet choose a frame refuses any frame but the first.
    int Frame = 0;
    // The threads a reader may decode one picture on (1: the calling thread alone). A form whose
    // data falls into parts that decode on their own (TIFF strips and tiles, JPEG restart
    // intervals) spreads them over that many threads of its own; its rows still reach the sink
    // in order, on the calling thread, which then only delivers them.
    int Threads = 1;
    // Pictures of fewer pixels than this are read, and counted, on the calling thread (and an
    // analysis's one worker) whatever Threads allows: split, they would gain a few milliseconds
    // for buffers of their own on every thread. 0 splits every picture that can be.
    std::uint64_t SplitPixels = std::uint64_t{1} << 25;
};

}  // namespace vcl
