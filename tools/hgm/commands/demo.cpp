// hgm demo: generated sample pictures and a report on them, for a first look at the tool.
#include <cstdio>

#include "cli/common_options.h"
#include "cli/literals.h"
#include "cli/output_file.h"
#include "cli/output_mode.h"
#include "cli/usage_error.h"
#include "commands/commands.h"
#include "commands/demo_images.h"
#include "file_url.h"
#include "report/report_run.h"
#include "vcl/bitmap.h"

namespace hgm::cli {

int DemoCommand(const Words& words) {
    const Args args("demo", {kOutputOption, {"--size", "", true}, kJobsOption}, words);
    args.RequirePositional(0, 0, "");
    ImageSize size{640, 480};
    if (const auto text = args.Value("--size")) {
        const auto parsed = ParseSize(*text);
        // The empty result is tested before it is used, and the product is taken in 64 bits so
        // that large sides cannot overflow int. 16384x16384 is exactly 268435456 pixels.
        if (!parsed ||
            static_cast<std::uint64_t>(parsed->width) * static_cast<std::uint64_t>(parsed->height) >
                vcl::TImageLimits{}.MaxPixels) {
            throw UsageError(args.Command(),
                             "--size: '" + *text + "' is not WxH of at most 268435456 pixels");
        }
        size = *parsed;
    }
    ReportOptions options;
    options.folder = args.Value("--output").value_or("hgm-demo");
    // The default fills in for a missing option only; an empty name given explicitly still arrives
    // here and is refused.
    if (options.folder.empty()) throw UsageError(args.Command(), "-o: the folder name is empty");
    options.jobs = JobsOption(args);

    const std::string photo = JoinPath(options.folder, "demo-photo.png");
    const std::string palette = JoinPath(options.folder, "demo-palette.bmp");
    EnsureFolder(options.folder);
    {
        // Each picture has a block of its own, so the first bitmap is gone before the second is
        // painted.
        vcl::TBitmap bitmap;
        MakePhotoLikePicture(bitmap, size.width, size.height);
        WriteOutputFile(photo, EncodePicture(bitmap, vcl::TPictureFormat::Png));
    }
    {
        vcl::TBitmap bitmap;
        MakePalettePicture(bitmap);
        WriteOutputFile(palette, EncodePicture(bitmap, vcl::TPictureFormat::Bmp));
    }
    // The report gets the pictures by path, so both files have to be written first.
    const int status = RunReport({photo, palette}, options);
    // The page's location is printed whatever the status, which is then passed on unchanged.
    std::printf("%s\n", tools::PageLocationForStdout(ReportPagePath(options)).c_str());
    return status;
}

}  // namespace hgm::cli
