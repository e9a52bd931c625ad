/*
 * Holds the command-line help as constant string data and hands it out. One table pairs each
 * command name with its complete help, and option blocks that several commands share are macros
 * expanding to string literals, which the compiler joins with the literals around them.
 * CommandUsage looks a name up in that table, while ToolUsage returns a separate summary written
 * by hand. Both return pointers to static storage, so a caller frees nothing and may keep them for
 * the life of the program.
 */
#include "cli/usage.h"

namespace hgm::cli {
namespace {

// One row of the table. Neither member owns memory: both refer to string literals, which is also
// what lets the table be constexpr. Rows are filled by position, so the name has to come first.
// Both members accept a literal, so a row with the two swapped would still compile, and the lookup
// would then compare the command with the help text.
struct Usage {
    // The name as typed after 'hgm', without options. Names have to differ from row to row,
    // because the lookup stops at the first match and a second row of the same name would never be
    // reached.
    std::string_view command;
    // The finished text, returned as it stands: it carries its own line breaks, including the last
    // one, and its columns are aligned with spaces. Nothing is filled in later. A percent sign, as
    // in 'PERCENT%', is plain text, so the string has to be printed as data and not used as a
    // printf format.
    const char* text;
};

// Options and notes that every batch command shares, spelt out in each command's usage so that
// one --help says all.
#define HGM_BATCH_OPTIONS                                                                        \
    "  -j, --jobs N        images analysed at once (default: the CPUs it may use: the\n"         \
    "                      affinity mask, or the cgroup's cpu.max quota if fewer); fewer\n"      \
    "                      images than N share the rest: a TIFF's strips or tiles and a\n"       \
    "                      JPEG's restart intervals are decoded on several threads (as many\n"   \
    "                      as the memory budget has 32 MiB for)\n"                               \
    "  --files-from FILE   also the images named in FILE, one a line ('-': standard input)\n"    \
    "  -0, --null          names in FILE are separated by NUL bytes (as find -print0 writes)\n"  \
    "  --json              an array of JSON objects, one an image, in argument order\n"          \
    "  --ndjson            one JSON object a line, each as soon as it is known\n"                \
    "  --csv               a header line, then rows, the last column 'error' (a failed\n"        \
    "                      image is a row of its own with the reason there)\n"                   \
    "  -q, --quiet         print nothing but errors\n"                                           \
    "  --max-pixels N      refuse images of more than N pixels (default 268435456)\n"            \
    "  --max-memory SIZE   memory the images may hold at once, e.g. 512M or 2G (default: half\n" \
    "                      of the machine's); an image needing more alone is refused, the\n"     \
    "                      others wait their turn\n"                                             \
    "  --strict            a fault the decoder repaired (a warning) fails the image\n"           \
    "IMAGE '-' reads standard input. Results come in argument order. A file that cannot be\n"    \
    "read prints 'hgm: FILE: reason' on standard error (in JSON also {\"file\", \"error\"})\n"   \
    "and the others go on; the exit status is then 1.\n"

// The region options of the analysis commands.
#define HGM_REGION_OPTIONS                                                                       \
    "  --crop WxH+X+Y      count only that rectangle of each picture (X and Y default to 0)\n"   \
    "  --mask FILE         count only the pixels where the picture FILE, of the same size, is\n" \
    "                      not black (with alpha: where its alpha is not 0); with --crop, the\n" \
    "                      mask's pixels within the rectangle. The record says 'region'\n"

// What the analysis commands do with alpha.
#define HGM_ALPHA_OPTION                                                                       \
    "  --alpha ignore|skip|channel  ignore (default) counts every pixel by its colour; skip\n" \
    "                      leaves fully transparent pixels out of every number (the file is\n" \
    "                      read twice); channel adds the counts of the alpha values\n"         \
    "                      (histogram) or counts colours with their alpha, #RRGGBBAA (colors)\n"

// The depth option of histogram, colors and report.
#define HGM_DEPTH_OPTION                                                                      \
    "  --depth 8|16        16: a picture stored with more than 8 bits a sample (PNG, TIFF,\n" \
    "                      PNM, HEIF/AVIF, JPEG XL, JPEG 2000, RAW) is counted at its\n"      \
    "                      stored values, 2^bits levels a channel (65536 for 16 bits) or\n"   \
    "                      48-bit colours; the record says 'levels'\n"                        \
    "                      (256 for 8 bits or fewer, or a reader that gives 8-bit levels)\n"

// The frame option of the analysis commands.
#define HGM_FRAMES_OPTION                                                                    \
    "  --frames first|all|N  of a file of several frames (or pages): the first (default),\n" \
    "                      every one (a record each, with CSV column 'frame') or frame N\n"

// Each text is a run of adjacent literals and macros, so a comma between two pieces would end it
// early and leave the row with too many initialisers. The shared blocks end in a line break, and a
// row may add indented lines right after one to continue its last option, as report does after the
// alpha, depth and frame blocks; moving a block means moving those lines too. Histogram and colors
// take all five blocks, report all but the region one, info the frame and batch ones, compare the
// batch one; gradient and demo spell out their own. Rewording a block changes every command using
// it.
constexpr Usage kUsages[] = {
    {"histogram",
     "usage: hgm histogram IMAGE... [--channels LIST] [-o DIR [--format bmp|png|svg]\n"
     "                     [--size WxH] [--log]] [OPTIONS]\n"
     "Counts the red, green, blue and brightness levels of each IMAGE and prints per channel the\n"
     "lowest and highest level, mean, standard deviation (population), median, the levels that\n"
     "1, 5, 25, 75, 95 and 99% of the pixels reach, entropy in bits, and the largest count with\n"
     "its level. Brightness is (R+G+B) div 3, not luma; alpha is not counted (see --alpha), but a\n"
     "picture with alpha says how many pixels are transparent and translucent; 16-bit samples\n"
     "are rounded to 8 bits (see --depth); a palette picture is counted by its colours.\n"
     "  --channels LIST     the channels to show, comma-separated, in that order (default\n"
     "                      red,green,blue,bright), also: luma (Rec. 709 Y'), luma601\n"
     "                      (Rec. 601), hue (HSV, 360 one-degree levels; pixels with max = min\n"
     "                      counted apart as achromatic), saturation and value (HSV, 256)\n"
     "  --total             after the images, one record of them all: every pixel's levels\n"
     "                      summed, their statistics, and the means and standard\n"
     "                      deviations on the 0..1 scale ('file' null in JSON, empty in CSV)\n"
     "  --total-only        that record alone (failures are still printed)\n"
     "  --stats             with --csv, one row an image of its statistics instead of its\n"
     "                      counts: file,width,height,pixels,CHANNEL_min,..._peak_level\n"
     "  -o, --output DIR    write the four 258x111 charts: DIR/red.EXT, green, blue, bright;\n"
     "                      with several images DIR/NAME/red.EXT..., NAME from the file name\n"
     "  --format bmp|png|svg  file format of the charts (default bmp); svg draws vector\n"
     "                      charts with labelled axes and the colour-scale strip instead\n"
     "  --size WxH          size of the svg charts, 200x120 to 8192x8192 (default 516x240)\n"
     "  --log               bar heights on a logarithmic scale, round(100 ln(1+count) /\n"
     "                      ln(1+largest)), so that one spike does not flatten the "
     "rest\n" HGM_ALPHA_OPTION HGM_DEPTH_OPTION HGM_REGION_OPTIONS HGM_FRAMES_OPTION
         HGM_BATCH_OPTIONS
     "CSV columns: file,level,red,green,blue,bright (256 rows an image); with --channels\n"
     "file,level and the channels asked for (360 rows with hue); with --alpha channel a last\n"
     "column alpha; with --depth 16 a last column levels (and that many rows).\n"},
    {"info",
     "usage: hgm info IMAGE... [-o DIR [--format bmp|png]] [--palette | --header] [OPTIONS]\n"
     "Describes each IMAGE: what the file holds (format, size in bytes, width, height, stored\n"
     "colour type and bits per sample, whether it has alpha and how many pixels are transparent\n"
     "and translucent ('opaque' when none is), the transparent palette index, the ICC profile,\n"
     "frames) and the decoded bitmap's palette size and\n"
     "four texts: palette size, pixel size, stored size in bytes and bits per pixel (the\n"
     "palette text is empty for pictures without a palette).\n"
     "  -o, --output DIR    write the 260x200 palette sheet DIR/palette.EXT (several images:\n"
     "                      DIR/NAME/palette.EXT); pictures without a palette get none\n"
     "  --format bmp|png    file format of the sheet (default bmp)\n"
     "  --palette           also list the palette, with the pixels that use each "
     "entry\n"
     "  --header            read the header only: the pixels are not decoded, so a damaged\n"
     "                      raster is not found (the record says \"pixels: not "
     "decoded\")\n" HGM_FRAMES_OPTION
     "                      (with --frames the record says 'frame 2 of 5'; --header with\n"
     "                      --frames all reads the first frame's header only and says "
     "so)\n" HGM_BATCH_OPTIONS
     "CSV columns: file,format,width,height,file_bytes,color_type,bits_per_sample,alpha,\n"
     "palette_entries; with --palette file,index,color,count (a row a palette entry).\n"},
    {"colors",
     "usage: hgm colors IMAGE... [--top N | --dominant K] [OPTIONS]\n"
     "Prints the number of distinct colours of each IMAGE as 'COLORS<TAB>FILE'. Colours are the\n"
     "24-bit RGB values of the decoded picture: alpha is ignored (see --alpha), 16-bit samples\n"
     "are rounded to 8 bits, and a palette picture is counted by its colours, not its indices.\n"
     "  --top N             also the N most frequent colours, exact, by count (ties by the\n"
     "                      lower #RRGGBB value): 'COUNT<TAB>#RRGGBB<TAB>PERCENT%' each\n"
     "  --dominant K        instead, K colours (1 to 256) that stand for the picture, found by\n"
     "                      k-means in CIELAB, with the pixels each stands for: 'PIXELS<TAB>\n"
     "                      #RRGGBB<TAB>PERCENT%' each; the same answer on every machine\n"
     "  --total             after the images, the distinct colours of all of them together\n"
     "                      (exact: one set of every colour any image holds)\n"
     "  --total-only        that count alone (failures are still printed)\n" HGM_ALPHA_OPTION
         HGM_DEPTH_OPTION HGM_REGION_OPTIONS HGM_FRAMES_OPTION HGM_BATCH_OPTIONS
     "CSV columns: file,colors (with --depth 16 file,colors,levels); with --top\n"
     "file,rank,color,count,share; with --dominant file,rank,color,pixels,share.\n"},
    {"compare",
     "usage: hgm compare REFERENCE IMAGE... [--fail-above METRIC=VALUE]... [OPTIONS]\n"
     "Compares each IMAGE's red, green, blue and brightness histograms with REFERENCE's, each\n"
     "divided by its own pixels: intersection (1 equal, 0 disjoint), chi_square (over the\n"
     "levels REFERENCE holds), bhattacharyya (Hellinger form, 0 equal, 1 disjoint), emd (earth\n"
     "mover's distance in levels), mean_difference and stddev_difference (IMAGE minus\n"
     "REFERENCE), and both distinct-colour counts.\n"
     "  --fail-above METRIC=VALUE  exit status 1 when a channel's METRIC (chi_square,\n"
     "                      bhattacharyya, emd, mean_difference or stddev_difference, the\n"
     "                      differences by their size) is above VALUE; may "
     "repeat\n" HGM_BATCH_OPTIONS
     "CSV columns: file,reference,channel,intersection,chi_square,bhattacharyya,emd,\n"
     "mean_difference,stddev_difference,colors,reference_colors (a row a channel).\n"},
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
     "usage: hgm report IMAGE... -o DIR [OPTIONS]\n"
     "Runs histogram, info and colors on every IMAGE and writes DIR/index.html, a page that\n"
     "opens with an overview of the collection (its summed histograms, the distributions of\n"
     "mean brightness, distinct colours and size, the outliers, the files that could not be\n"
     "read), then a table of every image (thumbnail, file, format, size, file size, distinct\n"
     "colours, mean brightness, palette entries) sorted by a click on a heading and filtered\n"
     "by name, format and the range of any column, then per image, fifty to a page, its\n"
     "thumbnail, a chart to explore (red, green and blue overlaid, brightness below, linear or\n"
     "logarithmic, the counts under the pointer), its facts, the four charts and palette sheet,\n"
     "the statistics and the ten most frequent colours. It loads only files of DIR (the pages\n"
     "of sections from DIR/report-data), nothing from the network. Beside it DIR/report.json\n"
     "holds each image's info, histogram and colors records, DIR/report.csv a summary row per\n"
     "image. Each image's charts, its sheet (for a picture with a palette), thumbnail and\n"
     "analysis.json go into DIR/NAME, NAME from the file name. DIR/report-files.txt records\n"
     "every file written; a run into the same DIR removes what the earlier run wrote and did\n"
     "not write again, and nothing else. Prints the page's path; --json, --ndjson and --csv\n"
     "print instead each image's record: file and folder.\n"
     "Pictures with alpha have their thumbnails drawn over a checkerboard.\n"
     "  -o, --output DIR    folder for the page and the per-image outputs\n" HGM_ALPHA_OPTION
     "                      (report: the alpha chart DIR/NAME/alpha.png and its "
     "statistics)\n" HGM_DEPTH_OPTION
     "                      (report: the histogram records, the page's statistics and\n"
     "                      report.csv's mean_bright on that scale, a last CSV column\n"
     "                      levels; the charts, colours and table stay of 256 "
     "levels)\n" HGM_FRAMES_OPTION
     "                      (report: an entry per frame, 'FILE [frame 2 of 5]', its files in\n"
     "                      DIR/NAME named frame2-red.png...)\n" HGM_BATCH_OPTIONS},
    {"demo",
     "usage: hgm demo [-o DIR] [--size WxH]\n"
     "Generates a photo-like sample picture and a palette picture in DIR (default hgm-demo),\n"
     "runs report on both and prints the path of the report page.\n"
     "  -o, --output DIR   folder for the samples and the report\n"
     "  --size WxH         size of the photo-like picture (default 640x480)\n"
     "  -j, --jobs N       images analysed at once (default: the CPUs it may use: the\n"
     "                     affinity mask, or the cgroup's cpu.max quota if fewer)\n"},
};

#undef HGM_BATCH_OPTIONS
#undef HGM_REGION_OPTIONS
#undef HGM_ALPHA_OPTION
#undef HGM_FRAMES_OPTION

}  // namespace

// The summary names the commands by hand, in the order of the kUsages rows, and nothing checks the
// one against the other. A new command needs a row there to have help of its own and a line here
// to be listed; a renamed one has to change in both places. Returning a literal allocates nothing
// and cannot fail, which is why noexcept holds.
const char* ToolUsage() noexcept {
    // The conventions in this text are arithmetic that readers can check against results.
    // Brightness as (R+G+B) div 3 gives pure red (255,0,0) the level 85, and the division drops
    // the remainder, so (1,1,0) is level 0. Rounding v*255/65535 is the same as dividing by 257
    // and taking the nearest integer: 1000 becomes 4 (3.89), 32768 becomes 128 (127.50 and a
    // little), and 65535 becomes 255. A change to either rule has to be made here and in the
    // histogram help, which states the brightness rule as well.
    return "usage: hgm COMMAND [ARGUMENTS]\n"
           "Colour analysis of BMP, PNG, JPEG, TIFF, WebP, GIF, PNM, HEIF, AVIF, JPEG XL,\n"
           "JPEG 2000 and camera RAW images.\n"
           "\n"
           "commands:\n"
           "  histogram IMAGE...   red, green, blue and brightness histograms with statistics\n"
           "  info IMAGE...        what each file holds, its palette, size and bit depth\n"
           "  colors IMAGE...      number of distinct colours, and the most frequent ones\n"
           "  compare REF IMAGE... how far each image's histograms lie from REF's\n"
           "  gradient WxH FROM TO a picture of 255 colour bands\n"
           "  report IMAGE... -o DIR  all of the above on one HTML page, DIR standing alone\n"
           "  demo [-o DIR]        a report on generated sample pictures\n"
           "\n"
           "Files are written only with -o. Every batch command takes -j N, --files-from FILE,\n"
           "'-' for standard input, --json, --ndjson, --csv or --quiet, and --strict (a fault\n"
           "the decoder repaired fails the image instead of being a warning).\n"
           "\n"
           "Conventions: brightness is (R+G+B) div 3, not luma; alpha is not part of any analysis\n"
           "(the working copy has 24 bits), and info says when a file has it; 16-bit samples are\n"
           "rounded to 8 bits (v*255/65535, nearest); a palette picture is counted by its\n"
           "colours, not its indices.\n"
           "\n"
           "'hgm COMMAND --help' describes a command; 'hgm --version' prints the version.\n"
           "Exit status: 0 done, 1 some file could not be read or written, 2 wrong arguments.\n";
}

// Returns the row's own pointer, not a copy. Null is the answer for a name without a row, the
// empty name included, so a caller has to test the result before printing it or building a string
// from it. Nothing is thrown or printed here, which leaves the handling of an unknown command to
// the caller.
const char* CommandUsage(std::string_view command) noexcept {
    // A plain scan is enough for a table this small. Since the names differ, the order of the rows
    // affects only how many are looked at, not which one is found: 'report' is compared with five
    // other names before it meets its own row, the sixth.
    for (const auto& usage : kUsages) {
        // Compares length and characters, not addresses, so the name may be a piece of a longer
        // string and needs no terminating NUL. The match is exact and case-sensitive: 'colors'
        // finds its row, while 'color' and 'Colors' do not, and no abbreviation is accepted.
        if (usage.command == command) return usage.text;
    }
    // Reached after every row has been compared without a match. Words that are not commands end
    // here too, such as '--version', which the summary mentions but the table does not hold.
    return nullptr;
}

}  // namespace hgm::cli
