#pragma once
// What the dynamic loader reads of a shared object, checked before the loader sees it. The
// loader trusts the file: program headers that point past its end, a dynamic section without its
// end, symbol, string, hash and version tables that run outside their segment or into a loop,
// relocations that write outside the writable segments, all make it read or write wild memory or
// loop forever. CheckLoadable follows the loader's own path through the file (the segments as
// mapped, then everything the dynamic section names, through their addresses) and refuses with
// the first thing that does not lie within the file and hold together, including tables that
// disagree with the section headers (which the host reads for a package's description).
//
// A file that passes can still fail at run time (its code is not checked); hosts run the load in
// a process of its own for that.
#include "elf_file.h"

namespace vcl::elf {

// Raises FormatError with the reason.
void CheckLoadable(const File& image);

}  // namespace vcl::elf
