// hgm info: the four description texts of one image and its palette sheet.
#include <cstdio>
#include <exception>
#include <string>

#include "analysis/analyses.h"
#include "cli/common_options.h"
#include "cli/console.h"
#include "cli/file_names.h"
#include "cli/literals.h"
#include "cli/memory_budget.h"
#include "cli/picture_io.h"
#include "commands/commands.h"
#include "json_writer.h"
#include "vcl/bitmap.h"

namespace hgm::cli {

int InfoCommand(const TWords& words) {
    const TArgs args(
        "info", {kOutputOption, kFormatOption, kJsonOption, kMaxPixelsOption, kMaxMemoryOption},
        words);
    args.RequirePositional(1, 1, "IMAGE");
    const std::string& file = args.Positional()[0];
    const auto limits = LimitsOption(args);
    const auto format = FormatOption(args, vcl::TPictureFormat::Bmp);
    const std::string folder = args.Value("--output").value_or("");
    MemoryBudget budget(MemoryBudgetOption(args));

    TInfoOutcome info;
    try {
        MemoryBudget::Reservation held;
        vcl::TBitmap bitmap;
        LoadImage(file, bitmap, limits, ReserveAtStart(budget, held, {1, 0}));
        info = RunInfo(bitmap, format);
    } catch (const std::exception& e) {
        PrintError(FileErrorText(file, e));
        return kExitFileError;
    }

    std::string sheet = JoinPath(folder, std::string("palette.") + ExtensionOf(format));
    int status = kExitOk;
    try {
        EnsureFolder(folder);
        const OutputFile outputs[] = {{sheet, info.Sheet}};
        for (const auto& refusal : WriteOutputSet(outputs)) {
            PrintError(refusal.message);
            status = kExitFileError;
            sheet.clear();
        }
    } catch (const std::exception& e) {
        PrintError(e.what());
        return kExitFileError;
    }

    if (args.Has("--json")) {
        tools::TJsonWriter json;
        json.BeginObject();
        AddFileName(json, file);
        json.Key("palette")
            .String(info.PaletteText)
            .Key("pixels")
            .String(info.PixelText)
            .Key("bytes")
            .String(info.ByteText)
            .Key("bits")
            .String(info.BitText);
        if (!sheet.empty()) json.Key("sheet").String(sheet);
        json.EndObject();
        std::printf("%s\n", json.Text().c_str());
    } else {
        std::printf("%s\n%s\n%s\n%s\n", info.PaletteText.c_str(), info.PixelText.c_str(),
                    info.ByteText.c_str(), info.BitText.c_str());
    }
    return status;
}

}  // namespace hgm::cli
