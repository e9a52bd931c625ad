// hgm gradient: a new 24-bit picture painted with 255 colour bands, written as BMP or PNG.
#include <exception>
#include <string>

#include "cli/common_options.h"
#include "cli/console.h"
#include "cli/literals.h"
#include "cli/named_failure.h"
#include "cli/output_file.h"
#include "cli/usage_error.h"
#include "commands/commands.h"
#include "hgm/histogram.h"
#include "vcl/bitmap.h"

namespace hgm::cli {
namespace {

// The role, "start" or "end", only serves the message, to tell which of the two colours is wrong.
vcl::TColor ColorArgument(const Args& args, const std::string& text, const char* role) {
    const auto color = ParseColor(text);
    if (!color) {
        throw UsageError(args.Command(), std::string(role) + " colour '" + text +
                                             "' is neither #RRGGBB nor $00BBGGRR");
    }
    return *color;
}

}  // namespace

// Checks every argument before painting, so a usage error leaves no file behind.
int GradientCommand(const Words& words) {
    const Args args("gradient", {kOutputOption, {"--horizontal", "", false}, kMaxPixelsOption},
                    words);
    // Exactly three words are required, which makes the indexes 0 to 2 below valid.
    args.RequirePositional(3, 3, "WxH FROM TO");
    const auto& pos = args.Positional();
    const auto size = ParseSize(pos[0]);
    if (!size) {
        throw UsageError(args.Command(),
                         "size '" + pos[0] + "' is not WxH with two whole numbers above 0");
    }
    const vcl::TColor from = ColorArgument(args, pos[1], "start");
    const vcl::TColor to = ColorArgument(args, pos[2], "end");
    const auto output = args.Value("--output");
    if (!output) throw UsageError(args.Command(), "missing -o FILE");
    const auto format = OutputFormatOfPath(*output);
    if (!format) {
        throw UsageError(args.Command(),
                         "cannot tell the format of '" + *output + "': name it .bmp or .png");
    }
    const auto limits = LimitsOption(args);
    // Widened before multiplying: 100000x100000 is 10^10 pixels, more than an int holds.
    const auto pixels =
        static_cast<std::uint64_t>(size->width) * static_cast<std::uint64_t>(size->height);
    // Comes before the bitmap gets its size, so a picture over the limit is refused without
    // allocating it.
    if (pixels > limits.MaxPixels) {
        throw UsageError(args.Command(), "size " + pos[0] + " has " + std::to_string(pixels) +
                                             " pixels, more than the limit of " +
                                             std::to_string(limits.MaxPixels) +
                                             " (raise it with --max-pixels)");
    }

    // From here on a failure belongs to the output file and gives exit status 1, including a
    // failed allocation, which is a std::exception too. The UsageErrors above lie outside this
    // block and reach the caller.
    try {
        vcl::TBitmap bitmap;
        bitmap.SetPixelFormat(vcl::pf24bit);
        bitmap.SetSize(size->width, size->height);
        // The painter fills the bitmap it is handed, which already has its format and size.
        THistoGram painter(nullptr);
        painter.MakeGradation(bitmap, from, to,
                              args.Has("--horizontal") ? gsHorizontal : gsVertical);
        // The picture is encoded in memory first, so a failing encoder throws before
        // WriteOutputFile is entered.
        WriteOutputFile(*output, EncodePicture(bitmap, *format));
    } catch (const std::exception& e) {
        PrintError(FileErrorText(*output, e));
        return kExitFileError;
    }
    return kExitOk;
}

}  // namespace hgm::cli
