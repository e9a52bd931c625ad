// PNG decoding on the 12-megapixel photo-like picture and the all-distinct one that
// bench/make_png_pictures.py writes (the peers' generator): libpng's path against the fast path,
// the decode alone (rows dropped a band at a time) and with the distinct-colour analysis after
// it (a whole bitmap, as `hgm colors` does), in ns per pixel; and the inflaters the fast path
// chose between, on the same files' compressed data.
//
//   /usr/bin/python3 bench/make_png_pictures.py /tmp/hgm-png-bench
//   HGM_PNG_BENCH_DIR=/tmp/hgm-png-bench build/release/bin/bench_png_decode
#include <benchmark/benchmark.h>
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "codecs/bitmap_sink.h"
#include "codecs/png_fast.h"
#include "hgm/rgb_count.h"
#include "vcl/memory_stream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The sizes hold for 8-bit RGB without interlacing, three bytes per pixel and a filter byte before
// each row. A 4000x3000 picture has rowBytes 12001 and rawBytes 36003000.
struct Picture {
    Bytes file;
    Bytes stream;  // the IDAT chunks' data
    std::int64_t pixels = 0;
    std::size_t rowBytes = 0;  // one filtered row, filter byte included
    std::size_t rawBytes = 0;  // every filtered row
};

// Reads a big-endian number, as PNG stores them. There is no bounds check here, so the caller must
// have four bytes at `at`. Widening each shifted byte first keeps a top byte of 0x80 or more out
// of an int's sign bit.
std::uint32_t Get32(const Bytes& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
           (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// Reads a picture once and keeps it for the life of the process, so several benchmarks share one
// copy. The pointers handed out stay valid while `loaded` grows, because the vector moves the
// unique_ptrs and not the pictures. A file that can't be opened gives null and is not remembered,
// so the next call tries again.
const Picture* Load(const std::string& name) {
    static std::vector<std::pair<std::string, std::unique_ptr<Picture>>> loaded;
    for (const auto& [n, p] : loaded) {
        if (n == name) return p.get();
    }
    const char* dir = std::getenv("HGM_PNG_BENCH_DIR");
    std::ifstream in(std::string(dir ? dir : "/tmp/hgm-png-bench") + "/" + name, std::ios::binary);
    if (!in) return nullptr;
    auto picture = std::make_unique<Picture>();
    picture->file.assign(std::istreambuf_iterator<char>(in), {});
    const Bytes& f = picture->file;
    // Chunks start after the 8-byte signature. Each has 12 bytes around its data: length, type
    // and, behind the data, a checksum, which is not verified here. An IHDR at 8 with 13 bytes of
    // data puts the next chunk at 33.
    for (std::size_t at = 8; at + 12 <= f.size();) {
        const std::uint32_t length = Get32(f, at);
        const std::string type(f.begin() + static_cast<std::ptrdiff_t>(at + 4),
                               f.begin() + static_cast<std::ptrdiff_t>(at + 8));
        if (type == "IHDR") {
            const std::uint32_t width = Get32(f, at + 8);
            const std::uint32_t height = Get32(f, at + 12);
            picture->pixels = std::int64_t{width} * height;
            picture->rowBytes = std::size_t{width} * 3 + 1;
            picture->rawBytes = std::size_t{height} * picture->rowBytes;
        } else if (type == "IDAT") {
            const auto data = f.begin() + static_cast<std::ptrdiff_t>(at + 8);
            // One zlib stream may be cut between IDAT chunks at any byte, so the pieces are joined
            // in file order before an inflater sees them.
            picture->stream.insert(picture->stream.end(), data, data + length);
        }
        at += length + 12;
    }
    loaded.emplace_back(name, std::move(picture));
    // `picture` is null after the move, so the pointer has to come from the stored entry.
    return loaded.back().second.get();
}

// Takes the rows and drops them: the decode alone.
class DropSink final : public vcl::TPictureSink {
  public:
    void Begin(const vcl::TPictureFacts&, const vcl::TPictureLayout&) override {}
    void Rows(int, int count, const std::uint8_t* first, std::ptrdiff_t) override {
        // Makes the row pointer count as used, so the compiler can't treat the decoded rows as
        // unneeded.
        benchmark::DoNotOptimize(first);
        rows_ += count;
    }

  private:
    std::int64_t rows_ = 0;
};

// The counter takes the pixels of one iteration; the library multiplies by the iterations, divides
// by the time and inverts the rate. 12 million pixels in 60 ms an iteration print as 5 ns.
void PerPixel(benchmark::State& state, const Picture& picture) {
    // Time per pixel: the inverse of the pixel rate, printed with its unit ("5.1ns").
    state.counters["per_px"] = benchmark::Counter(
        static_cast<double>(picture.pixels),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The picture is loaded before the timed loop, so disk reads don't count. Analyse picks the sink
// type at compile time, while Fast only picks the decoder.
template <bool Fast, bool Analyse>
void BM_Decode(benchmark::State& state, const char* name) {
    const Picture* picture = Load(name);
    if (!picture) {
        state.SkipWithError("no picture: run bench/make_png_pictures.py, set HGM_PNG_BENCH_DIR");
        return;
    }
    for (auto _ : state) {
        // Decoding consumes the stream, so every iteration needs a new one over the same bytes.
        vcl::TBytesStream in(picture->file);
        if constexpr (Analyse) {
            // The sink lives inside the loop, so making and releasing its bitmap is part of the
            // measured time.
            vcl::TBitmapSink sink;
            if (Fast) {
                vcl::DecodePngFast(in, sink, {});
            } else {
                vcl::DecodePngWithLibpng(in, sink, {});
            }
            benchmark::DoNotOptimize(hgm::GetRGBCount(sink.Bitmap()));
        } else {
            DropSink sink;
            if (Fast) {
                vcl::DecodePngFast(in, sink, {});
            } else {
                vcl::DecodePngWithLibpng(in, sink, {});
            }
        }
    }
    PerPixel(state, *picture);
}

// The inflaters on the whole stream into one buffer, and the two streaming ways a band at a time
// (igzip as the fast path uses it; zlib as libpng feeds it, 8 KiB in, a row out).
enum class Inflater { Zlib, ZlibAsLibpng, Libdeflate, Igzip, IgzipBands };

// Runs one inflater over the joined IDAT data. Each case leaves the number of bytes it produced in
// `total`, which is compared with rawBytes after the loop, so only the last iteration is checked.
void BM_Inflate(benchmark::State& state, const char* name, Inflater which) {
    const Picture* picture = Load(name);
    if (!picture) {
        state.SkipWithError("no picture: run bench/make_png_pictures.py, set HGM_PNG_BENCH_DIR");
        return;
    }
    const Bytes& z = picture->stream;
    // The streaming cases reuse 512 KiB and overwrite it; the others need room for the whole
    // output. Filling the vector touches its memory before the clock starts. For ZlibAsLibpng one
    // row must fit, as 12001 bytes do.
    Bytes out(which == Inflater::IgzipBands || which == Inflater::ZlibAsLibpng
                  ? std::size_t{1} << 19
                  : picture->rawBytes,
              1);
    // The igzip state and the libdeflate decompressor are allocated once, outside the timing,
    // whereas zlib's set-up is repeated in each iteration.
    auto igzip = std::make_unique<inflate_state>();
    libdeflate_decompressor* deflate = libdeflate_alloc_decompressor();
    std::size_t total = 0;
    for (auto _ : state) {
        total = 0;
        switch (which) {
            case Inflater::Zlib: {
                // `size` goes in as the buffer's capacity and comes back as the number of bytes
                // written.
                uLongf size = static_cast<uLongf>(out.size());
                uncompress(out.data(), &size, z.data(), static_cast<uLong>(z.size()));
                total = size;
                break;
            }
            case Inflater::ZlibAsLibpng: {
                // The zeroed fields select zlib's default allocators and tell inflateInit that
                // there is no input yet.
                z_stream s{};
                inflateInit(&s);
                std::size_t at = 0;
                const auto row = static_cast<uInt>(picture->rowBytes);
                int result = Z_OK;
                // Z_STREAM_END ends the loop, and so does any error. If the input runs out early,
                // the refill is 0 bytes, inflate can make no progress and returns Z_BUF_ERROR, and
                // the short total shows afterwards.
                while (result == Z_OK) {
                    if (s.avail_in == 0) {
                        s.next_in = const_cast<Bytef*>(z.data() + at);
                        s.avail_in = static_cast<uInt>(std::min<std::size_t>(8192, z.size() - at));
                        at += s.avail_in;
                    }
                    s.next_out = out.data();
                    s.avail_out = row;
                    result = inflate(&s, Z_NO_FLUSH);
                    total += row - s.avail_out;
                }
                inflateEnd(&s);
                break;
            }
            case Inflater::Libdeflate:
                // With a place for the actual size, libdeflate accepts an output shorter than the
                // buffer and reports its length.
                libdeflate_zlib_decompress(deflate, z.data(), z.size(), out.data(), out.size(),
                                           &total);
                break;
            case Inflater::Igzip:
            case Inflater::IgzipBands:
                isal_inflate_init(igzip.get());
                // Has to follow isal_inflate_init, which resets the flag to raw deflate; the data
                // here has a zlib header and trailer.
                igzip->crc_flag = ISAL_ZLIB;
                igzip->next_in = const_cast<std::uint8_t*>(z.data());
                igzip->avail_in = static_cast<std::uint32_t>(z.size());
                // Both igzip cases share this loop and differ only in the size of `out`. With 512
                // KiB, 36003000 bytes take about 69 turns.
                do {
                    igzip->next_out = out.data();
                    igzip->avail_out = static_cast<std::uint32_t>(out.size());
                    // This break leaves the do loop, not the switch, and the failed turn's bytes
                    // are not added to `total`.
                    if (isal_inflate(igzip.get()) != ISAL_DECOMP_OK) break;
                    total += out.size() - igzip->avail_out;
                } while (igzip->block_state != ISAL_BLOCK_FINISH);
                break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    libdeflate_free_decompressor(deflate);
    if (total != picture->rawBytes) state.SkipWithError("the stream did not inflate whole");
    PerPixel(state, *picture);
}

// Registers four decodes and five inflaters for each picture, under names such as
// "Decode/fast/photo". The file names are string literals, so the pointers passed on are still
// valid when the benchmarks run.
void Register() {
    for (const char* name : {"photo.png", "unique.png"}) {
        const std::string n = std::string(name).substr(0, std::string(name).find('.'));
        const std::pair<const char*, void (*)(benchmark::State&, const char*)> decoders[] = {
            {"Decode/libpng/", BM_Decode<false, false>},
            {"Decode/fast/", BM_Decode<true, false>},
            {"DecodeAndCount/libpng/", BM_Decode<false, true>},
            {"DecodeAndCount/fast/", BM_Decode<true, true>},
        };
        for (const auto& [label, run] : decoders) {
            benchmark::RegisterBenchmark((label + n).c_str(), run, name)
                ->Unit(benchmark::kMillisecond);
        }
        const std::pair<const char*, Inflater> inflaters[] = {
            {"zlib", Inflater::Zlib},
            {"zlib_as_libpng", Inflater::ZlibAsLibpng},
            {"libdeflate", Inflater::Libdeflate},
            {"igzip", Inflater::Igzip},
            {"igzip_bands", Inflater::IgzipBands},
        };
        for (const auto& [label, which] : inflaters) {
            benchmark::RegisterBenchmark(("Inflate/" + std::string(label) + "/" + n).c_str(),
                                         BM_Inflate, name, which)
                ->Unit(benchmark::kMillisecond);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before the run, which sees only benchmarks registered by then.
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
