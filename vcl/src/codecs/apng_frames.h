#pragma once
// The frames of an animated PNG after its first, composed as a viewer shows them: each frame is
// made into a PNG file of its own (the file's header chunks, its frame's size, its fdAT data as
// IDAT), decoded by the PNG reader within the limits, and drawn on a canvas of transparent black
// with its blend operation, after the frame before it was disposed of as it says. Frames are
// composed in order, each once, however many are asked for one after another.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "vcl/image_limits.h"
#include "vcl/picture_sink.h"

namespace vcl {

class ApngCanvas {
  public:
    // `file` is the whole animated PNG; `facts` its default picture's.
    ApngCanvas(std::vector<std::uint8_t> file, const TPictureFacts& facts);

    // Composes the frames up to `wanted`, which is not before the last composed.
    void ComposeTo(int wanted, const TImageLimits& limits);
    int Composed() const noexcept { return composed_; }
    // The canvas as rows of `layout` (pf24bit, or pf32bit with alpha).
    void Deliver(const TPictureLayout& layout, TPictureSink& sink) const;

  private:
    struct Chunk {
        std::string type;
        const std::uint8_t* data = nullptr;
        std::size_t size = 0;
    };
    // One frame of the animation: its fcTL and where its pixels' zlib stream lies.
    struct Frame {
        std::uint32_t width = 0, height = 0, x = 0, y = 0;
        std::uint8_t dispose = 0;  // 0 none, 1 background, 2 previous
        std::uint8_t blend = 0;    // 0 source, 1 over
        std::vector<std::span<const std::uint8_t>> data;
    };

    void CollectFrames(int wanted);
    std::vector<std::uint8_t> FramePng(const Frame& f) const;
    void Dispose(std::size_t i);

    std::vector<std::uint8_t> file_;
    std::vector<Chunk> chunks_;
    std::size_t nextChunk_ = 0;  // the first chunk not yet taken into frames_
    bool inFrame_ = false;
    std::vector<Frame> frames_;
    std::size_t width_ = 0;
    std::size_t height_ = 0;
    std::vector<std::uint8_t> canvas_;  // B, G, R, A
    std::vector<std::uint8_t> saved_;   // before a frame disposed of "to previous"
    int composed_ = -1;
};

}  // namespace vcl
