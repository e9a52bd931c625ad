// The SVG chart: well-formed XML of the asked size, one bar per level with pixels at heights by
// the chosen scale, labelled axes, and the channel's colour-scale strip.
#include "charts/svg_chart.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

using hgm::BarScale;
using hgm::ChartChannel;
using hgm::TChannelCounts;
using hgm::cli::SvgChart;

// Parses the SVG text that SvgChart returns with libxml2 and asserts on the resulting tree, so
// layout and attribute order do not matter. Parse gives an owned document, Find and Collect pick
// elements out of it, and Attr, Texts and BarHeights turn those into values to compare. The node
// pointers are borrowed from the document, so the Doc must outlive them. One parameterized test
// checks a whole chart under the linear and the logarithmic scale; two more cover a chart without
// pixels and one with 65536 levels.
struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

Doc Parse(const std::string& svg) {
    // Without a recover option xmlReadMemory returns null for text that is not well formed, so the
    // tests' ASSERT_TRUE on the result is the well-formedness check. "chart.svg" serves only as
    // the document's base name; no file is opened.
    return Doc(xmlReadMemory(svg.data(), static_cast<int>(svg.size()), "chart.svg", nullptr,
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

std::string Attr(const xmlNode* node, const char* name) {
    // xmlGetProp returns a copy that must go back through xmlFree, or null when the attribute is
    // absent. Absent and empty attributes therefore both read as "".
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value) return {};
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

std::string Text(const xmlNode* node) {
    // The content comes back with entities resolved and the text of nested elements joined, so an
    // escaped "a &lt;&amp;&gt; b" reads as "a <&> b".
    xmlChar* value = xmlNodeGetContent(node);
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

std::string Name(const xmlNode* node) {
    return reinterpret_cast<const char*>(node->name);
}

// Every element below `node` named `name` (and of class `cssClass` when given), in order.
void Collect(const xmlNode* node, const std::string& name, const std::string& cssClass,
             std::vector<const xmlNode*>& found) {
    for (const xmlNode* child = node->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) continue;
        // The class attribute is compared whole, not word by word: "bars wide" would not match
        // "bars".
        if (Name(child) == name && (cssClass.empty() || Attr(child, "class") == cssClass)) {
            found.push_back(child);
        }
        // Descends into matches too, after adding them, which gives document order.
        Collect(child, name, cssClass, found);
    }
}

std::vector<const xmlNode*> Find(const xmlDoc* doc, const std::string& name,
                                 const std::string& cssClass = {}) {
    std::vector<const xmlNode*> found;
    const xmlNode* root = xmlDocGetRootElement(doc);
    // Collect looks only below the node it is given, so the root has to be tested here. The
    // document must have parsed, since Name reads through the root pointer.
    if (Name(root) == name) found.push_back(root);
    Collect(root, name, cssClass, found);
    return found;
}

std::vector<std::string> Texts(const std::vector<const xmlNode*>& nodes) {
    std::vector<std::string> texts;
    for (const xmlNode* n : nodes) texts.push_back(Text(n));
    return texts;
}

// Heights of the bars in the path's closed boxes ("...v-H..."), in order of level.
std::vector<double> BarHeights(const std::string& d) {
    std::vector<double> heights;
    // SVG's y axis points down, so a box's upward side is a relative move with a minus. The
    // downward side has none and does not match, leaving one height a box: "v-2.18" gives 2.18.
    const std::regex box("v-([0-9.]+)");
    for (auto it = std::sregex_iterator(d.begin(), d.end(), box); it != std::sregex_iterator();
         ++it) {
        heights.push_back(std::stod((*it)[1]));
    }
    return heights;
}

TChannelCounts SpikeAndSmallCounts() {
    TChannelCounts counts{};
    // The largest count sets the top of the scale, so the other two levels are measured against
    // 10000.
    counts[10] = 10000;
    counts[20] = 1;
    counts[200] = 99;
    return counts;
}

struct ScaleRow {
    const char* name;
    BarScale scale;
    // Linear is count / 10000. Logarithmic is log(count + 1) / log(10001), which keeps a count of
    // 1 visible: about 0.075 of the height, against 0.0001 on the linear scale.
    std::vector<double> fractions;  // of the plot height, for levels 10, 20 and 200
    std::vector<std::string> countLabels;
    const char* axisTitle;
};

const ScaleRow kScaleRows[] = {
    {"Linear",
     BarScale::Linear,
     {1.0, 1.0 / 10000, 99.0 / 10000},
     {"0", "2000", "4000", "6000", "8000", "10000"},
     "pixels"},
    {"Logarithmic",
     BarScale::Logarithmic,
     {1.0, std::log(2.0) / std::log(10001.0), std::log(100.0) / std::log(10001.0)},
     {"0", "1", "10", "100", "1000", "10000"},
     "pixels (logarithmic)"},
};

class SvgChartScale : public ::testing::TestWithParam<ScaleRow> {};

TEST_P(SvgChartScale, HasTheSizeBarsAxesAndStrip) {
    const ScaleRow& row = GetParam();
    // The title holds characters that XML reserves. Left unescaped, the "<" or "&" would make
    // Parse return null.
    const std::string svg =
        SvgChart(SpikeAndSmallCounts(), ChartChannel::Green, row.scale, {640, 300}, "a <&> b");
    const Doc doc = Parse(svg);
    ASSERT_TRUE(doc) << "well-formed XML";
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    EXPECT_EQ(Name(root), "svg");
    EXPECT_EQ(Attr(root, "width"), "640");
    EXPECT_EQ(Attr(root, "height"), "300");
    EXPECT_EQ(Attr(root, "viewBox"), "0 0 640 300");
    EXPECT_EQ(Texts(Find(doc.get(), "title")), std::vector<std::string>{"a <&> b"});

    // Plot height: 300 less the 28 above and the 52 below.
    const auto bars = Find(doc.get(), "path", "bars");
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(Attr(bars[0], "fill"), "#008000");
    const std::vector<double> heights = BarHeights(Attr(bars[0], "d"));
    // An ASSERT, because the loop below indexes the three fractions by bar number.
    ASSERT_EQ(heights.size(), 3u) << "a bar for each level with pixels, none for the others";
    for (std::size_t i = 0; i < heights.size(); ++i) {
        // The linear bars are 220, 0.022 and 2.178 high. The tolerance allows for rounding in the
        // printed path, yet is under half the smallest bar.
        EXPECT_NEAR(heights[i], row.fractions[i] * 220, 0.01) << i;
    }

    // Counts every text element in the chart, 14 for either scale, so a stray label fails even if
    // it lies outside the groups checked below.
    EXPECT_EQ(Texts(Find(doc.get(), "text")).size(), 3u + 5u + row.countLabels.size())
        << "the heading, the two axis titles, five level labels and the count labels";
    std::vector<const xmlNode*> levels;
    // at(0) throws when the group is missing, which fails the test instead of reading past an
    // empty vector.
    Collect(Find(doc.get(), "g", "level-labels").at(0), "text", "", levels);
    EXPECT_EQ(Texts(levels), (std::vector<std::string>{"0", "64", "128", "192", "255"}));
    std::vector<const xmlNode*> counts;
    Collect(Find(doc.get(), "g", "count-labels").at(0), "text", "", counts);
    EXPECT_EQ(Texts(counts), row.countLabels);
    const auto titles = Texts(Find(doc.get(), "text", "axis-title"));
    EXPECT_EQ(titles, (std::vector<std::string>{"level", row.axisTitle}));

    const auto stops = Find(doc.get(), "stop");
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_EQ(Attr(stops[0], "stop-color"), "#000000");
    EXPECT_EQ(Attr(stops[1], "stop-color"), "#00ff00") << "green's strip ends light green";
    const auto strip = Find(doc.get(), "rect", "strip");
    ASSERT_EQ(strip.size(), 1u);
    // The strip must point at the gradient by whatever id it carries; the id itself is left free.
    EXPECT_EQ(Attr(strip[0], "fill"),
              "url(#" + Attr(Find(doc.get(), "linearGradient")[0], "id") + ")");
}

INSTANTIATE_TEST_SUITE_P(, SvgChartScale, ::testing::ValuesIn(kScaleRows),
                         [](const ::testing::TestParamInfo<ScaleRow>& row) {
                             return std::string(row.param.name);
                         });

TEST(SvgChart, NoPixelsDrawsAxesWithoutBars) {
    const Doc doc =
        Parse(SvgChart(TChannelCounts{}, ChartChannel::Bright, BarScale::Logarithmic, {}, "x"));
    ASSERT_TRUE(doc);
    const auto bars = Find(doc.get(), "path", "bars");
    // The path element stays when there is nothing to draw; only its data is empty.
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(Attr(bars[0], "d"), "");
    std::vector<const xmlNode*> counts;
    Collect(Find(doc.get(), "g", "count-labels").at(0), "text", "", counts);
    EXPECT_EQ(Texts(counts), std::vector<std::string>{"0"});
}

// 65536 levels of 16-bit samples: a bar a unit of the plot's width, as tall as the most of the
// levels it spans, and the axis labelled to the last level.
TEST(SvgChart, DeepLevelsShareBarsAndSayHowManyLevels) {
    std::vector<std::uint64_t> counts(65536, 0);
    counts[0] = 4;
    counts[1] = 8;  // beside level 0 in one bar: the bar is 8 tall, not 12
    counts[40000] = 2;
    counts[65535] = 1;
    const Doc doc =
        Parse(SvgChart(counts, hgm::ColorChannel::Red, BarScale::Linear, {516, 240}, "deep"));
    ASSERT_TRUE(doc);
    const auto bars = Find(doc.get(), "path", "bars");
    ASSERT_EQ(bars.size(), 1u);
    const std::vector<double> heights = BarHeights(Attr(bars[0], "d"));
    // Levels 0 and 1 share a bar, and 40000 and 65535 have one each.
    ASSERT_EQ(heights.size(), 3u);
    // Ratios to the first bar avoid fixing the plot height: 2 / 8 is 0.25 and, below, 1 / 8 is
    // 0.125. Had the shared bar summed its levels, this would be 2 / 12.
    EXPECT_DOUBLE_EQ(heights[1] / heights[0], 0.25);
    EXPECT_DOUBLE_EQ(heights[2] / heights[0], 0.125);
    std::vector<const xmlNode*> levels;
    Collect(Find(doc.get(), "g", "level-labels").at(0), "text", "", levels);
    EXPECT_EQ(Texts(levels).back(), "65535");
    std::vector<std::string> titles = Texts(Find(doc.get(), "text", "axis-title"));
    EXPECT_NE(std::find(titles.begin(), titles.end(), "level (of 65536)"), titles.end());
}

}  // namespace
