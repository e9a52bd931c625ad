#pragma once
// An AV1 decoder for libheif on dav1d, the fastest AV1 decoder and the leanest in memory.
// libheif 1.15's own dav1d plugin leaks the data it was given when dav1d refuses them (as it does
// some damaged files), so libaom's slower plugin was used instead; this one owns its data and gives
// it back on every path. dav1d is loaded when first needed, as libheif is.

#include <dav1d/dav1d.h>

#include <cstdint>
#include <span>

namespace vcl {

// A picture dav1d decoded, given back to it when destroyed.
class Av1Picture {
  public:
    Av1Picture() noexcept;
    ~Av1Picture();
    Av1Picture(const Av1Picture&) = delete;
    Av1Picture& operator=(const Av1Picture&) = delete;
    Dav1dPicture* Out() noexcept { return &picture_; }
    void Held() noexcept { held_ = true; }
    const Dav1dPicture& Get() const noexcept { return picture_; }

  private:
    Dav1dPicture picture_;
    bool held_ = false;
};

// Whether dav1d can be loaded.
bool HaveDav1d() noexcept;
// The one picture of AV1 data (an AVIF item's, its configuration's OBUs first) into `picture`;
// nullptr, or the reason it cannot be decoded. The data must outlive the call only.
const char* DecodeAv1Still(std::span<const std::uint8_t> data, Av1Picture& picture);

// Registers the decoder with libheif and returns its id for heif_decoding_options::decoder_id;
// nullptr when dav1d cannot be loaded or libheif's plugin interface is not the one this was
// written for. The caller holds libheif initialised (its last heif_deinit forgets the plugin) and
// no other thread may be decoding meanwhile (libheif does not guard its list of plugins).
const char* RegisterDav1dDecoder() noexcept;

}  // namespace vcl
