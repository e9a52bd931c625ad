#pragma once
// DecodeBandsInParallel: a picture whose data falls into parts that decode on their own (TIFF
// strips and tiles, the segments between a JPEG file's restart markers) decoded on several
// threads and delivered to its sink in the file's order, as one thread would deliver it.
//
// The picture is cut into bands of rows, each band into pieces (the tiles of one row of tiles,
// say), each piece decoded by any thread into the band's rows. Bands are delivered, each once all
// its pieces are done, on the calling thread, which decodes pieces itself only when the system
// refuses the other threads. At most
// `slots` bands are held at once, so memory stays a few bands whatever the picture's height. A
// piece that fails fails the picture with the fault one thread would have met first: the first
// failing piece of the first band that has one.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vcl {

struct ParallelBandsPlan {
    int height = 0;            // rows of the picture
    int bandRows = 1;          // rows of every band but the last
    int piecesPerBand = 1;     // pieces of every band
    std::size_t rowBytes = 0;  // bytes of a delivered row
    // Bytes of a row that the pieces write, the rest (its padding) cleared before delivery; a
    // piece writes every one of them.
    std::size_t pixelBytes = SIZE_MAX;
    int threads = 1;  // threads that decode beside the calling one, which delivers
    int slots = 2;    // bands held at once, at least 1
};

// One band's rows as a piece writes them: row i of the band at first + stride * i.
struct BandRows {
    int y = 0;  // the band's first row in the picture
    int count = 0;
    std::uint8_t* first = nullptr;
    std::ptrdiff_t stride = 0;
    std::uint8_t* Row(int i) const noexcept { return first + stride * i; }
};

// Decodes piece `piece` of `band` into `rows` on thread `thread` (0 the calling one, 1 to
// `threads` the others, each number used by one thread only, so that it may index state of the
// thread's own). What it returns are
// warnings, passed to `deliver` with the band. It may raise.
using PieceDecoder =
    std::function<std::vector<std::string>(int thread, int piece, const BandRows& rows)>;
// Takes a finished band on the calling thread with the warnings its pieces gave, in piece order.
using BandDeliverer =
    std::function<void(const BandRows& rows, const std::vector<std::string>& warnings)>;

// The bytes DecodeBandsInParallel holds of its own for `plan`: its slots' rows.
std::uint64_t ParallelBandsBytes(const ParallelBandsPlan& plan) noexcept;

// Runs the plan. Threads that the system refuses are done without: the calling thread alone
// decodes every piece then. Returns once every band is delivered, or raises what a piece or a
// delivery raised, after every thread has stopped.
void DecodeBandsInParallel(const ParallelBandsPlan& plan, const PieceDecoder& decode,
                           const BandDeliverer& deliver);

}  // namespace vcl
