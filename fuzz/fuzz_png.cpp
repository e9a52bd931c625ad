// Feeds arbitrary bytes to the PNG reader through the common checks. Chunk checksums are
// repaired first, since otherwise almost every mutation stops at the first CRC check. Whatever
// the reader accepts must write back as PNG and read again with the same size.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "decode_and_check.h"
#include "fuzz_target.h"
#include "vcl/memory_stream.h"
#include "vcl/picture_file.h"

namespace {

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Walks the chunks after the signature and rewrites each CRC that lies inside the data.
void RepairChecksums(std::vector<std::uint8_t>& file) {
    std::size_t at = 8;
    while (at + 12 <= file.size()) {
        const std::uint32_t length = (std::uint32_t{file[at]} << 24) |
                                     (std::uint32_t{file[at + 1]} << 16) |
                                     (std::uint32_t{file[at + 2]} << 8) | file[at + 3];
        if (length > file.size() - at - 12) break;
        const std::uint32_t crc = Crc32(&file[at + 4], length + 4);
        const std::size_t crcAt = at + 8 + length;
        for (std::size_t i = 0; i < 4; ++i)
            file[crcAt + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        at = crcAt + 4;
    }
}

void WritesBack(vcl::TBitmap& bitmap) {
    vcl::TMemoryStream out;
    vcl::WritePng(bitmap, out);
    out.SetPosition(0);
    vcl::TBitmap again;
    vcl::ReadPng(out, again);  // our own output must always be readable
    fuzzcheck::Check(again.Width() == bitmap.Width() && again.Height() == bitmap.Height());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzcheck::Hooks hooks;
    hooks.formats = {vcl::TPictureFormat::Png};
    hooks.mend = RepairChecksums;
    hooks.accepted = WritesBack;
    fuzzcheck::DecodeAndCheck(data, size, hooks);
    // A later frame (page), chosen by the input's last byte.
    hooks.limits.Frame = size > 0 ? 1 + data[size - 1] % 3 : 1;
    fuzzcheck::DecodeAndCheck(data, size, hooks);
    fuzzcheck::CheckFramesInOrder(data, size, hooks, 4);
    return 0;
}
