#pragma once
// Inflating a PNG picture's zlib stream as it comes in the file's IDAT chunks, two ways:
//
// - FastIdatInflater, with ISA-L's igzip, a band of rows at a time; it reports any fault of the
//   compressed data as "not decoded" instead of deciding what it means.
// - ExactIdatInflater, with zlib, fed exactly as libpng feeds it (8 KiB pieces, one row a call,
//   the same checks after the last row), so that it accepts, warns and refuses where libpng
//   does. Damaged data is rare, and which of its faults libpng forgives depends on how zlib
//   meets them; the decoder replays such a stream with this one to decide.
//
// Both read from a PngChunkReader inside an IDAT chunk and move on to the following IDAT chunks
// themselves, checking each one's CRC. Faults that libpng refuses whenever it meets them (a CRC
// that does not match, a damaged chunk header, the end of the file) raise EInvalidGraphic.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vcl {

class PngChunkReader;

// The two bytes before a zlib stream's deflate data, as libpng and zlib check them.
struct ZlibHeader {
    bool valid = false;   // method 8, window at most 32 KiB, check bits right, no dictionary
    int windowBits = 15;  // the window the stream declares
};
ZlibHeader ParseZlibHeader(std::uint8_t cmf, std::uint8_t flg) noexcept;

class FastIdatInflater {
  public:
    // `reader` is inside an IDAT chunk, just after the zlib header.
    explicit FastIdatInflater(PngChunkReader& reader);
    ~FastIdatInflater();
    FastIdatInflater(const FastIdatInflater&) = delete;
    FastIdatInflater& operator=(const FastIdatInflater&) = delete;

    // Fills `count` bytes of picture data; false when the data is damaged, ends early or runs
    // out of IDAT chunks (nothing is decided then: the exact inflater replays it).
    bool Inflate(std::uint8_t* target, std::size_t count);

    struct Tail {
        bool clean = false;            // the stream ended with the right checksum
        std::uint64_t extraBytes = 0;  // decoded bytes after the picture's last one
        bool extraCompressed = false;  // bytes after the stream's end in its last IDAT chunk
    };
    // After the picture's last byte: reads the stream to its end. When clean, the reader is
    // then after the last IDAT chunk the stream used (its CRC checked).
    Tail Finish();

  private:
    bool Pull();
    void Consumed(std::uint32_t given);

    PngChunkReader& reader_;
    struct State;
    std::unique_ptr<State> state_;
};

class ExactIdatInflater {
  public:
    // `reader` is at the first data byte of the first IDAT chunk.
    explicit ExactIdatInflater(PngChunkReader& reader);
    ~ExactIdatInflater();
    ExactIdatInflater(const ExactIdatInflater&) = delete;
    ExactIdatInflater& operator=(const ExactIdatInflater&) = delete;

    // Reads one row of `count` bytes (filter byte included), refusing where libpng refuses.
    void ReadRow(std::uint8_t* target, std::size_t count);

    // After the last row, libpng's check of the stream's end: its forgiven faults are added to
    // `warnings`. The reader is then after the IDAT chunk libpng stopped in (its CRC checked).
    void Finish(std::vector<std::string>& warnings);

  private:
    void NextPiece();

    PngChunkReader& reader_;
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace vcl
