/*
 * Parses the header of a PNM file, P1 to P7, into a PnmHeader and leaves the stream on the first
 * byte of the raster. ReadPnmHeader reads the two magic bytes, then takes either the bare numbers
 * of P1 to P6 through ReadNumber or the tagged lines of P7 through ReadPamHeader. Both draw their
 * bytes from one HeaderInput, which reads ahead, so Finish has to run after the last header byte
 * is taken. A malformed header ends in EInvalidGraphic, and the stream is then not moved back.
 */
#include "codecs/pnm_header.h"

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "codecs/decoder_support.h"
#include "vcl/exception.h"
#include "vcl/stream.h"

namespace vcl {
namespace {

// Lies outside 0 to 255, so no byte of the file can be mistaken for it.
constexpr int kEnd = -1;
// Numbers beyond this are all equally too large; it keeps the arithmetic from overflowing.
constexpr std::uint64_t kHuge = std::uint64_t{1} << 40;
// The longest PAM header line kept; comments are skipped whatever their length.
constexpr std::size_t kMaxPamLine = 256;

bool IsSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string Shown(int c) {
    if (c == kEnd) return "the end of the file";
    if (c > ' ' && c < 127) return std::string("'") + static_cast<char>(c) + "'";
    char text[8];
    std::snprintf(text, sizeof text, "byte %d", c);
    return text;
}

// Reads the header through a small buffer and gives back what it read beyond it, so that the
// stream stops exactly where the raster starts.
class HeaderInput {
  public:
    explicit HeaderInput(TStream& stream) : stream_(stream) {}
    // Returns the next byte as 0 to 255, refilling the buffer once it is used up; a refill of no
    // bytes counts as the end.
    int Get() {
        if (at_ == size_) {
            size_ = ReadUpTo(stream_, buffer_.data(), buffer_.size());
            at_ = 0;
            if (size_ == 0) return kEnd;
        }
        return buffer_[at_++];
    }
    // If 512 bytes were read and the header took 15, this seeks back 497. The seek is relative, so
    // nothing else may move the stream between the first Get and this call.
    void Finish() {
        if (at_ < size_)
            stream_.Seek(-static_cast<std::int64_t>(size_ - at_), TSeekOrigin::Current);
        at_ = size_ = 0;
    }

  private:
    TStream& stream_;
    std::array<std::uint8_t, 512> buffer_{};
    std::size_t at_ = 0;
    std::size_t size_ = 0;
};

// Skips a comment's text after its '#': through the next line end, which it returns.
int SkipComment(HeaderInput& in) {
    int c = in.Get();
    while (c != '\n' && c != '\r' && c != kEnd) c = in.Get();
    return c;
}

// A decimal number after white space and comments; the byte that ends it is read as well and
// must be white space (or a comment, which counts as its line end), as libnetpbm reads them.
std::uint64_t ReadNumber(HeaderInput& in, const char* what) {
    int c = in.Get();
    for (;;) {
        if (c == '#') {
            // The line end that comes back is skipped as white space on the next turn, while kEnd
            // leaves the loop and is reported below.
            c = SkipComment(in);
        } else if (IsSpace(c)) {
            c = in.Get();
        } else {
            break;
        }
    }
    if (c < '0' || c > '9') {
        throw EInvalidGraphic(std::string("the PNM header has ") + Shown(c) + " where its " + what +
                              " should be");
    }
    std::uint64_t value = 0;
    while (c >= '0' && c <= '9') {
        // Once at kHuge the value stays there, and kHuge * 10 + 9 is still far below the 64-bit
        // limit.
        value = std::min(kHuge, value * 10 + static_cast<unsigned>(c - '0'));
        c = in.Get();
    }
    // Only one byte of white space is taken after a number. In "P5 4 3 255" and a newline, that
    // newline is consumed with the maxval, so the next byte is already the raster's first.
    if (c == '#') c = SkipComment(in);
    // The file may end here: what it then lacks is the raster, which the decoder refuses.
    if (!IsSpace(c) && c != kEnd) {
        throw EInvalidGraphic(std::string("the PNM header's ") + what + " is followed by " +
                              Shown(c) + " instead of white space");
    }
    return value;
}

// Numbers capped at kHuge fail here too, so the narrowing cast never loses bits.
std::uint32_t CheckMaxval(std::uint64_t maxval, const char* form) {
    if (maxval == 0 || maxval > 65535) {
        throw EInvalidGraphic(std::string("the ") + form + " header declares a maxval of " +
                              std::to_string(maxval) + "; it must be 1 to 65535");
    }
    return static_cast<std::uint32_t>(maxval);
}

// The result is a view into the caller's text and must not outlive it.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsSpace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// Takes digits only, so a sign or a second number on the line is refused; large values are capped
// as in ReadNumber.
std::uint64_t PamNumber(std::string_view tag, std::string_view value) {
    if (value.empty()) throw EInvalidGraphic("the PAM header's " + std::string(tag) + " is empty");
    std::uint64_t n = 0;
    for (const char c : value) {
        if (c < '0' || c > '9') {
            throw EInvalidGraphic("the PAM header's " + std::string(tag) + " is not a number: '" +
                                  std::string(value) + "'");
        }
        n = std::min(kHuge, n * 10 + static_cast<unsigned>(c - '0'));
    }
    return n;
}

struct PamTupleType {
    std::string_view name;
    PnmTuple tuple;
    bool alpha;
    // Samples per pixel, the alpha sample included.
    int depth;
};

constexpr PamTupleType kPamTupleTypes[] = {
    {"BLACKANDWHITE", PnmTuple::BlackAndWhite, false, 1},
    {"BLACKANDWHITE_ALPHA", PnmTuple::BlackAndWhite, true, 2},
    {"GRAYSCALE", PnmTuple::Grey, false, 1},
    {"GRAYSCALE_ALPHA", PnmTuple::Grey, true, 2},
    {"RGB", PnmTuple::Rgb, false, 3},
    {"RGB_ALPHA", PnmTuple::Rgb, true, 4},
    {"CMYK", PnmTuple::Cmyk, false, 4},  // as ImageMagick writes them
    {"CMYK_ALPHA", PnmTuple::Cmyk, true, 5},
};

// The lines of a PAM header after "P7", through ENDHDR.
PnmHeader ReadPamHeader(HeaderInput& in) {
    PnmHeader h;
    h.kind = 7;
    // These flags tell a field that was given as 0 from one that is absent. A repeated field
    // simply replaces the earlier value.
    bool width = false;
    bool height = false;
    bool depth = false;
    bool maxval = false;
    std::string tupleType;
    std::uint64_t depthValue = 0;
    std::uint64_t maxvalValue = 0;
    for (;;) {
        std::string line;
        // Skipping leading white space also passes over blank lines, so the line gathered below
        // has at least one character.
        int c = in.Get();
        while (IsSpace(c)) c = in.Get();
        if (c == kEnd)
            throw EInvalidGraphic("the PAM header ends before its ENDHDR line",
                                  TFailureKind::Truncated);
        // A '#' starts a comment only as the first character of a line; further along it is part
        // of the value.
        if (c == '#') {
            SkipComment(in);
            continue;
        }
        // Only a newline ends the line. A carriage return before it is stored and then trimmed, so
        // "WIDTH 640" with a CR LF ending still gives the value "640".
        while (c != '\n' && c != kEnd) {
            if (line.size() == kMaxPamLine) {
                throw EInvalidGraphic("the PAM header has a line of more than " +
                                      std::to_string(kMaxPamLine) + " bytes");
            }
            line.push_back(static_cast<char>(c));
            c = in.Get();
        }
        const std::string_view text = Trimmed(line);
        std::size_t split = 0;
        while (split < text.size() && !IsSpace(static_cast<unsigned char>(text[split]))) ++split;
        const std::string_view tag = text.substr(0, split);
        const std::string_view value = Trimmed(text.substr(split));
        // The newline that ended this line was the last header byte, so the raster starts at the
        // next one.
        if (tag == "ENDHDR") {
            if (c == kEnd)
                throw EInvalidGraphic("the PAM file ends after its header",
                                      TFailureKind::Truncated);
            break;
        }
        if (tag == "WIDTH") {
            h.width = PamNumber(tag, value);
            width = true;
        } else if (tag == "HEIGHT") {
            h.height = PamNumber(tag, value);
            height = true;
        } else if (tag == "DEPTH") {
            depthValue = PamNumber(tag, value);
            depth = true;
        } else if (tag == "MAXVAL") {
            maxvalValue = PamNumber(tag, value);
            maxval = true;
        } else if (tag == "TUPLTYPE") {
            // Several TUPLTYPE lines make one type, joined by spaces.
            if (!tupleType.empty()) tupleType += ' ';
            tupleType += value;
        } else {
            throw EInvalidGraphic("the PAM header has a line this reader does not know: '" +
                                  std::string(text.substr(0, 40)) + "'");
        }
    }
    if (!width || !height || !depth || !maxval) {
        throw EInvalidGraphic(std::string("the PAM header gives no ") + (!width    ? "WIDTH"
                                                                         : !height ? "HEIGHT"
                                                                         : !depth  ? "DEPTH"
                                                                                   : "MAXVAL"));
    }
    h.maxval = CheckMaxval(maxvalValue, "PAM");
    // TUPLTYPE lines without a value leave the string empty and come here as well.
    if (tupleType.empty()) {
        // No tuple type: the depth alone says what the samples are.
        if (depthValue < 1 || depthValue > 4) {
            throw EInvalidGraphic("the PAM header gives no TUPLTYPE, and a DEPTH of " +
                                  std::to_string(depthValue) + " is not a picture's");
        }
        h.depth = static_cast<int>(depthValue);
        // Depths 1 to 4 become grey, grey with alpha, RGB and RGB with alpha. A maxval of 1 still
        // gives Grey here; BlackAndWhite needs its tuple type spelled out.
        h.tuple = h.depth <= 2 ? PnmTuple::Grey : PnmTuple::Rgb;
        h.alpha = h.depth == 2 || h.depth == 4;
        return h;
    }
    for (const PamTupleType& type : kPamTupleTypes) {
        if (type.name != tupleType) continue;
        // Compared in 64 bits, so a DEPTH of 4294967297 is not cut down to 1 and taken for a
        // match.
        if (depthValue != static_cast<std::uint64_t>(type.depth)) {
            throw EInvalidGraphic("a PAM of tuple type " + tupleType + " has a DEPTH of " +
                                  std::to_string(type.depth) + ", not " +
                                  std::to_string(depthValue));
        }
        if (type.tuple == PnmTuple::BlackAndWhite && h.maxval != 1) {
            throw EInvalidGraphic("a PAM of tuple type " + tupleType + " has a MAXVAL of 1, not " +
                                  std::to_string(h.maxval));
        }
        h.depth = type.depth;
        h.tuple = type.tuple;
        h.alpha = type.alpha;
        return h;
    }
    throw EInvalidGraphic(
        "the PAM tuple type '" + tupleType.substr(0, 40) +
            "' is not one this reader knows (BLACKANDWHITE, GRAYSCALE, RGB, CMYK, "
            "with or without _ALPHA)",
        TFailureKind::Unsupported);
}

}  // namespace

PnmHeader ReadPnmHeader(TStream& stream) {
    HeaderInput in(stream);
    const int p = in.Get();
    const int kind = in.Get();
    // kEnd is below '1', so a stream of fewer than two bytes is refused here too.
    if (p != 'P' || kind < '1' || kind > '7') throw EInvalidGraphic("not a PNM file");
    if (kind == '7') {
        if (in.Get() != '\n') throw EInvalidGraphic("the PAM header's first line is not \"P7\"");
        const PnmHeader pam = ReadPamHeader(in);
        in.Finish();
        return pam;
    }
    PnmHeader h;
    h.kind = kind - '0';
    // Kinds 1 to 3 hold their samples as text, 4 to 6 as binary.
    h.plain = h.kind <= 3;
    h.width = ReadNumber(in, "width");
    h.height = ReadNumber(in, "height");
    const bool bitmap = h.kind == 1 || h.kind == 4;
    // P1 and P4 headers carry no maxval; reading one would eat into the raster, so h.maxval keeps
    // its initial value for them.
    if (!bitmap) h.maxval = CheckMaxval(ReadNumber(in, "maxval"), "PNM");
    const bool colour = h.kind == 3 || h.kind == 6;
    h.tuple = bitmap ? PnmTuple::BlackAndWhite : colour ? PnmTuple::Rgb : PnmTuple::Grey;
    h.depth = colour ? 3 : 1;
    in.Finish();
    return h;
}

}  // namespace vcl
