#include "cli/usage.h"

namespace hgm::cli {
namespace {

struct TUsage {
    std::string_view Command;
    const char* Text;
};

constexpr TUsage kUsages[] = {
    {"histogram",
     "usage: hgm histogram IMAGE [-o DIR] [--format bmp|png] [--json] [--max-pixels N]\n"
     "Counts the red, green, blue and brightness levels of IMAGE (BMP, PNG or JPEG), writes the\n"
     "four 258x111 charts DIR/red.EXT, green.EXT, blue.EXT and bright.EXT (DIR defaults to the\n"
     "current folder, EXT to bmp) and prints per channel the lowest and highest level present,\n"
     "the mean, the median level and the largest count with its level.\n"
     "  -o, --output DIR   folder for the charts (created when missing)\n"
     "  --format bmp|png   file format of the charts\n"
     "  --json             print one JSON object: file, width, height, red, green, blue, bright\n"
     "                     (256 counts each) and charts (the paths written)\n"
     "  --max-pixels N     refuse images of more than N pixels (default 268435456)\n"
     "  --max-memory SIZE  memory the pictures may hold at once, e.g. 512M or 2G (default: half\n"
     "                     of the machine's); a larger image is refused, others wait their turn\n"},
    {"info",
     "usage: hgm info IMAGE [-o DIR] [--format bmp|png] [--json] [--max-pixels N]\n"
     "Describes IMAGE in four lines: palette size, pixel size, stored size in bytes and bits per\n"
     "pixel (the palette line is empty for images without a palette), and writes the 260x200\n"
     "palette sheet DIR/palette.EXT.\n"
     "  -o, --output DIR   folder for the sheet (created when missing; default: current folder)\n"
     "  --format bmp|png   file format of the sheet (default bmp)\n"
     "  --json             print one JSON object: file, palette, pixels, bytes, bits, sheet\n"
     "  --max-pixels N     refuse images of more than N pixels (default 268435456)\n"
     "  --max-memory SIZE  memory the pictures may hold at once, e.g. 512M or 2G (default: half\n"
     "                     of the machine's); a larger image is refused, others wait their turn\n"},
    {"colors",
     "usage: hgm colors IMAGE... [-j N] [--json] [--max-pixels N]\n"
     "Prints the number of distinct colours of each IMAGE as 'COUNT<TAB>FILE', in the order the\n"
     "files are given. Files that cannot be read are reported and skipped.\n"
     "  -j, --jobs N       images counted at once (default: the number of cores)\n"
     "  --json             print a JSON array of objects with file and colors\n"
     "  --max-pixels N     refuse images of more than N pixels (default 268435456)\n"
     "  --max-memory SIZE  memory the pictures may hold at once, e.g. 512M or 2G (default: half\n"
     "                     of the machine's); a larger image is refused, others wait their turn\n"},
    {"gradient",
     "usage: hgm gradient WxH FROM TO [--horizontal] -o FILE\n"
     "Paints 255 bands stepping from colour FROM toward colour TO over a new WxH picture and\n"
     "writes it to FILE, as BMP or PNG by its extension. Bands are vertical (colour changing\n"
     "from left to right) unless --horizontal is given.\n"
     "Colours are '#RRGGBB' or a colour value '$00BBGGRR'; quote both in the shell, e.g.\n"
     "  hgm gradient 512x64 '#000000' '$000000FF' -o red.png\n"
     "  --horizontal       horizontal bands, colour changing from top to bottom\n"
     "  -o, --output FILE  the picture to write (.bmp or .png)\n"
     "  --max-pixels N     refuse sizes of more than N pixels (default 268435456)\n"},
    {"report",
     "usage: hgm report IMAGE... -o DIR [-j N] [--max-pixels N]\n"
     "Runs histogram, info and colors on every IMAGE and writes DIR/index.html, one page that\n"
     "shows each image's charts, palette sheet, description and colour count side by side. It\n"
     "needs no network: the pictures are embedded in it. Each image's charts and sheet are also\n"
     "written as PNG files into a folder of DIR named after the image.\n"
     "  -o, --output DIR   folder for the page and the per-image outputs\n"
     "  -j, --jobs N       threads to use (default: the number of cores)\n"
     "  --max-pixels N     refuse images of more than N pixels (default 268435456)\n"
     "  --max-memory SIZE  memory the pictures may hold at once, e.g. 512M or 2G (default: half\n"
     "                     of the machine's); a larger image is refused, others wait their turn\n"},
    {"demo",
     "usage: hgm demo [-o DIR] [--size WxH]\n"
     "Generates a photo-like sample picture and a palette picture in DIR (default hgm-demo),\n"
     "runs report on both and prints the path of the report page.\n"
     "  -o, --output DIR   folder for the samples and the report\n"
     "  --size WxH         size of the photo-like picture (default 640x480)\n"},
};

}  // namespace

const char* ToolUsage() noexcept {
    return "usage: hgm COMMAND [ARGUMENTS]\n"
           "Colour analysis of BMP, PNG and JPEG images.\n"
           "\n"
           "commands:\n"
           "  histogram IMAGE      red, green, blue and brightness histograms and charts\n"
           "  info IMAGE           palette, size and bit depth, with a palette sheet\n"
           "  colors IMAGE...      number of distinct colours of each image\n"
           "  gradient WxH FROM TO a picture of 255 colour bands\n"
           "  report IMAGE... -o DIR  all of the above on one self-contained HTML page\n"
           "  demo [-o DIR]        a report on generated sample pictures\n"
           "\n"
           "'hgm COMMAND --help' describes a command; 'hgm --version' prints the version.\n"
           "Exit status: 0 done, 1 some file could not be read or written, 2 wrong arguments.\n";
}

const char* CommandUsage(std::string_view command) noexcept {
    for (const auto& usage : kUsages) {
        if (usage.Command == command) return usage.Text;
    }
    return nullptr;
}

}  // namespace hgm::cli
