// hgm info: the four description texts of one image and its palette sheet.
#include <cstdio>
#include <exception>
#include <string>

#include "analysis/analyses.h"
#include "cli/common_options.h"
#include "cli/console.h"
#include "cli/literals.h"
#include "cli/picture_io.h"
#include "commands/commands.h"
#include "json_writer.h"
#include "vcl/bitmap.h"

namespace hgm::cli {

int InfoCommand(const TWords& words) {
    const TArgs args("info", {kOutputOption, kFormatOption, kJsonOption, kMaxPixelsOption}, words);
    args.RequirePositional(1, 1, "IMAGE");
    const std::string& file = args.Positional()[0];
    const auto limits = LimitsOption(args);
    const auto format = FormatOption(args, vcl::TPictureFormat::Bmp);
    const std::string folder = args.Value("--output").value_or("");

    TInfoOutcome info;
    try {
        vcl::TBitmap bitmap;
        LoadImage(file, bitmap, limits);
        info = RunInfo(bitmap, format);
    } catch (const std::exception& e) {
        PrintError(FileErrorText(file, e));
        return kExitFileError;
    }

    const std::string sheet = JoinPath(folder, std::string("palette.") + ExtensionOf(format));
    try {
        EnsureFolder(folder);
        WriteOutputFile(sheet, info.Sheet);
    } catch (const std::exception& e) {
        PrintError(e.what());
        return kExitFileError;
    }

    if (args.Has("--json")) {
        tools::TJsonWriter json;
        json.BeginObject()
            .Key("file")
            .String(file)
            .Key("palette")
            .String(info.PaletteText)
            .Key("pixels")
            .String(info.PixelText)
            .Key("bytes")
            .String(info.ByteText)
            .Key("bits")
            .String(info.BitText)
            .Key("sheet")
            .String(sheet)
            .EndObject();
        std::printf("%s\n", json.Text().c_str());
    } else {
        std::printf("%s\n%s\n%s\n%s\n", info.PaletteText.c_str(), info.PixelText.c_str(),
                    info.ByteText.c_str(), info.BitText.c_str());
    }
    return kExitOk;
}

}  // namespace hgm::cli
