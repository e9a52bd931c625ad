/*
 * Turns the library's results into the Python dicts handed to callers. The histogram and stats
 * records are built on the hot path: their keys are interned once, values go in through Put, and
 * each channel's stats start as a copy of a ready-made dict. The colours, info and facts records
 * use plain string keys and share small helpers that add a group of fields, or nothing when the
 * picture lacks them. Everything here makes or changes Python objects, so the caller must hold the
 * interpreter lock, and a failed Python call leaves as a C++ exception carrying the Python error.
 */
#include "records.h"

#include <pybind11/numpy.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "hgm/hex_color.h"
#include "text.h"
#include "vcl/icc_profile.h"

namespace py = pybind11;

namespace hgm::python {
namespace {

// A str made once and interned, for the life of the process: a record's keys are then looked
// up, not made and hashed again for every record (they are most of a small picture's cost).
// Never freed: no str may outlive the interpreter's end in a destructor.
PyObject* Interned(const char* text) {
    PyObject* key = PyUnicode_InternFromString(text);
    if (key == nullptr) throw py::error_already_set();
    return key;
}

// Each member owns one reference that is never given back. PyDict_SetItem takes its own reference
// to a key, so the same str can serve any number of dicts.
struct RecordKeys {
    PyObject* file = Interned("file");
    PyObject* width = Interned("width");
    PyObject* height = Interned("height");
    PyObject* pixels = Interned("pixels");
    PyObject* stats = Interned("stats");
    PyObject* alpha = Interned("alpha");
    // Index c here is the same channel as index c of the counts and stats arrays, since the names
    // come from kChannelNames in order. The loops below run to kChannelNames.size(), so this array
    // must stay as long as that one.
    std::array<PyObject*, 4> channels = {Interned(kChannelNames[0]), Interned(kChannelNames[1]),
                                         Interned(kChannelNames[2]), Interned(kChannelNames[3])};
    PyObject* min = Interned("min");
    PyObject* max = Interned("max");
    PyObject* mean = Interned("mean");
    PyObject* stddev = Interned("stddev");
    PyObject* median = Interned("median");
    PyObject* p1 = Interned("p1");
    PyObject* p5 = Interned("p5");
    PyObject* p25 = Interned("p25");
    PyObject* p75 = Interned("p75");
    PyObject* p95 = Interned("p95");
    PyObject* p99 = Interned("p99");
    PyObject* entropy = Interned("entropy");
    PyObject* peak = Interned("peak");
    PyObject* peakLevel = Interned("peak_level");
};

// The keys are made at the first call, when an interpreter is sure to be running, and not at
// library load. If making one throws, the static stays unset and the next call tries again.
const RecordKeys& Keys() {
    static const RecordKeys* const keys = new RecordKeys();
    return *keys;
}

// Stores a new reference under the key, which the dict then holds.
void Put(const py::dict& record, PyObject* key, PyObject* value) {
    // A null value means the call that made it failed and has set the Python error. This one check
    // lets callers pass the result of Int or PyFloat_FromDouble straight in.
    if (value == nullptr) throw py::error_already_set();
    const int failed = PyDict_SetItem(record.ptr(), key, value);
    // PyDict_SetItem adds its own reference and does not take over the caller's, so ours is
    // dropped whether or not the store worked; otherwise each record would leak its numbers.
    Py_DECREF(value);
    if (failed != 0) throw py::error_already_set();
}

// For values that a pybind11 object already owns: the dict adds its reference and the object keeps
// its own. A raw PyObject* picks the overload above, which consumes the reference, so a borrowed
// pointer must not be passed raw.
void Put(const py::dict& record, PyObject* key, const py::handle& value) {
    if (PyDict_SetItem(record.ptr(), key, value.ptr()) != 0) throw py::error_already_set();
}

// A plain int would be ambiguous between the two overloads, so callers widen it with
// std::int64_t{...}, while 64-bit unsigned counts go to the other one and keep their full range.
PyObject* Int(std::int64_t value) noexcept {
    return PyLong_FromLongLong(value);
}
PyObject* Int(std::uint64_t value) noexcept {
    return PyLong_FromUnsignedLongLong(value);
}

// A stats record's keys in their order, each with None: a copy of it is a dict of the full size
// at once, whose values are then replaced (no growing on the way, no key inserted anew).
PyObject* StatsTemplate() {
    // The shared dict must never be handed out or changed itself, since later records are copied
    // from it. Callers take PyDict_Copy first.
    static PyObject* const empty = [] {
        const RecordKeys& k = Keys();
        PyObject* record = PyDict_New();
        if (record == nullptr) throw py::error_already_set();
        for (PyObject* key : {k.min, k.max, k.mean, k.stddev, k.median, k.p1, k.p5, k.p25, k.p75,
                              k.p95, k.p99, k.entropy, k.peak, k.peakLevel}) {
            if (PyDict_SetItem(record, key, Py_None) != 0) throw py::error_already_set();
        }
        return record;
    }();
    return empty;
}

}  // namespace

py::array_t<std::uint64_t> CountArray(std::span<const std::uint64_t> counts, py::handle owner) {
    // With an owner, numpy gets the address of the counts and a reference to the owner, so no copy
    // is made. The counts must then lie in memory the owner keeps alive and in place.
    if (owner) {
        return py::array_t<std::uint64_t>(static_cast<py::ssize_t>(counts.size()), counts.data(),
                                          owner);
    }
    py::array_t<std::uint64_t> array(static_cast<py::ssize_t>(counts.size()));
    std::memcpy(array.mutable_data(), counts.data(), counts.size_bytes());
    return array;
}

py::dict ChannelStatsRecord(const ChannelStats& s) {
    const RecordKeys& k = Keys();
    PyObject* copy = PyDict_Copy(StatsTemplate());
    if (copy == nullptr) throw py::error_already_set();
    // Steals the new reference from PyDict_Copy, so the dict is released if a later Put throws.
    const auto record = py::reinterpret_steal<py::dict>(copy);
    Put(record, k.min, Int(std::int64_t{s.min}));
    Put(record, k.max, Int(std::int64_t{s.max}));
    Put(record, k.mean, PyFloat_FromDouble(s.mean));
    Put(record, k.stddev, PyFloat_FromDouble(s.stddev));
    Put(record, k.median, Int(std::int64_t{s.median}));
    Put(record, k.p1, Int(std::int64_t{s.p1}));
    Put(record, k.p5, Int(std::int64_t{s.p5}));
    Put(record, k.p25, Int(std::int64_t{s.p25}));
    Put(record, k.p75, Int(std::int64_t{s.p75}));
    Put(record, k.p95, Int(std::int64_t{s.p95}));
    Put(record, k.p99, Int(std::int64_t{s.p99}));
    Put(record, k.entropy, PyFloat_FromDouble(s.entropy));
    Put(record, k.peak, Int(s.peak));
    Put(record, k.peakLevel, Int(std::int64_t{s.peakLevel}));
    return record;
}

namespace {

void AddFacts(py::dict& record, const vcl::TPictureFacts& facts) {
    record["format"] = vcl::PictureFormatName(facts.Format);
    record["file_bytes"] = facts.FileBytes;
    record["width"] = facts.Width;
    record["height"] = facts.Height;
    record["color_type"] = vcl::ColorTypeName(facts.ColorType);
    record["bits_per_sample"] = facts.BitsPerSample;
    record["alpha"] = facts.Alpha;
}

// A picture with alpha: its pixels of alpha 0 and of alpha 1 to 254.
void AddAlphaShare(py::dict& record, const std::optional<AlphaShare>& share) {
    // No keys at all for a picture without alpha, so a reader can tell it from one with alpha
    // whose two counts are 0.
    if (!share) return;
    record["transparent_pixels"] = share->transparent;
    record["translucent_pixels"] = share->translucent;
}

}  // namespace

int DepthOf(int depth) {
    if (depth != 8 && depth != 16) {
        throw py::value_error("depth: " + std::to_string(depth) + " is not 8 or 16");
    }
    return depth;
}

namespace {

// "levels" (and "depth_note") of an analysis at depth 16.
void AddLevels(py::dict& record, const PictureAnalysis& analysis) {
    if (!analysis.deep) return;
    record["levels"] = analysis.deep->levels;
    if (!analysis.deep->note.empty()) record["depth_note"] = analysis.deep->note;
}

}  // namespace

AlphaMode AlphaModeOf(const std::string& name) {
    if (name == "ignore") return AlphaMode::Ignore;
    if (name == "skip") return AlphaMode::Skip;
    if (name == "channel") return AlphaMode::Channel;
    throw py::value_error("alpha: '" + name + "' is not ignore, skip or channel");
}

py::dict HistogramRecord(const std::string& file, const PictureAnalysis& analysis,
                         py::handle owner) {
    const RecordKeys& k = Keys();
    py::dict record;
    Put(record, k.file, FileText(file));
    Put(record, k.width, Int(std::int64_t{analysis.width}));
    Put(record, k.height, Int(std::int64_t{analysis.height}));
    Put(record, k.pixels, Int(analysis.pixels));
    AddLevels(record, analysis);
    // An analysis can carry deep results whose samples are not above 8 bits. The record then still
    // tells its levels, but counts and stats come from the plain 8-bit arrays.
    const bool deep = analysis.deep && analysis.deep->bits > 8;
    for (std::size_t c = 0; c < kChannelNames.size(); ++c) {
        Put(record, k.channels[c],
            deep ? CountArray(analysis.deep->counts[c], owner)
                 : CountArray(analysis.counts[c], owner));
    }
    AddAlphaShare(record, analysis.alpha);
    const py::dict stats = StatsRecord(analysis);
    if (deep) {
        // Replaces the 8-bit stats under the same keys, which keeps their order in the dict.
        for (std::size_t c = 0; c < kChannelNames.size(); ++c) {
            Put(stats, k.channels[c], ChannelStatsRecord(analysis.deep->stats[c]));
        }
    }
    Put(record, k.stats, stats);
    if (analysis.alphaCounts) {
        Put(record, k.alpha, CountArray(*analysis.alphaCounts, owner));
        // The record holds a reference to this same stats dict, not a copy, so an entry added
        // after it was stored still shows up in the record.
        Put(stats, k.alpha, ChannelStatsRecord(analysis.alphaStats));
    }
    return record;
}

py::dict StatsRecord(const PictureAnalysis& analysis) {
    const RecordKeys& k = Keys();
    py::dict record;
    for (std::size_t c = 0; c < kChannelNames.size(); ++c) {
        Put(record, k.channels[c], ChannelStatsRecord(analysis.stats[c]));
    }
    return record;
}

py::dict ColorsRecord(const std::string& file, const PictureAnalysis& analysis, bool withTop,
                      AlphaMode alpha) {
    py::dict record;
    record["file"] = FileText(file);
    record["colors"] = analysis.distinct.value_or(0);
    // The count of distinct deep colours, where there is one, takes the place of the 8-bit count.
    if (analysis.deep && analysis.deep->distinct) record["colors"] = *analysis.deep->distinct;
    AddLevels(record, analysis);
    if (alpha == AlphaMode::Skip) record["pixels"] = analysis.pixels;
    AddAlphaShare(record, analysis.alpha);
    if (withTop) {
        py::list top;
        for (const ColorCount& c : analysis.top) {
            py::dict entry;
            entry["color"] = analysis.rgbaColors ? HexColorAlpha(c.color) : HexColor(c.color);
            entry["count"] = c.count;
            // The share is of the pixels counted, so with AlphaMode::Skip transparent ones are not
            // in the divisor: a colour on 1 pixel of 2, the other skipped, has share 1.0. With no
            // pixels counted it is 0.0 and no division is made.
            entry["share"] = analysis.pixels == 0 ? 0.0
                                                  : static_cast<double>(c.count) /
                                                        static_cast<double>(analysis.pixels);
            top.append(entry);
        }
        record["top"] = top;
    }
    return record;
}

py::dict InfoRecord(const std::string& file, const PictureInfo& info, bool withPalette) {
    py::dict record;
    record["file"] = FileText(file);
    AddFacts(record, info.facts);
    // Both branches are wrapped as py::object because the conditional needs one common type for an
    // int and None.
    record["transparent_index"] = info.facts.TransparentIndex
                                      ? py::object(py::int_(*info.facts.TransparentIndex))
                                      : py::none();
    const std::optional<std::string> icc = vcl::IccProfileDescription(info.facts.IccProfile);
    record["icc"] = icc ? py::object(py::str(*icc)) : py::none();
    record["frames"] = info.facts.Frames;
    AddAlphaShare(record, info.alpha);
    if (info.alpha) record["opaque"] = info.alpha->Opaque();
    record["palette_entries"] =
        info.paletteEntries ? py::object(py::int_(*info.paletteEntries)) : py::none();
    py::dict texts;
    texts["palette"] = info.paletteText;
    texts["pixels"] = info.pixelText;
    texts["bytes"] = info.byteText;
    texts["bits"] = info.bitText;
    record["texts"] = texts;
    if (withPalette) {
        // When the palette was asked for, the key is there in any case, as None for an empty
        // palette. When it was not, the key is absent.
        if (info.palette.empty()) {
            record["palette"] = py::none();
        } else {
            py::list palette;
            for (const PaletteEntryUse& entry : info.palette) {
                py::dict item;
                item["index"] = entry.index;
                item["color"] = HexColor(entry.rgb);
                item["count"] = entry.pixels;
                palette.append(item);
            }
            record["palette"] = palette;
        }
    }
    return record;
}

py::dict FactsRecord(const std::string& file, const vcl::TPictureFacts& facts) {
    py::dict record;
    record["file"] = FileText(file);
    AddFacts(record, facts);
    record["frames"] = facts.Frames;
    return record;
}

}  // namespace hgm::python
