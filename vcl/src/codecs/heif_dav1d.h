#pragma once
// An AV1 decoder for libheif on dav1d, the fastest AV1 decoder and the leanest in memory.
// libheif 1.15's own dav1d plugin leaks the data it was given when dav1d refuses them (as it does
// some damaged files), so libaom's slower plugin was used instead; this one owns its data and gives
// it back on every path. dav1d is loaded when first needed, as libheif is.

namespace vcl {

// Registers the decoder with libheif and returns its id for heif_decoding_options::decoder_id;
// nullptr when dav1d cannot be loaded or libheif's plugin interface is not the one this was
// written for. The caller holds libheif initialised (its last heif_deinit forgets the plugin) and
// no other thread may be decoding meanwhile (libheif does not guard its list of plugins).
const char* RegisterDav1dDecoder() noexcept;

}  // namespace vcl
