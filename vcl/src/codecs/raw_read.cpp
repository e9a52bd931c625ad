// Decoding camera RAW files with LibRaw: DNG and the camera makers' own forms LibRaw reads,
// developed as LibRaw's defaults develop them (its demosaicing, the camera's colour matrix to
// sRGB, its gamma curve and automatic brightness) with the camera's white balance, to 16 bits
// per sample that are rounded to the nearest 8-bit level.
//
// LibRaw decodes from memory, so the file is read whole (bounded by what a picture within the
// pixel limit can need). The sensor's size, read with the file's metadata, is checked against the
// limit before LibRaw unpacks the sensor data; data that end early or that LibRaw finds damaged
// while unpacking refuse the file, rather than developing a picture with a gap.
//
// Detection sees the first bytes only: files with a signature of their own (CR2, CR3, CRW, ORF,
// RW2, RAF, MRW, X3F), and TIFF-based ones (DNG, NEF, ARW, PEF, SRW) whose first directory lies
// in those bytes and says so (a DNG version; a camera maker with sub-directories, a thumbnail
// first or a raw compression). Other TIFF files stay TIFF.
#include <libraw.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "codecs/decoder_support.h"
#include "codecs/decoders.h"
#include "codecs/deep_rows.h"
#include "vcl/exception.h"
#include "vcl/stream.h"

namespace vcl {
namespace {

// Room for previews and maker notes beside the sensor data.
constexpr std::uint64_t kFileSlackBytes = std::uint64_t{128} << 20;
// Uncompressed sensor data take at most 2 bytes a photosite, a few of them per pixel at most.
constexpr std::uint64_t kMostBytesPerPixel = 8;

const char kEndsEarly[] = "the file ends before the picture is complete";

std::uint64_t MostFileBytes(const TImageLimits& limits) {
    const std::uint64_t cap = (UINT64_MAX - kFileSlackBytes) / kMostBytesPerPixel;
    return std::min(limits.MaxPixels, cap) * kMostBytesPerPixel + kFileSlackBytes;
}

bool StartsWith(std::span<const std::uint8_t> head, std::string_view magic, std::size_t at = 0) {
    return head.size() >= at + magic.size() &&
           std::memcmp(head.data() + at, magic.data(), magic.size()) == 0;
}

// A TIFF directory's entries, as far as they lie in `head`.
class TiffHead {
  public:
    explicit TiffHead(std::span<const std::uint8_t> head) : head_(head) {
        little_ = StartsWith(head, "II*\0") || StartsWith(head, "II+\0");
        big_ = StartsWith(head, "MM\0*");
    }
    bool Classic() const noexcept { return little_ || big_; }
    std::uint32_t U16(std::size_t at) const noexcept {
        if (at + 2 > head_.size()) return 0;
        return little_ ? head_[at] | (std::uint32_t{head_[at + 1]} << 8)
                       : (std::uint32_t{head_[at]} << 8) | head_[at + 1];
    }
    std::uint32_t U32(std::size_t at) const noexcept {
        return little_ ? U16(at) | (U16(at + 2) << 16) : (U16(at) << 16) | U16(at + 2);
    }
    std::span<const std::uint8_t> Bytes() const noexcept { return head_; }

  private:
    std::span<const std::uint8_t> head_;
    bool little_ = false;
    bool big_ = false;
};

// Camera makers whose RAW files are TIFF files with a thumbnail or sub-directories first.
bool RawMaker(std::string_view make) {
    for (const std::string_view maker : {"NIKON", "SONY", "PENTAX", "RICOH", "SAMSUNG", "Leaf"}) {
        if (make.starts_with(maker)) return true;
    }
    return false;
}

// Compressions that only camera RAW files use (Nikon's, Pentax's, Sony's, Samsung's, lossy DNG).
bool RawCompression(std::uint32_t compression) {
    for (const std::uint32_t raw : {32767u, 32769u, 32770u, 34713u, 34892u, 65535u}) {
        if (compression == raw) return true;
    }
    return false;
}

// A head longer than the loader's is looked at no further, so that a file is known the same way
// from any head.
bool TiffBasedRaw(std::span<const std::uint8_t> whole) {
    const std::span<const std::uint8_t> head = whole.first(std::min(whole.size(), kDetectionBytes));
    const TiffHead tiff(head);
    if (!tiff.Classic() || tiff.U16(2) != 42) return false;  // BigTIFF: no camera writes it
    const std::size_t ifd = tiff.U32(4);
    const std::uint32_t count = tiff.U16(ifd);
    if (ifd < 8 || count == 0 || ifd + 2 + std::size_t{count} * 12 > head.size()) return false;
    constexpr std::uint32_t kNewSubfileType = 254;
    constexpr std::uint32_t kCompression = 259;
    constexpr std::uint32_t kMake = 271;
    constexpr std::uint32_t kSubIfds = 330;
    constexpr std::uint32_t kDngVersion = 50706;
    std::string make;
    bool thumbnailFirst = false;
    bool subIfds = false;
    bool rawCompression = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = ifd + 2 + std::size_t{i} * 12;
        const std::uint32_t tag = tiff.U16(entry);
        const std::uint32_t type = tiff.U16(entry + 2);
        const std::uint32_t n = tiff.U32(entry + 4);
        if (tag == kDngVersion) return true;
        if (tag == kSubIfds) subIfds = true;
        if (tag == kNewSubfileType) thumbnailFirst = (tiff.U32(entry + 8) & 1) != 0;
        if (tag == kCompression) {
            rawCompression = RawCompression(type == 3 ? tiff.U16(entry + 8) : tiff.U32(entry + 8));
        }
        if (tag == kMake && type == 2 && n > 0) {
            const std::size_t at = n <= 4 ? entry + 8 : tiff.U32(entry + 8);
            if (at < head.size()) {
                make.assign(reinterpret_cast<const char*>(head.data() + at),
                            std::min<std::size_t>(n, head.size() - at));
            }
        }
    }
    return RawMaker(make) && (subIfds || thumbnailFirst || rawCompression);
}

// What LibRaw says of damaged or missing data while unpacking (its default prints it).
struct DataErrors {
    int count = 0;
    bool endOfFile = false;
};

void OnDataError(void* user, const char*, const int offset) {
    auto& errors = *static_cast<DataErrors*>(user);
    ++errors.count;
    if (offset < 0) errors.endOfFile = true;
}

[[noreturn]] void Fail(int code, const DataErrors& errors, const char* stage) {
    if (code == LIBRAW_UNSUFFICIENT_MEMORY) {
        throw EOutOfMemory("not enough memory to develop the camera RAW picture");
    }
    if (errors.endOfFile || code == LIBRAW_IO_ERROR) throw EInvalidGraphic(kEndsEarly);
    if (code == LIBRAW_FILE_UNSUPPORTED) {
        throw EInvalidGraphic(
            "LibRaw does not read this camera RAW file (an unknown camera or form)");
    }
    if (code == LIBRAW_TOO_BIG) {
        throw EInvalidGraphic("the camera RAW picture exceeds LibRaw's limits");
    }
    if (code == LIBRAW_SUCCESS || code == LIBRAW_DATA_ERROR) {
        throw EInvalidGraphic("the camera RAW picture's data are damaged (LibRaw found " +
                              std::to_string(std::max(errors.count, 1)) + " faults)");
    }
    throw EInvalidGraphic(std::string("LibRaw cannot ") + stage + " the camera RAW picture (" +
                          libraw_strerror(code) + ")");
}

// LibRaw 0.20 reads some colour values of a malformed file's directories from stack memory it
// never wrote (found by fuzzing: the same file gave other pixels from one decode to the next).
// Zeroing the stack that its calls will use makes those reads give zeros, so that a file always
// gives the same picture. The frames of its header parsing, nested a few deep, fit in this.
constexpr std::size_t kLibrawStackBytes = 256 * 1024;

[[gnu::noinline]] void ClearStackBelow() {
    std::uint8_t area[kLibrawStackBytes];
    std::memset(area, 0, sizeof area);
    asm volatile("" : : "r"(area) : "memory");  // the zeros must be written
}

struct ImageFree {
    void operator()(libraw_processed_image_t* image) const noexcept {
        LibRaw::dcraw_clear_mem(image);
    }
};

}  // namespace

bool IsCameraRaw(std::span<const std::uint8_t> head) noexcept {
    if (StartsWith(head, "II*\0") && StartsWith(head, "CR\x02", 8)) return true;  // CR2
    if (StartsWith(head, "IIRO") || StartsWith(head, "IIRS") || StartsWith(head, "MMOR"))
        return true;                                                                  // ORF
    if (StartsWith(head, std::string_view("IIU\0", 4))) return true;                  // RW2
    if (StartsWith(head, "FUJIFILMCCD-RAW")) return true;                             // RAF
    if (StartsWith(head, std::string_view("II\x1a\0\0\0HEAPCCDR", 14))) return true;  // CRW
    if (StartsWith(head, std::string_view("\0MRM", 4))) return true;                  // MRW
    if (StartsWith(head, "FOVb")) return true;                                        // X3F
    if (StartsWith(head, "ftypcrx ", 4)) return true;                                 // CR3
    return TiffBasedRaw(head);
}

void DecodeCameraRaw(TStream& stream, TPictureSink& sink, const TImageLimits& limits) {
    std::vector<std::uint8_t> bytes = ReadRest(stream, MostFileBytes(limits));
    DataErrors errors;
    const auto raw = std::make_unique<LibRaw>();
    raw->set_dataerror_handler(OnDataError, &errors);
    raw->imgdata.params.use_camera_wb = 1;
    raw->imgdata.params.output_bps = 16;
    ClearStackBelow();
    int code = raw->open_buffer(bytes.data(), bytes.size());
    if (code != LIBRAW_SUCCESS) Fail(code, errors, "read");
    const libraw_image_sizes_t& sizes = raw->imgdata.sizes;
    CheckPictureSize(TPictureFormat::Raw, sizes.raw_width, sizes.raw_height, 48, limits);
    CheckPictureSize(TPictureFormat::Raw, sizes.width, sizes.height, 48, limits);
    if (sizes.width == 0 || sizes.height == 0) {
        throw EInvalidGraphic("the camera RAW file declares no picture");
    }
    ClearStackBelow();
    code = raw->unpack();
    if (code != LIBRAW_SUCCESS || errors.count > 0) Fail(code, errors, "unpack");
    ClearStackBelow();
    code = raw->dcraw_process();
    if (code != LIBRAW_SUCCESS || errors.count > 0) Fail(code, errors, "develop");
    const std::unique_ptr<libraw_processed_image_t, ImageFree> image(
        raw->dcraw_make_mem_image(&code));
    if (!image || code != LIBRAW_SUCCESS) Fail(code, errors, "develop");
    if (image->type != LIBRAW_IMAGE_BITMAP || image->bits != 16 ||
        (image->colors != 3 && image->colors != 1) || image->width == 0 || image->height == 0 ||
        image->data_size < std::size_t{image->width} * image->height * image->colors * 2) {
        throw EInvalidGraphic(
            "LibRaw developed the camera RAW picture to other pixels than it "
            "declares");
    }
    // Stretching to square pixels and Fuji's rotation may change the size.
    CheckPictureSize(TPictureFormat::Raw, image->width, image->height, 24, limits);

    TPictureFacts facts;
    facts.Format = TPictureFormat::Raw;
    facts.Width = image->width;
    facts.Height = image->height;
    facts.ColorType = image->colors == 1 ? TColorType::Grey : TColorType::Rgb;
    const unsigned maximum = raw->imgdata.color.maximum;
    facts.BitsPerSample =
        maximum > 0 && maximum < 65536 ? static_cast<int>(std::bit_width(maximum)) : 16;
    facts.Frames = static_cast<int>(std::max(raw->imgdata.idata.raw_count, 1u));
    TPictureLayout layout;
    layout.Format = pf24bit;
    layout.Width = facts.Width;
    layout.Height = facts.Height;
    const std::size_t rowBytes = layout.RowBytes();
    const std::size_t pixelBytes = static_cast<std::size_t>(facts.Width) * 3;
    const bool badWhiteBalance = (raw->imgdata.process_warnings & LIBRAW_WARN_BAD_CAMERA_WB) != 0;
    // The file's bytes are no longer needed: only the developed picture is.
    bytes = {};
    // The deep rows are LibRaw's developed 16-bit samples, whatever the sensor's bits.
    OfferDeepRows(sink, layout, 16, false, 1);
    sink.Begin(facts, layout);

    RowSlots slots(sink, rowBytes);
    DeepBand deep(sink, layout, 1);
    const std::size_t colors = image->colors;
    for (int y = 0; y < facts.Height; ++y) {
        std::uint8_t* row = slots.Row(y);
        const std::uint8_t* source = image->data + static_cast<std::size_t>(y) *
                                                       static_cast<std::size_t>(facts.Width) *
                                                       colors * 2;
        for (int x = 0; x < facts.Width; ++x) {
            std::uint8_t levels[3];
            for (std::size_t c = 0; c < 3; ++c) {
                std::uint16_t v = 0;
                std::memcpy(
                    &v, source + (static_cast<std::size_t>(x) * colors + (colors == 1 ? 0 : c)) * 2,
                    2);
                levels[c] = static_cast<std::uint8_t>((std::uint32_t{v} * 255 + 32767) / 65535);
                if (deep.Active()) deep.Row(0)[static_cast<std::size_t>(x) * 3 + c] = v;
            }
            row[x * 3] = levels[2];
            row[x * 3 + 1] = levels[1];
            row[x * 3 + 2] = levels[0];
        }
        std::memset(row + pixelBytes, 0, rowBytes - pixelBytes);
        deep.Deliver(y, 1);
        slots.Deliver(y);
    }
    if (badWhiteBalance) {
        sink.Warning(
            "the camera RAW file's white balance is unusable; LibRaw's daylight "
            "balance was used");
    }
    sink.End();
}

}  // namespace vcl
