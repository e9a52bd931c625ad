// TBitmap's file form is BMP. Saving replaces the file whole, so a failure never leaves a
// half-written picture under the real name.
#include <string>

#include "vcl/atomic_file.h"
#include "vcl/bitmap.h"
#include "vcl/bmp.h"
#include "vcl/exception.h"
#include "vcl/file_stream.h"

namespace vcl {

void TBitmap::SaveToStream(TStream& stream) const {
    WriteBmp(*this, stream);
}

void TBitmap::LoadFromStream(TStream& stream) {
    ReadBmp(stream, *this);
}

void TBitmap::SaveToFile(const std::string& path) const {
    try {
        ReplaceFileAtomically(path, [this](TStream& file) { WriteBmp(*this, file); });
    } catch (const EInvalidGraphic& e) {
        // The writer's refusal (a picture too large for the file form) says nothing of the file.
        throw EInvalidGraphic(path + ": " + e.what());
    }
}

void TBitmap::LoadFromFile(const std::string& path) {
    TFileStream file(path, TFileMode::OpenRead);
    try {
        ReadBmp(file, *this);
    } catch (const EInvalidGraphic& e) {
        throw EInvalidGraphic(path + ": " + e.what());
    } catch (const EReadError& e) {
        // A file that shrinks while it is read is as unreadable as a malformed one.
        throw EInvalidGraphic(path + ": " + e.what());
    } catch (const EOutOfMemory& e) {
        throw EOutOfMemory(path + ": " + e.what());
    }
}

}  // namespace vcl
