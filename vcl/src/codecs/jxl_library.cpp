// libjxl, loaded when the first JPEG XL file is decoded rather than with the toolkit. Linked
// directly, it and what it brings (highway, brotli) are mapped and initialised in every process
// before main, which more than doubled the start-up of a process that reads one small picture of
// another kind (about 4 ms). The functions jxl_read.cpp calls are defined here with libjxl's own
// declarations and forward to the library's; hidden (JXL_STATIC_DEFINE drops the headers' export
// attribute), they do not interpose on a libjxl that a program using the toolkit links itself.
#define JXL_STATIC_DEFINE
#pragma GCC visibility push(hidden)
#include <jxl/decode.h>
#pragma GCC visibility pop

#include <dlfcn.h>

#include <cstddef>
#include <cstdint>

namespace {

// The library's functions, each found by its name; all null when the library cannot be loaded.
struct Library {
#define VCL_JXL_FUNCTION(name) decltype(&::name) name = nullptr;
#define VCL_JXL_FUNCTIONS                                \
    VCL_JXL_FUNCTION(JxlDecoderCreate)                   \
    VCL_JXL_FUNCTION(JxlDecoderDestroy)                  \
    VCL_JXL_FUNCTION(JxlDecoderGetBasicInfo)             \
    VCL_JXL_FUNCTION(JxlDecoderGetColorAsEncodedProfile) \
    VCL_JXL_FUNCTION(JxlDecoderGetColorAsICCProfile)     \
    VCL_JXL_FUNCTION(JxlDecoderGetICCProfileSize)        \
    VCL_JXL_FUNCTION(JxlDecoderProcessInput)             \
    VCL_JXL_FUNCTION(JxlDecoderSetImageOutCallback)      \
    VCL_JXL_FUNCTION(JxlDecoderSetInput)                 \
    VCL_JXL_FUNCTION(JxlDecoderSetUnpremultiplyAlpha)    \
    VCL_JXL_FUNCTION(JxlDecoderSkipFrames)               \
    VCL_JXL_FUNCTION(JxlDecoderSubscribeEvents)          \
    VCL_JXL_FUNCTION(JxlDecoderVersion)
    VCL_JXL_FUNCTIONS
#undef VCL_JXL_FUNCTION
    bool loaded = false;
};

Library Load() noexcept {
    Library library;
    // Kept loaded for the life of the process, as a linked library would be.
    void* handle = ::dlopen("libjxl.so.0.7", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return library;
    bool all = true;
#define VCL_JXL_FUNCTION(name)                                                  \
    library.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name)); \
    all = all && library.name != nullptr;
    VCL_JXL_FUNCTIONS
#undef VCL_JXL_FUNCTION
    if (!all) return Library{};
    library.loaded = true;
    return library;
}

const Library& Jxl() noexcept {
    static const Library library = Load();
    return library;
}

}  // namespace

// Without the library, JxlDecoderVersion says 0 (the reader says why) and nothing else is
// reached; the others still answer harmlessly.
uint32_t JxlDecoderVersion() {
    return Jxl().loaded ? Jxl().JxlDecoderVersion() : 0;
}
JxlDecoder* JxlDecoderCreate(const JxlMemoryManager* memoryManager) {
    return Jxl().loaded ? Jxl().JxlDecoderCreate(memoryManager) : nullptr;
}
void JxlDecoderDestroy(JxlDecoder* decoder) {
    if (Jxl().loaded) Jxl().JxlDecoderDestroy(decoder);
}
JxlDecoderStatus JxlDecoderGetBasicInfo(const JxlDecoder* decoder, JxlBasicInfo* info) {
    return Jxl().loaded ? Jxl().JxlDecoderGetBasicInfo(decoder, info) : JXL_DEC_ERROR;
}
JxlDecoderStatus JxlDecoderGetColorAsEncodedProfile(const JxlDecoder* decoder,
                                                    const JxlPixelFormat* format,
                                                    JxlColorProfileTarget target,
                                                    JxlColorEncoding* encoding) {
    return Jxl().loaded
               ? Jxl().JxlDecoderGetColorAsEncodedProfile(decoder, format, target, encoding)
               : JXL_DEC_ERROR;
}
JxlDecoderStatus JxlDecoderGetColorAsICCProfile(const JxlDecoder* decoder,
                                                const JxlPixelFormat* format,
                                                JxlColorProfileTarget target, uint8_t* profile,
                                                size_t size) {
    return Jxl().loaded
               ? Jxl().JxlDecoderGetColorAsICCProfile(decoder, format, target, profile, size)
               : JXL_DEC_ERROR;
}
JxlDecoderStatus JxlDecoderGetICCProfileSize(const JxlDecoder* decoder,
                                             const JxlPixelFormat* format,
                                             JxlColorProfileTarget target, size_t* size) {
    return Jxl().loaded ? Jxl().JxlDecoderGetICCProfileSize(decoder, format, target, size)
                        : JXL_DEC_ERROR;
}
JxlDecoderStatus JxlDecoderProcessInput(JxlDecoder* decoder) {
    return Jxl().loaded ? Jxl().JxlDecoderProcessInput(decoder) : JXL_DEC_ERROR;
}
JxlDecoderStatus JxlDecoderSetImageOutCallback(JxlDecoder* decoder, const JxlPixelFormat* format,
                                               JxlImageOutCallback callback, void* opaque) {
    return Jxl().loaded ? Jxl().JxlDecoderSetImageOutCallback(decoder, format, callback, opaque)
                        : JXL_DEC_ERROR;
}
JxlDecoderStatus JxlDecoderSetInput(JxlDecoder* decoder, const uint8_t* data, size_t size) {
    return Jxl().loaded ? Jxl().JxlDecoderSetInput(decoder, data, size) : JXL_DEC_ERROR;
}
JxlDecoderStatus JxlDecoderSetUnpremultiplyAlpha(JxlDecoder* decoder, JXL_BOOL unpremultiply) {
    return Jxl().loaded ? Jxl().JxlDecoderSetUnpremultiplyAlpha(decoder, unpremultiply)
                        : JXL_DEC_ERROR;
}
void JxlDecoderSkipFrames(JxlDecoder* decoder, size_t amount) {
    if (Jxl().loaded) Jxl().JxlDecoderSkipFrames(decoder, amount);
}
JxlDecoderStatus JxlDecoderSubscribeEvents(JxlDecoder* decoder, int events) {
    return Jxl().loaded ? Jxl().JxlDecoderSubscribeEvents(decoder, events) : JXL_DEC_ERROR;
}
