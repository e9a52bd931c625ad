// analysis_check FILE: analyses FILE twice, once by the unit's methods on the whole decoded
// bitmap (GetHistoGram, GetRGBCount, FindTopColors) and once streamed in bands through the plain
// API (AnalyzeFile), and exits 1 naming the first number that differs. A refusal prints the
// reason and exits 2.
#include <cstdio>
#include <exception>
#include <string>

#include "hgm/channel_histogram.h"
#include "hgm/picture_analysis.h"
#include "hgm/rgb_count.h"
#include "hgm/top_colors.h"
#include "vcl/bitmap.h"
#include "vcl/picture_file.h"

namespace {

// Both ways of ranking get this same limit, since lists cut at different lengths could not be
// compared.
constexpr std::size_t kTop = 16;

// Always returns 1, so a check in Compare can name its number and end the run in one statement.
// That keeps a difference apart from status 2 for a refusal and 3 for wrong usage.
int Differs(const std::string& what) {
    std::printf("differs: %s\n", what.c_str());
    return 1;
}

int Compare(const char* path) {
    vcl::TBitmap bitmap;
    vcl::LoadPictureFromFile(path, bitmap);
    std::array<hgm::TChannelCounts, 4> counts{};
    vcl::TBitmap charts[4];
    hgm::GetHistoGram(bitmap, counts[0], counts[1], counts[2], counts[3], charts[0], charts[1],
                      charts[2], charts[3]);
    const std::int32_t distinct = hgm::GetRGBCount(bitmap);
    const hgm::TopColors top = hgm::FindTopColors(bitmap, kTop);

    // Two streamed runs: this one supplies the size, the level counts and the distinct colours,
    // the other turns the counts off and asks for the top colours alone.
    hgm::AnalysisOptions levels;
    levels.distinct = true;
    const hgm::PictureAnalysis streamed = hgm::AnalyzeFile(path, levels);
    hgm::AnalysisOptions frequent;
    frequent.counts = false;
    frequent.topColors = kTop;
    const hgm::PictureAnalysis ranked = hgm::AnalyzeFile(path, frequent);

    // The size goes first, because a picture of another size would otherwise show up as some
    // differing level.
    if (streamed.width != bitmap.Width() || streamed.height != bitmap.Height()) {
        return Differs("size");
    }
    for (std::size_t c = 0; c < 4; ++c) {
        for (std::size_t level = 0; level < 256; ++level) {
            if (streamed.counts[c][level] != static_cast<std::uint64_t>(counts[c][level])) {
                return Differs(std::string(hgm::kChannelNames[c]) + " level " +
                               std::to_string(level));
            }
        }
    }
    if (streamed.distinct != distinct) return Differs("distinct colours");
    // The ranking run never sets the distinct option, so this checks the number that comes with
    // the ranking itself.
    if (ranked.distinct != top.distinct) return Differs("distinct colours of the top colours");
    if (ranked.top != top.top) return Differs("top colours");
    std::printf("same: %d colours\n", distinct);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: analysis_check FILE\n", stderr);
        return 3;
    }
    try {
        return Compare(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}
