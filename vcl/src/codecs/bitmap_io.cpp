// TBitmap's file form is BMP. Saving replaces the file whole, so a failure never leaves a
// half-written picture under the real name.
//
// Every failure names the file. Loading raises EFOpenError for a file that cannot be opened,
// EOutOfMemory when the picture cannot be held, and EInvalidGraphic for everything else: a
// malformed picture, and a read or seek that fails or falls short (a file that shrinks while it
// is read is as unreadable as a malformed one). Saving raises EInvalidGraphic for a picture the
// form cannot hold and the stream errors for the file.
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
    } catch (Exception& e) {
        e.SetFileName(path);
        throw;
    }
}

void TBitmap::LoadFromFile(const std::string& path) {
    try {
        TFileStream file(path, TFileMode::OpenRead);
        ReadBmp(file, *this);
    } catch (EFOpenError& e) {
        e.SetFileName(path);
        throw;
    } catch (EOutOfMemory& e) {
        e.SetFileName(path);
        throw;
    } catch (EInvalidGraphic& e) {
        e.SetFileName(path);
        throw;
    } catch (const Exception& e) {
        throw Recast<EInvalidGraphic>(e, path);
    }
}

}  // namespace vcl
