// libheif, loaded when the first HEIF or AVIF file is decoded rather than with the toolkit.
// Linked directly, it and the decoders it brings (HEVC, AV1) are mapped, relocated and
// initialised in every process before main, which was half the start-up of a process that reads
// one small picture of another kind. The functions heif_read.cpp calls are defined here with
// libheif's own declarations and forward to the library's; hidden, they do not interpose on a
// libheif that a program using the toolkit links itself.
#pragma GCC visibility push(hidden)
#include <libheif/heif.h>
#pragma GCC visibility pop

#include <dlfcn.h>

#include <cstddef>
#include <cstdint>

namespace {

// The library's functions, each found by its name; all null when the library cannot be loaded.
struct Library {
// The member's type is taken from libheif's own declaration, so a forwarder passing the wrong
// arguments does not compile. The leading :: names the global function, not the member of the same
// name.
#define VCL_HEIF_FUNCTION(name) decltype(&::name) name = nullptr;
// The one list of what is needed from libheif, expanded once to declare the pointers and once to
// look them up. Its order does not matter. A function added here also needs a forwarder below, and
// must exist in the installed library, or the whole load fails.
#define VCL_HEIF_FUNCTIONS                                                  \
    VCL_HEIF_FUNCTION(heif_context_alloc)                                   \
    VCL_HEIF_FUNCTION(heif_context_free)                                    \
    VCL_HEIF_FUNCTION(heif_context_get_image_handle)                        \
    VCL_HEIF_FUNCTION(heif_context_get_list_of_top_level_image_IDs)         \
    VCL_HEIF_FUNCTION(heif_context_get_number_of_top_level_images)          \
    VCL_HEIF_FUNCTION(heif_context_get_primary_image_ID)                    \
    VCL_HEIF_FUNCTION(heif_context_get_primary_image_handle)                \
    VCL_HEIF_FUNCTION(heif_context_read_from_memory_without_copy)           \
    VCL_HEIF_FUNCTION(heif_context_set_maximum_image_size_limit)            \
    VCL_HEIF_FUNCTION(heif_decode_image)                                    \
    VCL_HEIF_FUNCTION(heif_decoder_descriptor_get_id_name)                  \
    VCL_HEIF_FUNCTION(heif_decoding_options_alloc)                          \
    VCL_HEIF_FUNCTION(heif_decoding_options_free)                           \
    VCL_HEIF_FUNCTION(heif_deinit)                                          \
    VCL_HEIF_FUNCTION(heif_get_decoder_descriptors)                         \
    VCL_HEIF_FUNCTION(heif_have_decoder_for_format)                         \
    VCL_HEIF_FUNCTION(heif_image_add_decoding_warning)                      \
    VCL_HEIF_FUNCTION(heif_image_add_plane)                                 \
    VCL_HEIF_FUNCTION(heif_image_create)                                    \
    VCL_HEIF_FUNCTION(heif_image_get_plane)                                 \
    VCL_HEIF_FUNCTION(heif_image_set_nclx_color_profile)                    \
    VCL_HEIF_FUNCTION(heif_nclx_color_profile_alloc)                        \
    VCL_HEIF_FUNCTION(heif_nclx_color_profile_free)                         \
    VCL_HEIF_FUNCTION(heif_nclx_color_profile_set_color_primaries)          \
    VCL_HEIF_FUNCTION(heif_nclx_color_profile_set_matrix_coefficients)      \
    VCL_HEIF_FUNCTION(heif_nclx_color_profile_set_transfer_characteristics) \
    VCL_HEIF_FUNCTION(heif_register_decoder_plugin)                         \
    VCL_HEIF_FUNCTION(heif_image_get_bits_per_pixel_range)                  \
    VCL_HEIF_FUNCTION(heif_image_get_decoding_warnings)                     \
    VCL_HEIF_FUNCTION(heif_image_get_height)                                \
    VCL_HEIF_FUNCTION(heif_image_get_plane_readonly)                        \
    VCL_HEIF_FUNCTION(heif_image_get_width)                                 \
    VCL_HEIF_FUNCTION(heif_image_handle_get_height)                         \
    VCL_HEIF_FUNCTION(heif_image_handle_get_ispe_height)                    \
    VCL_HEIF_FUNCTION(heif_image_handle_get_ispe_width)                     \
    VCL_HEIF_FUNCTION(heif_image_handle_get_luma_bits_per_pixel)            \
    VCL_HEIF_FUNCTION(heif_image_handle_get_nclx_color_profile)             \
    VCL_HEIF_FUNCTION(heif_image_handle_get_raw_color_profile)              \
    VCL_HEIF_FUNCTION(heif_image_handle_get_raw_color_profile_size)         \
    VCL_HEIF_FUNCTION(heif_image_handle_get_width)                          \
    VCL_HEIF_FUNCTION(heif_image_handle_has_alpha_channel)                  \
    VCL_HEIF_FUNCTION(heif_image_handle_release)                            \
    VCL_HEIF_FUNCTION(heif_image_release)                                   \
    VCL_HEIF_FUNCTION(heif_init)
    VCL_HEIF_FUNCTIONS
#undef VCL_HEIF_FUNCTION
    bool loaded = false;
};

// Gives either a complete table or an empty one. A libheif that lacks even one listed function
// counts as absent, so no forwarder has to test its own pointer. RTLD_NOW makes unresolved symbols
// fail here rather than in the middle of a decode.
Library Load() noexcept {
    Library library;
    // Kept loaded for the life of the process, as a linked library would be.
    void* handle = ::dlopen("libheif.so.1", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return library;
    bool all = true;
// Looking in `handle` finds the library's function, not the forwarder of the same name in this
// file. #name makes the text to look up, such as "heif_init". Once `all` is false it stays false,
// whatever the later lookups find.
#define VCL_HEIF_FUNCTION(name)                                                 \
    library.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name)); \
    all = all && library.name != nullptr;
    VCL_HEIF_FUNCTIONS
#undef VCL_HEIF_FUNCTION
    if (!all) return Library{};
    // Set last, after every pointer is known to be there, since this flag is all the forwarders
    // test.
    library.loaded = true;
    return library;
}

// The first caller loads the library while other threads wait on the static's initialisation. The
// outcome, failure included, holds until the process ends.
const Library& Heif() noexcept {
    static const Library library = Load();
    return library;
}

// Fields in heif_error's order: code, subcode, message. The message is a literal, so it stays
// valid however long a caller keeps the error.
heif_error Unavailable() noexcept {
    return {heif_error_Unsupported_feature, heif_suberror_Unspecified,
            "libheif (libheif.so.1) could not be loaded"};
}

}  // namespace

// Without the library, heif_init fails with the reason and nothing else is reached; the others
// still answer harmlessly.
heif_error heif_init(heif_init_params* params) {
    // Usually the call that triggers the load. The inner heif_init is the table's pointer, not
    // this function, so nothing recurses; the same holds for every forwarder below.
    return Heif().loaded ? Heif().heif_init(params) : Unavailable();
}
// To be called once for each heif_init that succeeded, as LibheifUse does: its constructor throws
// on failure, so its destructor does not then run.
void heif_deinit() {
    if (Heif().loaded) Heif().heif_deinit();
}
// DecodeHeif takes null as a lack of memory and throws EOutOfMemory.
heif_context* heif_context_alloc() {
    return Heif().loaded ? Heif().heif_context_alloc() : nullptr;
}
// Without the library no context can have been made, so there is nothing to free; the other
// release functions rest on the same reasoning.
void heif_context_free(heif_context* context) {
    if (Heif().loaded) Heif().heif_context_free(context);
}
// DecodeHeif raises the count to at least 1, so 0 reads as one picture there.
int heif_context_get_number_of_top_level_images(heif_context* context) {
    return Heif().loaded ? Heif().heif_context_get_number_of_top_level_images(context) : 0;
}
// When the library is absent `out` is not written, here and in the other functions with an output
// pointer. Callers must look at the error first, or set the variable beforehand.
heif_error heif_context_get_image_handle(heif_context* context, heif_item_id id,
                                         heif_image_handle** out) {
    return Heif().loaded ? Heif().heif_context_get_image_handle(context, id, out) : Unavailable();
}
// Returns how many ids were written, at most `count`. DecodeHeif shrinks its vector to that
// number, so ids that were not filled in are never used.
int heif_context_get_list_of_top_level_image_IDs(heif_context* context, heif_item_id* ids,
                                                 int count) {
    return Heif().loaded ? Heif().heif_context_get_list_of_top_level_image_IDs(context, ids, count)
                         : 0;
}
heif_error heif_context_get_primary_image_ID(heif_context* context, heif_item_id* id) {
    return Heif().loaded ? Heif().heif_context_get_primary_image_ID(context, id) : Unavailable();
}
// The handle passed out is the caller's to give back with heif_image_handle_release.
heif_error heif_context_get_primary_image_handle(heif_context* context, heif_image_handle** out) {
    return Heif().loaded ? Heif().heif_context_get_primary_image_handle(context, out)
                         : Unavailable();
}
// The library goes on reading from `memory` after this returns, so the buffer must outlive the
// context. DecodeHeif declares its bytes before the context, which is therefore destroyed first.
heif_error heif_context_read_from_memory_without_copy(heif_context* context, const void* memory,
                                                      size_t size,
                                                      const heif_reading_options* options) {
    return Heif().loaded
               ? Heif().heif_context_read_from_memory_without_copy(context, memory, size, options)
               : Unavailable();
}
// Must be set before the file is read to have effect on it. DecodeHeif passes its pixel limit cut
// to 1..32768: a limit of 1000000 pixels gives 32768, one of 500 gives 500.
void heif_context_set_maximum_image_size_limit(heif_context* context, int maximumWidth) {
    if (Heif().loaded) Heif().heif_context_set_maximum_image_size_limit(context, maximumWidth);
}
// On success `out` receives a new image, to be given back with heif_image_release. DecodeHeif asks
// for RGB in 4:4:4, which yields a separate full-size plane for each channel.
heif_error heif_decode_image(const heif_image_handle* handle, heif_image** out,
                             heif_colorspace colorspace, heif_chroma chroma,
                             const heif_decoding_options* options) {
    return Heif().loaded ? Heif().heif_decode_image(handle, out, colorspace, chroma, options)
                         : Unavailable();
}
// The text belongs to the library and is not freed by the caller. Av1DecoderId keeps such a
// pointer for the rest of the process, which relies on the library never being closed.
const char* heif_decoder_descriptor_get_id_name(const heif_decoder_descriptor* descriptor) {
    return Heif().loaded ? Heif().heif_decoder_descriptor_get_id_name(descriptor) : "";
}
// The library allocates the structure and fills in its defaults, so callers change only the fields
// they care about, as DecodeHeif does with decoder_id.
heif_decoding_options* heif_decoding_options_alloc() {
    return Heif().loaded ? Heif().heif_decoding_options_alloc() : nullptr;
}
void heif_decoding_options_free(heif_decoding_options* options) {
    if (Heif().loaded) Heif().heif_decoding_options_free(options);
}
// Fills at most `count` entries and returns a number of decoders; 0 makes Av1DecoderId's search
// end without a match.
int heif_get_decoder_descriptors(heif_compression_format filter,
                                 const heif_decoder_descriptor** out, int count) {
    return Heif().loaded ? Heif().heif_get_decoder_descriptors(filter, out, count) : 0;
}
// Fail asks this to tell a libheif with no decoder for the format from a picture coded in a way
// its decoder does not support.
int heif_have_decoder_for_format(heif_compression_format format) {
    return Heif().loaded ? Heif().heif_have_decoder_for_format(format) : 0;
}
// Warnings added here are those heif_image_get_decoding_warnings reads back.
void heif_image_add_decoding_warning(heif_image* image, heif_error error) {
    if (Heif().loaded) Heif().heif_image_add_decoding_warning(image, error);
}
// Allocates the samples of one channel. It comes after heif_image_create, which makes an image
// without planes, and before heif_image_get_plane.
heif_error heif_image_add_plane(heif_image* image, heif_channel channel, int width, int height,
                                int bits) {
    return Heif().loaded ? Heif().heif_image_add_plane(image, channel, width, height, bits)
                         : Unavailable();
}
heif_error heif_image_create(int width, int height, heif_colorspace colorspace, heif_chroma chroma,
                             heif_image** out) {
    return Heif().loaded ? Heif().heif_image_create(width, height, colorspace, chroma, out)
                         : Unavailable();
}
// `stride` receives the bytes from one row to the next, which may exceed the row's own; step by
// it, not by the width.
uint8_t* heif_image_get_plane(heif_image* image, heif_channel channel, int* stride) {
    return Heif().loaded ? Heif().heif_image_get_plane(image, channel, stride) : nullptr;
}
heif_error heif_image_set_nclx_color_profile(heif_image* image,
                                             const heif_color_profile_nclx* profile) {
    return Heif().loaded ? Heif().heif_image_set_nclx_color_profile(image, profile) : Unavailable();
}
// Pairs with heif_nclx_color_profile_free; the structure is the library's allocation, so plain
// free or delete must not be used on it.
heif_color_profile_nclx* heif_nclx_color_profile_alloc() {
    return Heif().loaded ? Heif().heif_nclx_color_profile_alloc() : nullptr;
}
void heif_nclx_color_profile_free(heif_color_profile_nclx* profile) {
    if (Heif().loaded) Heif().heif_nclx_color_profile_free(profile);
}
// The value is a bare number rather than an enum, so it may be one the library does not know; the
// returned error tells. The two setters below work alike.
heif_error heif_nclx_color_profile_set_color_primaries(heif_color_profile_nclx* profile,
                                                       uint16_t value) {
    return Heif().loaded ? Heif().heif_nclx_color_profile_set_color_primaries(profile, value)
                         : Unavailable();
}
heif_error heif_nclx_color_profile_set_matrix_coefficients(heif_color_profile_nclx* profile,
                                                           uint16_t value) {
    return Heif().loaded ? Heif().heif_nclx_color_profile_set_matrix_coefficients(profile, value)
                         : Unavailable();
}
heif_error heif_nclx_color_profile_set_transfer_characteristics(heif_color_profile_nclx* profile,
                                                                uint16_t value) {
    return Heif().loaded
               ? Heif().heif_nclx_color_profile_set_transfer_characteristics(profile, value)
               : Unavailable();
}
// The library's list of plugins is not guarded between threads, so a plugin must be added while no
// other thread decodes. The library keeps the pointer, so the plugin must live on.
heif_error heif_register_decoder_plugin(const heif_decoder_plugin* plugin) {
    return Heif().loaded ? Heif().heif_register_decoder_plugin(plugin) : Unavailable();
}
// Gives the bits in use, not the storage: a 10-bit plane answers 10 though each sample takes 16
// bits. DecodeHeif rejects a plane that answers 0.
int heif_image_get_bits_per_pixel_range(const heif_image* image, heif_channel channel) {
    return Heif().loaded ? Heif().heif_image_get_bits_per_pixel_range(image, channel) : 0;
}
// Copies up to `most` warnings from index `first` and returns how many. DecodeHeif fetches one at
// a time and stops at the first answer other than 1.
int heif_image_get_decoding_warnings(heif_image* image, int first, heif_error* out, int most) {
    return Heif().loaded ? Heif().heif_image_get_decoding_warnings(image, first, out, most) : 0;
}
int heif_image_get_height(const heif_image* image, heif_channel channel) {
    return Heif().loaded ? Heif().heif_image_get_height(image, channel) : 0;
}
// The pointer leads into the image and ends with it. DecodeHeif wants a stride that covers the
// row: a plane 100 wide with 10-bit samples needs at least 200 bytes.
const uint8_t* heif_image_get_plane_readonly(const heif_image* image, heif_channel channel,
                                             int* stride) {
    return Heif().loaded ? Heif().heif_image_get_plane_readonly(image, channel, stride) : nullptr;
}
int heif_image_get_width(const heif_image* image, heif_channel channel) {
    return Heif().loaded ? Heif().heif_image_get_width(image, channel) : 0;
}
// The height after rotation and cropping, unlike the ispe functions below: a picture coded 4000 by
// 3000 and turned a quarter is 3000 wide and 4000 high here.
int heif_image_handle_get_height(const heif_image_handle* handle) {
    return Heif().loaded ? Heif().heif_image_handle_get_height(handle) : 0;
}
// The coded height, before rotation and cropping. DecodeHeif checks the coded size against its
// limits only when both sides are above 0.
int heif_image_handle_get_ispe_height(const heif_image_handle* handle) {
    return Heif().loaded ? Heif().heif_image_handle_get_ispe_height(handle) : 0;
}
int heif_image_handle_get_ispe_width(const heif_image_handle* handle) {
    return Heif().loaded ? Heif().heif_image_handle_get_ispe_width(handle) : 0;
}
// DecodeHeif accepts 1 to 16, so the 0 given without the library would be refused.
int heif_image_handle_get_luma_bits_per_pixel(const heif_image_handle* handle) {
    return Heif().loaded ? Heif().heif_image_handle_get_luma_bits_per_pixel(handle) : 0;
}
// The profile passed out is the caller's to free with heif_nclx_color_profile_free.
heif_error heif_image_handle_get_nclx_color_profile(const heif_image_handle* handle,
                                                    heif_color_profile_nclx** out) {
    return Heif().loaded ? Heif().heif_image_handle_get_nclx_color_profile(handle, out)
                         : Unavailable();
}
// Writes the whole profile and takes no length, so `out` must already have the room
// heif_image_handle_get_raw_color_profile_size reports.
heif_error heif_image_handle_get_raw_color_profile(const heif_image_handle* handle, void* out) {
    return Heif().loaded ? Heif().heif_image_handle_get_raw_color_profile(handle, out)
                         : Unavailable();
}
// 0 stands for no raw profile, and DecodeHeif then leaves the ICC profile empty.
size_t heif_image_handle_get_raw_color_profile_size(const heif_image_handle* handle) {
    return Heif().loaded ? Heif().heif_image_handle_get_raw_color_profile_size(handle) : 0;
}
int heif_image_handle_get_width(const heif_image_handle* handle) {
    return Heif().loaded ? Heif().heif_image_handle_get_width(handle) : 0;
}
// Any value but 0 means alpha; DecodeHeif then reads four planes instead of three.
int heif_image_handle_has_alpha_channel(const heif_image_handle* handle) {
    return Heif().loaded ? Heif().heif_image_handle_has_alpha_channel(handle) : 0;
}
void heif_image_handle_release(const heif_image_handle* handle) {
    if (Heif().loaded) Heif().heif_image_handle_release(handle);
}
// Ends every plane pointer taken from the image, so rows must be delivered before this.
void heif_image_release(const heif_image* image) {
    if (Heif().loaded) Heif().heif_image_release(image);
}
