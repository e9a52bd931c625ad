#pragma once
// Opening the images named on the command line. A name is a regular file, or "-" for standard
// input; anything else (a folder, a FIFO, a device, a socket) is refused by its type before it is
// read, so that a pipe nobody writes to can never hold a batch up.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vcl {
class TStream;
}

namespace hgm::cli {

inline constexpr std::string_view kStandardInputName = "-";

// The file open for reading, recorded in RunInputs(). Standard input is read from where it is
// when it is a regular file, else as a PipeStream of at most `maxStandardInput` bytes, taken as
// the decoder reads (whole first for the forms whose decoders need the size). Raises EFOpenError
// "PATH: reason" (EReadError for standard input).
std::unique_ptr<vcl::TStream> OpenInput(const std::string& path, std::uint64_t maxStandardInput);

// Once a stream of OpenInput is decoded: raises EReadError "PATH: changed while it was read" when
// the file was cut short while the decoder read it where it lies (what it saw there was not the
// file's).
void RefuseIfInputChanged(const vcl::TStream& stream);

}  // namespace hgm::cli
