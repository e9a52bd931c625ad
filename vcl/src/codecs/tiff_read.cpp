// Decoding TIFF files with libtiff: the first page of the file, in the file's own layout.
//
// Most pictures take libtiff's plain path: it decodes each strip or tile to samples (whatever
// the compression) and tiff_rows.cpp turns them into the bitmap's rows, so that palette files
// stay palette bitmaps with their colour map and every depth of 1 to 16 bits rounds alike. YCbCr
// files that are not JPEG-compressed and old-style JPEG files go through libtiff's RGBA reader,
// which knows their subsampling. The Orientation tag is not applied: rows come in the order
// stored, as the other readers ignore EXIF orientation.
//
// Before anything of the picture's size is allocated, the header is checked against the pixel
// limit and every strip or tile against the file: each must hold data, all of it inside the file.
#include <tiffio.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "codecs/decoder_support.h"
#include "codecs/decoders.h"
#include "codecs/deep_rows.h"
#include "codecs/row_band.h"
#include "codecs/tiff_directories.h"
#include "codecs/tiff_file.h"
#include "codecs/tiff_parallel.h"
#include "codecs/tiff_rows.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"
#include "vcl/stream.h"

namespace vcl {
namespace {

constexpr TPictureFormat kTiff = TPictureFormat::Tiff;
// More samples per pixel than any colour picture has: spectral or damaged data.
constexpr int kMaxSamplesPerPixel = 32;
// Rows handed to the sink at once when the strips are read row by row.
constexpr int kBandRows = 64;
// The largest strip read whole (see ReadInterleavedStrips).
constexpr std::uint64_t kMostStripBytes = std::uint64_t{4} << 20;
// A tile larger than this and than four times the picture is taken for a lying header.
constexpr std::uint64_t kLargeTilePixels = std::uint64_t{1} << 22;

struct TiffPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bits = 0;
    std::uint16_t samplesPerPixel = 1;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint16_t photometric = 0;
    std::uint16_t compression = COMPRESSION_NONE;
    bool tiled = false;
    std::uint32_t tileWidth = 0;
    std::uint32_t tileLength = 0;
    std::uint32_t rowsPerStrip = 0;  // clamped to the height
    bool rgbaReader = false;         // through TIFFRGBAImage rather than the plain path
    TiffRowFormat rows;
    std::vector<TPaletteEntry> wideColours;  // indices of more than 8 bits
    TPictureFacts facts;
    TPictureLayout layout;
};

std::string PhotometricName(std::uint16_t photometric) {
    switch (photometric) {
        case PHOTOMETRIC_MASK:
            return "transparency mask";
        case PHOTOMETRIC_CIELAB:
        case PHOTOMETRIC_ICCLAB:
        case PHOTOMETRIC_ITULAB:
            return "L*a*b*";
        case PHOTOMETRIC_CFA:
            return "colour filter array";
        case PHOTOMETRIC_LOGL:
        case PHOTOMETRIC_LOGLUV:
            return "LogLuv";
        default:
            return std::to_string(photometric);
    }
}

// A colour map entry of 16 bits to 8: its high byte. Writers store an 8-bit level v as v * 256
// or as v * 257, and the high byte gives v back for both, as libtiff's and Pillow's readers do
// (rounding would turn 255 * 256 into 254).
std::uint8_t MapLevel(std::uint16_t v, bool eightBitMap) {
    return static_cast<std::uint8_t>(eightBitMap ? v : v >> 8);
}

std::vector<TPaletteEntry> ColourMap(TiffFile& file, const TiffPicture& pic,
                                     std::vector<std::string>& warnings) {
    std::uint16_t* red = nullptr;
    std::uint16_t* green = nullptr;
    std::uint16_t* blue = nullptr;
    if (TIFFGetField(file.Handle(), TIFFTAG_COLORMAP, &red, &green, &blue) != 1 || red == nullptr ||
        green == nullptr || blue == nullptr) {
        throw EInvalidGraphic("the TIFF palette picture has no colour map");
    }
    const std::size_t count = std::size_t{1} << pic.bits;
    // Some old writers stored 8-bit levels in the 16-bit entries; libtiff's own reader takes a
    // map whose every entry is below 256 for one of those.
    bool eightBitMap = true;
    for (std::size_t i = 0; i < count && eightBitMap; ++i) {
        eightBitMap = red[i] < 256 && green[i] < 256 && blue[i] < 256;
    }
    bool anyColour = false;
    for (std::size_t i = 0; i < count && !anyColour; ++i) {
        anyColour = red[i] != 0 || green[i] != 0 || blue[i] != 0;
    }
    eightBitMap = eightBitMap && anyColour;
    if (eightBitMap) warnings.push_back("the TIFF colour map holds 8-bit levels; read as such");
    std::vector<TPaletteEntry> colours(count);
    for (std::size_t i = 0; i < count; ++i) {
        colours[i] = TPaletteEntry{MapLevel(red[i], eightBitMap), MapLevel(green[i], eightBitMap),
                                   MapLevel(blue[i], eightBitMap), 0};
    }
    return colours;
}

// Which of the samples after the colour ones is alpha, and of which kind.
void FindAlpha(TIFF* tif, TiffPicture& pic) {
    const int extra = pic.samplesPerPixel - pic.rows.colourChannels;
    if (extra <= 0) return;
    std::uint16_t count = 0;
    std::uint16_t* kinds = nullptr;
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &kinds) == 1 && count > 0 && kinds) {
        if (kinds[0] == EXTRASAMPLE_ASSOCALPHA || kinds[0] == EXTRASAMPLE_UNASSALPHA) {
            pic.rows.alphaChannel = pic.rows.colourChannels;
            pic.rows.associatedAlpha = kinds[0] == EXTRASAMPLE_ASSOCALPHA;
        }
        return;
    }
    // One extra sample that the file does not describe: many writers mean alpha by it.
    if (extra == 1) pic.rows.alphaChannel = pic.rows.colourChannels;
}

void CheckSampleFormat(TIFF* tif) {
    std::uint16_t format = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    switch (format) {
        case SAMPLEFORMAT_UINT:
        case SAMPLEFORMAT_VOID:
            return;
        case SAMPLEFORMAT_INT:
            throw EInvalidGraphic("the TIFF file holds signed samples, which cannot be read",
                                  TFailureKind::Unsupported);
        case SAMPLEFORMAT_IEEEFP:
            throw EInvalidGraphic(
                "the TIFF file holds floating-point samples, which cannot be read",
                TFailureKind::Unsupported);
        default:
            throw EInvalidGraphic("the TIFF file's sample format " + std::to_string(format) +
                                      " is not one this reader knows",
                                  TFailureKind::Unsupported);
    }
}

// Reads the current directory's tags (the page asked for) and decides how its pixels are decoded
// and delivered.
TiffPicture Inspect(TiffFile& file, const TImageLimits& limits,
                    std::vector<std::string>& warnings) {
    TIFF* tif = file.Handle();
    TiffPicture pic;
    if (TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &pic.width) != 1 ||
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &pic.height) != 1) {
        throw EInvalidGraphic("the TIFF directory does not give the picture's size");
    }
    if (pic.width == 0 || pic.height == 0) {
        throw EInvalidGraphic("the TIFF header declares " + std::to_string(pic.width) + "x" +
                              std::to_string(pic.height) + " pixels, an empty picture");
    }
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &pic.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &pic.samplesPerPixel);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &pic.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &pic.compression);
    if (TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &pic.photometric) != 1) {
        throw EInvalidGraphic("the TIFF directory does not say how its samples make colours");
    }
    if (pic.samplesPerPixel < 1 || pic.samplesPerPixel > kMaxSamplesPerPixel) {
        throw EInvalidGraphic("the TIFF file declares " + std::to_string(pic.samplesPerPixel) +
                              " samples per pixel");
    }
    if (!TIFFIsCODECConfigured(pic.compression)) {
        const TIFFCodec* codec = TIFFFindCODEC(pic.compression);
        throw EInvalidGraphic(
            "the TIFF file's compression " +
                (codec ? std::string(codec->name) : std::to_string(pic.compression)) +
                " is not available",
            TFailureKind::Unsupported);
    }
    pic.tiled = TIFFIsTiled(tif) != 0;
    if (pic.tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &pic.tileWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &pic.tileLength);
        if (pic.tileWidth == 0 || pic.tileLength == 0) {
            throw EInvalidGraphic("the TIFF file declares tiles of no size");
        }
        const std::uint64_t tilePixels = std::uint64_t{pic.tileWidth} * pic.tileLength;
        if (tilePixels > kLargeTilePixels &&
            tilePixels / 4 > std::uint64_t{pic.width} * pic.height) {
            throw EInvalidGraphic("the TIFF file declares tiles of " +
                                      std::to_string(pic.tileWidth) + "x" +
                                      std::to_string(pic.tileLength) + " pixels for a picture of " +
                                      std::to_string(pic.width) + "x" + std::to_string(pic.height),
                                  TFailureKind::OverLimit);
        }
    } else {
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &pic.rowsPerStrip);
        pic.rowsPerStrip = std::clamp<std::uint32_t>(pic.rowsPerStrip, 1, pic.height);
    }

    TPictureFacts& facts = pic.facts;
    TiffRowFormat& rows = pic.rows;
    facts.Format = kTiff;
    facts.BitsPerSample = pic.bits;
    const bool jpeg = pic.compression == COMPRESSION_JPEG;
    switch (pic.photometric) {
        case PHOTOMETRIC_MINISWHITE:
        case PHOTOMETRIC_MINISBLACK:
            rows.samples = TiffSamples::Grey;
            rows.colourChannels = 1;
            rows.minIsWhite = pic.photometric == PHOTOMETRIC_MINISWHITE;
            break;
        case PHOTOMETRIC_RGB:
            rows.samples = TiffSamples::Rgb;
            rows.colourChannels = 3;
            break;
        case PHOTOMETRIC_PALETTE:
            rows.samples = TiffSamples::Indices;
            rows.colourChannels = 1;
            break;
        case PHOTOMETRIC_SEPARATED: {
            std::uint16_t inkSet = INKSET_CMYK;
            TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inkSet);
            if (inkSet != INKSET_CMYK || pic.samplesPerPixel < 4) {
                throw EInvalidGraphic("the TIFF file's inks are not CMYK");
            }
            rows.samples = TiffSamples::Cmyk;
            rows.colourChannels = 4;
            break;
        }
        case PHOTOMETRIC_YCBCR:
            rows.samples = TiffSamples::Rgb;
            rows.colourChannels = 3;
            if (jpeg && pic.samplesPerPixel == 3 && pic.planar == PLANARCONFIG_CONTIG) {
                // libjpeg converts to RGB and undoes the subsampling itself.
                if (TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB) != 1) {
                    file.Fail("the TIFF file's JPEG data cannot be read as RGB");
                }
            } else {
                pic.rgbaReader = true;
            }
            break;
        default:
            throw EInvalidGraphic("the TIFF file's colours (" + PhotometricName(pic.photometric) +
                                      ") are not grey, palette, RGB, CMYK or YCbCr",
                                  TFailureKind::Unsupported);
    }
    if (pic.compression == COMPRESSION_OJPEG) pic.rgbaReader = true;
    if (pic.samplesPerPixel < rows.colourChannels) {
        throw EInvalidGraphic("the TIFF file has " + std::to_string(pic.samplesPerPixel) +
                              " samples per pixel, too few for its colours");
    }
    if (!pic.rgbaReader) CheckSampleFormat(tif);
    // libtiff's own conversion takes no deeper samples either, and the row converter's levels
    // are made for this range whichever reader fills its rows.
    if (pic.bits < 1 || pic.bits > 16) {
        throw EInvalidGraphic("the TIFF file's samples have " + std::to_string(pic.bits) +
                                  " bits; this reader takes 1 to 16",
                              TFailureKind::Unsupported);
    }
    rows.bits = pic.bits;
    FindAlpha(tif, pic);
    const bool alpha = rows.alphaChannel >= 0;
    facts.Alpha = alpha;
    switch (rows.samples) {
        case TiffSamples::Grey:
            facts.ColorType = alpha ? TColorType::GreyAlpha : TColorType::Grey;
            break;
        case TiffSamples::Cmyk:
            facts.ColorType = TColorType::Cmyk;
            break;
        case TiffSamples::Indices:
            facts.ColorType = TColorType::Palette;
            break;
        default:
            facts.ColorType = alpha ? TColorType::RgbAlpha : TColorType::Rgb;
            break;
    }

    TPictureLayout& layout = pic.layout;
    layout.Width = static_cast<int>(std::min<std::uint32_t>(pic.width, INT32_MAX));
    layout.Height = static_cast<int>(std::min<std::uint32_t>(pic.height, INT32_MAX));
    layout.Format = alpha ? pf32bit : pf24bit;
    if (pic.rgbaReader) {
        // libtiff's RGBA reader gives colours, whatever the file stores.
    } else if (rows.samples == TiffSamples::Indices) {
        if (alpha) {
            throw EInvalidGraphic(
                "the TIFF palette picture has an alpha sample, which this reader does not take",
                TFailureKind::Unsupported);
        }
        std::vector<TPaletteEntry> colours = ColourMap(file, pic, warnings);
        if (pic.bits > 8) {
            rows.samples = TiffSamples::PaletteColour;
            pic.wideColours = std::move(colours);
        } else {
            layout.Format = pic.bits == 1 ? pf1bit : pic.bits <= 4 ? pf4bit : pf8bit;
            layout.ColorsUsed = static_cast<std::uint32_t>(colours.size());
            layout.Palette = std::move(colours);
        }
    } else if (rows.samples == TiffSamples::Grey && pic.bits == 1 && !alpha) {
        // Bilevel pictures stay bilevel, with a palette of their two levels.
        rows.samples = TiffSamples::Indices;
        layout.Format = pf1bit;
        const TPaletteEntry black{0, 0, 0, 0};
        const TPaletteEntry white{255, 255, 255, 0};
        layout.Palette = rows.minIsWhite ? std::vector{white, black} : std::vector{black, white};
        layout.ColorsUsed = 2;
    }
    rows.output = layout.Format;
    CheckPictureSize(kTiff, pic.width, pic.height, BitsPerPixel(layout.Format), limits);
    return pic;
}

// The least the strips or tiles must hold: all their samples when they are not compressed, one
// byte each otherwise.
std::uint64_t MinimumBytes(TiffFile& file, const TiffPicture& pic) {
    TIFF* tif = file.Handle();
    const std::uint64_t striles = pic.tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    if (pic.compression != COMPRESSION_NONE) return striles;
    const std::uint64_t planes = pic.planar == PLANARCONFIG_SEPARATE ? pic.samplesPerPixel : 1;
    const std::uint64_t bytes =
        pic.tiled ? TIFFTileSize64(tif) * striles : TIFFVStripSize64(tif, pic.height) * planes;
    if (bytes == 0) file.Fail("the TIFF picture's size cannot be worked out");
    return bytes;
}

void CheckStriles(TiffFile& file, const TiffPicture& pic) {
    TIFF* tif = file.Handle();
    const char* kind = pic.tiled ? "tile" : "strip";
    const std::uint32_t striles = pic.tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    if (striles == 0) throw EInvalidGraphic("the TIFF file has no strips or tiles");
    const std::uint64_t size = file.Size();
    for (std::uint32_t i = 0; i < striles; ++i) {
        int error = 0;
        const std::uint64_t offset = TIFFGetStrileOffsetWithErr(tif, i, &error);
        const std::uint64_t bytes = error ? 0 : TIFFGetStrileByteCountWithErr(tif, i, &error);
        if (error) file.Fail(std::string("the TIFF file's ") + kind + " table cannot be read");
        if (bytes == 0) {
            throw EInvalidGraphic(std::string("the TIFF file's ") + kind + " " +
                                  std::to_string(i + 1) + " of " + std::to_string(striles) +
                                  " holds no data");
        }
        if (offset > size || bytes > size - offset) {
            throw EInvalidGraphic(
                std::string("the TIFF file ends before its ") + kind + " " + std::to_string(i + 1) +
                    " of " + std::to_string(striles) + " (which would end at byte " +
                    std::to_string(offset + bytes) + " of " + std::to_string(size) + ")",
                TFailureKind::Truncated);
        }
    }
}

class Delivery {
  public:
    Delivery(TiffFile& file, TPictureSink& sink, std::vector<std::string> warnings)
        : file_(file), sink_(sink), warnings_(std::move(warnings)) {}

    // Passes on what libtiff warned of so far, outside its calls; refuses a JPEG strip or tile
    // whose data ended early, which libjpeg fills in and only warns of.
    void Flush() {
        if (file_.SawPrematureEnd()) {
            throw EInvalidGraphic("the JPEG data of a TIFF strip or tile ends before its rows",
                                  TFailureKind::Truncated);
        }
        for (std::string& w : file_.TakeWarnings()) warnings_.push_back(std::move(w));
        for (const std::string& w : warnings_) sink_.Warning(w);
        warnings_.clear();
    }
    // The band's deep rows go first, for a sink that wants them.
    void Band(RowBand& band, DeepBand& deep, int y) {
        Flush();
        deep.Deliver(y, band.Count());
        band.Deliver();
    }
    // A band of the parallel reader, with what its handles warned of (each warning once).
    void Rows(int y, int count, const std::uint8_t* first, std::ptrdiff_t stride,
              const std::vector<std::string>& told) {
        for (const std::string& w : told) {
            if (std::find(told_.begin(), told_.end(), w) != told_.end()) continue;
            told_.push_back(w);
            warnings_.push_back(w);
        }
        Flush();
        sink_.Rows(y, count, first, stride);
    }

  private:
    TiffFile& file_;
    TPictureSink& sink_;
    std::vector<std::string> warnings_;
    std::vector<std::string> told_;
};

// The plane, or the offset within a pixel, of each channel the converter reads.
std::vector<int> ChannelSamples(const TiffPicture& pic) {
    std::vector<int> samples;
    for (int c = 0; c < pic.rows.colourChannels; ++c) samples.push_back(c);
    if (pic.rows.alphaChannel >= 0) samples.push_back(pic.rows.alphaChannel);
    return samples;
}

TiffSampleRow Interleaved(const std::uint8_t* row, const TiffPicture& pic) {
    TiffSampleRow in;
    in.stride = pic.samplesPerPixel;
    const std::vector<int> samples = ChannelSamples(pic);
    for (std::size_t c = 0; c < samples.size(); ++c) {
        in.data[c] = row;
        in.first[c] = samples[c];
    }
    return in;
}

// Bytes that `count` pixels of one plane (or of all interleaved samples) take.
std::uint64_t SampleBytes(const TiffPicture& pic, std::uint64_t count, bool allSamples) {
    const std::uint64_t samples = allSamples ? pic.samplesPerPixel : 1;
    return (count * samples * pic.bits + 7) / 8;
}

void ReadInterleavedStrips(TiffFile& file, const TiffPicture& pic,
                           const TiffRowConverter& converter, TPictureSink& sink,
                           Delivery& delivery) {
    TIFF* tif = file.Handle();
    const tmsize_t lineBytes = TIFFScanlineSize(tif);
    if (lineBytes <= 0 ||
        static_cast<std::uint64_t>(lineBytes) < SampleBytes(pic, pic.width, true)) {
        file.Fail("the TIFF file's rows cannot be sized");
    }
    // Whole strips where one is small enough: libtiff inflates a whole strip with libdeflate but
    // row by row with zlib, which took half as long again, and LZW is cheaper a strip at a time.
    // A larger strip (a picture stored as one) is read row by row, so that memory stays a band's.
    const std::uint64_t stripBytes = static_cast<std::uint64_t>(lineBytes) * pic.rowsPerStrip;
    const bool wholeStrips = stripBytes <= kMostStripBytes;
    const auto stripRows = static_cast<int>(wholeStrips ? pic.rowsPerStrip : 1);
    std::vector<std::uint8_t> strip(
        static_cast<std::size_t>(wholeStrips ? stripBytes : static_cast<std::uint64_t>(lineBytes)));
    int stripFirst = -1;  // the first row of what `strip` holds
    const int height = pic.layout.Height;
    const int bandRows = std::min(height, kBandRows);
    RowBand band(sink, pic.layout.RowBytes(), bandRows);
    DeepBand deep(sink, pic.layout, bandRows);
    for (int y = 0, count = 0; y < height; y += count) {
        band.StartUpTo(y, std::min(bandRows, height - y));
        count = band.Count();
        for (int i = 0; i < band.Count(); ++i) {
            const int row = y + i;
            if (!wholeStrips) {
                if (TIFFReadScanline(tif, strip.data(), static_cast<std::uint32_t>(row), 0) < 0 ||
                    file.Failed()) {
                    file.Fail("row " + std::to_string(row + 1) +
                              " of the TIFF picture cannot be decoded");
                }
                stripFirst = row;
            } else if (stripFirst < 0 || row >= stripFirst + stripRows) {
                stripFirst = row - row % stripRows;
                const auto index = static_cast<std::uint32_t>(row / stripRows);
                const tmsize_t wanted = lineBytes * std::min(stripRows, height - stripFirst);
                if (TIFFReadEncodedStrip(tif, index, strip.data(), wanted) < wanted ||
                    file.Failed()) {
                    file.Fail("strip " + std::to_string(index + 1) +
                              " of the TIFF picture cannot be decoded");
                }
            }
            const auto at =
                static_cast<std::size_t>(lineBytes) * static_cast<std::size_t>(row - stripFirst);
            converter.Convert(Interleaved(strip.data() + at, pic), pic.layout.Width, band.Row(i),
                              0);
            if (deep.Active()) {
                converter.ConvertDeep(Interleaved(strip.data() + at, pic), pic.layout.Width,
                                      deep.Row(i), 0);
            }
        }
        delivery.Band(band, deep, y);
    }
}

void ReadPlanarStrips(TiffFile& file, const TiffPicture& pic, const TiffRowConverter& converter,
                      TPictureSink& sink, Delivery& delivery) {
    TIFF* tif = file.Handle();
    const tmsize_t lineBytes = TIFFScanlineSize(tif);
    if (lineBytes <= 0 ||
        static_cast<std::uint64_t>(lineBytes) < SampleBytes(pic, pic.width, false)) {
        file.Fail("the TIFF file's rows cannot be sized");
    }
    const std::vector<int> planes = ChannelSamples(pic);
    const auto stripRows = static_cast<int>(pic.rowsPerStrip);
    const std::size_t stripBytes = static_cast<std::size_t>(lineBytes) * pic.rowsPerStrip;
    std::vector<std::vector<std::uint8_t>> strips(planes.size());
    for (auto& strip : strips) strip.resize(stripBytes);
    const int height = pic.layout.Height;
    RowBand band(sink, pic.layout.RowBytes(), stripRows);
    DeepBand deep(sink, pic.layout, stripRows);
    for (int y = 0; y < height; y += stripRows) {
        const int rows = std::min(stripRows, height - y);
        const tmsize_t wanted = lineBytes * rows;
        for (std::size_t p = 0; p < planes.size(); ++p) {
            const std::uint32_t strip = TIFFComputeStrip(tif, static_cast<std::uint32_t>(y),
                                                         static_cast<std::uint16_t>(planes[p]));
            if (TIFFReadEncodedStrip(tif, strip, strips[p].data(), wanted) < wanted ||
                file.Failed()) {
                file.Fail("strip " + std::to_string(strip + 1) +
                          " of the TIFF picture cannot be decoded");
            }
        }
        band.Start(y, rows);
        for (int i = 0; i < rows; ++i) {
            TiffSampleRow in;
            for (std::size_t p = 0; p < planes.size(); ++p) {
                in.data[p] = strips[p].data() + static_cast<std::size_t>(lineBytes * i);
            }
            converter.Convert(in, pic.layout.Width, band.Row(i), 0);
            if (deep.Active()) converter.ConvertDeep(in, pic.layout.Width, deep.Row(i), 0);
        }
        delivery.Band(band, deep, y);
    }
}

void ReadTiles(TiffFile& file, const TiffPicture& pic, const TiffRowConverter& converter,
               TPictureSink& sink, Delivery& delivery) {
    TIFF* tif = file.Handle();
    const bool planar = pic.planar == PLANARCONFIG_SEPARATE;
    const tmsize_t tileBytes = TIFFTileSize(tif);
    const tmsize_t tileRowBytes = TIFFTileRowSize(tif);
    if (tileBytes <= 0 || tileRowBytes <= 0 ||
        static_cast<std::uint64_t>(tileRowBytes) < SampleBytes(pic, pic.tileWidth, !planar) ||
        static_cast<std::uint64_t>(tileBytes) <
            static_cast<std::uint64_t>(tileRowBytes) * pic.tileLength) {
        file.Fail("the TIFF file's tiles cannot be sized");
    }
    const std::vector<int> channels = ChannelSamples(pic);
    std::vector<std::vector<std::uint8_t>> tiles(planar ? channels.size() : 1);
    for (auto& tile : tiles) tile.resize(static_cast<std::size_t>(tileBytes));
    const int width = pic.layout.Width;
    const int height = pic.layout.Height;
    const auto tileWidth = static_cast<int>(std::min<std::uint32_t>(pic.tileWidth, INT32_MAX));
    const auto tileLength = static_cast<int>(std::min(pic.tileLength, pic.height));
    RowBand band(sink, pic.layout.RowBytes(), tileLength);
    DeepBand deep(sink, pic.layout, tileLength);
    for (int y = 0; y < height; y += tileLength) {
        band.Start(y, std::min(tileLength, height - y));
        for (int x = 0; x < width; x += tileWidth) {
            for (std::size_t p = 0; p < tiles.size(); ++p) {
                const auto plane = static_cast<std::uint16_t>(planar ? channels[p] : 0);
                if (TIFFReadTile(tif, tiles[p].data(), static_cast<std::uint32_t>(x),
                                 static_cast<std::uint32_t>(y), 0, plane) < 0 ||
                    file.Failed()) {
                    file.Fail("the tile at " + std::to_string(x) + "," + std::to_string(y) +
                              " of the TIFF picture cannot be decoded");
                }
            }
            const int count = std::min(tileWidth, width - x);
            for (int i = 0; i < band.Count(); ++i) {
                const auto at = static_cast<std::size_t>(tileRowBytes * i);
                TiffSampleRow in;
                if (planar) {
                    for (std::size_t p = 0; p < tiles.size(); ++p)
                        in.data[p] = tiles[p].data() + at;
                } else {
                    in = Interleaved(tiles[0].data() + at, pic);
                }
                converter.Convert(in, count, band.Row(i), x);
                if (deep.Active()) converter.ConvertDeep(in, count, deep.Row(i), x);
            }
        }
        delivery.Band(band, deep, y);
    }
}

// Uncompressed 8-bit RGB strips in a stream whose bytes lie in memory (a mapped file) are
// swapped into BGR bands straight from where they lie, each band's file bytes given back once
// delivered, as BMP rows are. False, with nothing delivered, for any other picture or when a
// strip holds fewer bytes than its rows.
bool ReadMappedRgbStrips(TiffFile& file, const TiffPicture& pic, TStream& stream,
                         std::int64_t start, TPictureSink& sink) {
    const TiffRowFormat& f = pic.rows;
    if (pic.rgbaReader || pic.tiled || pic.planar != PLANARCONFIG_CONTIG ||
        pic.compression != COMPRESSION_NONE || pic.bits != 8 || pic.samplesPerPixel != 3 ||
        f.samples != TiffSamples::Rgb || f.colourChannels != 3 || f.alphaChannel >= 0 ||
        pic.layout.Format != pf24bit || start < 0) {
        return false;
    }
    const std::span<const std::uint8_t> all = stream.Contents();
    if (all.empty() || static_cast<std::uint64_t>(start) > all.size()) return false;
    TIFF* tif = file.Handle();
    const std::uint64_t available = all.size() - static_cast<std::uint64_t>(start);
    const auto lineBytes = static_cast<std::uint64_t>(pic.width) * 3;
    const std::uint32_t stripRows = pic.rowsPerStrip;
    const int height = pic.layout.Height;
    std::vector<std::uint64_t> offsets;
    for (std::uint32_t first = 0; first < pic.height; first += stripRows) {
        int error = 0;
        const std::uint32_t strip = first / stripRows;
        const std::uint64_t offset = TIFFGetStrileOffsetWithErr(tif, strip, &error);
        const std::uint64_t bytes = error ? 0 : TIFFGetStrileByteCountWithErr(tif, strip, &error);
        const std::uint64_t needed = lineBytes * std::min(stripRows, pic.height - first);
        if (error || bytes < needed || offset > available || available - offset < needed) {
            return false;
        }
        offsets.push_back(static_cast<std::uint64_t>(start) + offset);
    }
    const std::uint8_t* const data = all.data();
    const auto rowAt = [&](int y) {
        const auto row = static_cast<std::uint32_t>(y);
        return data + offsets[row / stripRows] + lineBytes * (row % stripRows);
    };
    DeliverRgbRows(sink, pic.layout.Width, height, pic.layout.RowBytes(), rowAt,
                   [&](int y, int count) {
                       const std::uint8_t* const first = rowAt(y);
                       const std::uint8_t* const last = rowAt(y + count - 1);
                       if (first > last) return;
                       stream.Release(static_cast<std::uint64_t>(first - data),
                                      static_cast<std::uint64_t>(last - data) + lineBytes);
                   });
    return true;
}

class RgbaImage {
  public:
    RgbaImage(TiffFile& file) {
        char message[1024] = {};
        if (TIFFRGBAImageOK(file.Handle(), message) != 1 ||
            TIFFRGBAImageBegin(&image_, file.Handle(), 1, message) != 1) {
            throw EInvalidGraphic(std::string("the TIFF picture cannot be read: ") + message);
        }
    }
    ~RgbaImage() { TIFFRGBAImageEnd(&image_); }
    RgbaImage(const RgbaImage&) = delete;
    RgbaImage& operator=(const RgbaImage&) = delete;
    TIFFRGBAImage& Image() noexcept { return image_; }

  private:
    TIFFRGBAImage image_{};
};

// libtiff's RGBA reader gives colours multiplied by alpha; undone as for the plain path.
std::uint8_t Unmultiplied(std::uint32_t level, std::uint32_t alpha) {
    return alpha == 0 ? 0 : static_cast<std::uint8_t>(std::min(255u, level * 255u / alpha));
}

void ReadThroughRgba(TiffFile& file, const TiffPicture& pic, TPictureSink& sink,
                     Delivery& delivery) {
    RgbaImage rgba(file);
    TIFFRGBAImage& image = rgba.Image();
    image.req_orientation = image.orientation;  // rows as stored, as on the plain path
    const bool alpha = pic.layout.Format == pf32bit;
    const int width = pic.layout.Width;
    const int height = pic.layout.Height;
    const int bandRows =
        static_cast<int>(std::min(pic.tiled ? pic.tileLength : pic.rowsPerStrip, pic.height));
    std::vector<std::uint32_t> raster(static_cast<std::size_t>(width) *
                                      static_cast<std::size_t>(bandRows));
    RowBand band(sink, pic.layout.RowBytes(), bandRows);
    for (int y = 0; y < height; y += bandRows) {
        const int rows = std::min(bandRows, height - y);
        image.row_offset = y;
        image.col_offset = 0;
        if (TIFFRGBAImageGet(&image, raster.data(), static_cast<std::uint32_t>(width),
                             static_cast<std::uint32_t>(rows)) != 1 ||
            file.Failed()) {
            file.Fail("rows " + std::to_string(y + 1) + " to " + std::to_string(y + rows) +
                      " of the TIFF picture cannot be decoded");
        }
        band.Start(y, rows);
        for (int i = 0; i < rows; ++i) {
            const std::uint32_t* from = raster.data() + static_cast<std::ptrdiff_t>(width) * i;
            std::uint8_t* to = band.Row(i);
            for (int x = 0; x < width; ++x, to += alpha ? 4 : 3) {
                const std::uint32_t p = from[x];
                const std::uint32_t a = TIFFGetA(p);
                const bool scaled = alpha && a != 255;
                to[0] =
                    scaled ? Unmultiplied(TIFFGetB(p), a) : static_cast<std::uint8_t>(TIFFGetB(p));
                to[1] =
                    scaled ? Unmultiplied(TIFFGetG(p), a) : static_cast<std::uint8_t>(TIFFGetG(p));
                to[2] =
                    scaled ? Unmultiplied(TIFFGetR(p), a) : static_cast<std::uint8_t>(TIFFGetR(p));
                if (alpha) to[3] = static_cast<std::uint8_t>(a);
            }
        }
        DeepBand none(sink, {}, 0);
        delivery.Band(band, none, y);
    }
}

// What the path DecodeSized takes holds beyond the sink's rows: its strip, tile or raster buffers
// of every plane it reads, and the band of rows made from them.
std::uint64_t OwnBytes(TiffFile& file, const TiffPicture& pic) {
    TIFF* tif = file.Handle();
    const auto size = [](tmsize_t n) { return n > 0 ? static_cast<std::uint64_t>(n) : 0; };
    const std::uint64_t rowBytes = pic.layout.RowBytes();
    const bool planar = pic.planar == PLANARCONFIG_SEPARATE;
    if (pic.rgbaReader) {
        const std::uint64_t rows =
            std::min(pic.tiled ? pic.tileLength : pic.rowsPerStrip, pic.height);
        return TiffDecoderBytes(1, SaturatingProduct({pic.width, rows, 4}), rows, rowBytes);
    }
    if (pic.tiled) {
        return TiffDecoderBytes(planar ? ChannelSamples(pic).size() : 1, size(TIFFTileSize(tif)),
                                pic.tileLength, rowBytes);
    }
    if (planar) {
        return TiffDecoderBytes(ChannelSamples(pic).size(),
                                SaturatingProduct({size(TIFFScanlineSize(tif)), pic.rowsPerStrip}),
                                pic.rowsPerStrip, rowBytes);
    }
    return TiffDecoderBytes(1, size(TIFFScanlineSize(tif)),
                            std::min<std::uint32_t>(pic.height, kBandRows), rowBytes);
}

// The most libtiff may allocate at once: what the largest picture the limit allows can need
// for a strip, or the file itself, whichever is more.
std::uint64_t MaxAllocation(const TImageLimits& limits, std::uint64_t size) {
    constexpr std::uint64_t kSpare = std::uint64_t{1} << 20;
    const std::uint64_t pictureBytes =
        limits.MaxPixels > (UINT64_MAX >> 4) ? UINT64_MAX >> 1 : limits.MaxPixels * 8;
    return std::min<std::uint64_t>(std::max(pictureBytes, size) + kSpare, INT64_MAX);
}

// The page's strips or tiles on limits.Threads threads, when the file lies in memory and the page
// is read through the plain path in pieces worth sharing.
std::optional<TiffStriles> ParallelStriles(TStream& stream, std::int64_t start, std::uint64_t size,
                                           TiffFile& file, const TiffPicture& pic,
                                           const TImageLimits& limits) {
    const std::span<const std::uint8_t> bytes = stream.Contents();
    const std::uint64_t pixels = static_cast<std::uint64_t>(pic.layout.Width) *
                                 static_cast<std::uint64_t>(pic.layout.Height);
    if (limits.Threads < 2 || pixels < limits.SplitPixels || pic.rgbaReader || start < 0 ||
        bytes.size() < static_cast<std::uint64_t>(start) ||
        bytes.size() - static_cast<std::uint64_t>(start) < size) {
        return std::nullopt;
    }
    TiffStriles s;
    s.file = bytes.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(size));
    s.fileStart = static_cast<std::uint64_t>(start);
    s.maxAllocation = MaxAllocation(limits, size);
    s.frame = limits.Frame;
    s.jpegRgb = pic.compression == COMPRESSION_JPEG && pic.photometric == PHOTOMETRIC_YCBCR;
    s.tiled = pic.tiled;
    s.planar = pic.planar == PLANARCONFIG_SEPARATE;
    s.width = pic.layout.Width;
    s.height = pic.layout.Height;
    s.tileWidth = static_cast<int>(std::min<std::uint32_t>(pic.tileWidth, INT32_MAX));
    s.tileLength = static_cast<int>(std::min(pic.tileLength, pic.height));
    s.rowsPerStrip = static_cast<int>(pic.rowsPerStrip);
    if (s.planar) s.planes = ChannelSamples(pic);
    s.leastLineBytes = SampleBytes(pic, pic.width, !s.planar);
    s.leastTileRowBytes = SampleBytes(pic, pic.tileWidth, !s.planar);
    s.interleaved = Interleaved(nullptr, pic);
    s.rowBytes = pic.layout.RowBytes();
    s.pixelBytes =
        (static_cast<std::size_t>(s.width) * static_cast<std::size_t>(pic.layout.BitCount()) + 7) /
        8;
    s.threads = limits.Threads;
    if (!PlanTiffStriles(file, s)) return std::nullopt;
    return s;
}

void DecodeSized(TStream& stream, std::uint64_t size, TPictureSink& sink,
                 const TImageLimits& limits) {
    const std::int64_t start = stream.Position();
    TiffFile file(stream, size, MaxAllocation(limits, size));
    std::vector<std::string> warnings;
    // A later page is the directory of that number; the pages are counted first so that a page
    // the file lacks is refused with their number.
    std::optional<int> pages;
    if (limits.Frame > 0) {
        pages = CountTiffDirectories(stream, start, size, warnings);
        stream.SetPosition(start);
        if (limits.Frame >= *pages) {
            throw EInvalidGraphic("the file has " + std::to_string(*pages) +
                                      (*pages == 1 ? " page" : " pages") + ", not a page " +
                                      std::to_string(limits.Frame + 1),
                                  TFailureKind::Unsupported);
        }
        if (TIFFSetDirectory(file.Handle(), static_cast<tdir_t>(limits.Frame)) != 1) {
            file.Fail("the TIFF file's page " + std::to_string(limits.Frame + 1) +
                      " cannot be read");
        }
    }
    TiffPicture pic = Inspect(file, limits, warnings);
    stream.SetPosition(start);
    CheckDataCanHold(kTiff, pic.width, pic.height, MinimumBytes(file, pic), stream);
    CheckStriles(file, pic);
    pic.facts.Frames = pages ? *pages : CountTiffDirectories(stream, start, size, warnings);
    pic.facts.Width = pic.layout.Width;
    pic.facts.Height = pic.layout.Height;
    std::uint32_t iccBytes = 0;
    void* icc = nullptr;
    if (TIFFGetField(file.Handle(), TIFFTAG_ICCPROFILE, &iccBytes, &icc) == 1 && icc) {
        const auto* bytes = static_cast<const std::uint8_t*>(icc);
        pic.facts.IccProfile.assign(bytes, bytes + iccBytes);
    }

    TiffRowConverter converter(pic.rows, std::move(pic.wideColours));
    file.Forgive();
    // The threads deliver 8-bit rows only: a sink that wants the stored samples reads on one.
    const bool deepRows = !pic.rgbaReader && converter.HasDeepRows() && sink.WantsDeepRows();
    std::optional<TiffStriles> striles =
        deepRows ? std::nullopt : ParallelStriles(stream, start, size, file, pic, limits);
    pic.layout.DecoderBytes = striles ? TiffStrilesBytes(*striles) : OwnBytes(file, pic);
    if (!pic.rgbaReader && converter.HasDeepRows()) {
        const std::uint32_t bandRows = pic.tiled ? pic.tileLength
                                       : pic.planar == PLANARCONFIG_SEPARATE
                                           ? pic.rowsPerStrip
                                           : std::uint32_t{kBandRows};
        OfferDeepRows(sink, pic.layout, pic.rows.bits, pic.rows.alphaChannel >= 0,
                      static_cast<int>(std::min(bandRows, pic.height)));
    }
    sink.Begin(pic.facts, pic.layout);
    Delivery delivery(file, sink, std::move(warnings));
    delivery.Flush();
    if (striles) {
        ReadTiffStriles(*striles, converter, file, stream,
                        [&](int y, int count, const std::uint8_t* first, std::ptrdiff_t stride,
                            const std::vector<std::string>& told) {
                            delivery.Rows(y, count, first, stride, told);
                        });
    } else if (pic.rgbaReader) {
        ReadThroughRgba(file, pic, sink, delivery);
    } else if (pic.tiled) {
        ReadTiles(file, pic, converter, sink, delivery);
    } else if (pic.planar == PLANARCONFIG_SEPARATE) {
        ReadPlanarStrips(file, pic, converter, sink, delivery);
    } else if (!ReadMappedRgbStrips(file, pic, stream, start, sink)) {
        ReadInterleavedStrips(file, pic, converter, sink, delivery);
    }
    delivery.Flush();
    sink.End();
}

}  // namespace

std::uint64_t TiffDecoderBytes(std::uint64_t planes, std::uint64_t bufferBytes,
                               std::uint64_t bandRows, std::uint64_t rowBytes) {
    const std::uint64_t buffers = SaturatingProduct({planes, bufferBytes});
    const std::uint64_t band = SaturatingProduct({bandRows, rowBytes});
    return buffers > UINT64_MAX - band ? UINT64_MAX : buffers + band;
}

void DecodeTiff(TStream& stream, TPictureSink& sink, const TImageLimits& limits) {
    if (const auto left = BytesLeft(stream)) return DecodeSized(stream, *left, sink, limits);
    // libtiff needs the file's size: a stream that cannot tell it is read to memory first.
    const std::uint64_t most =
        limits.MaxPixels > (UINT64_MAX >> 5) ? UINT64_MAX >> 1 : limits.MaxPixels * 16 + (1u << 24);
    const std::vector<std::uint8_t> bytes = ReadRest(stream, most);
    TBytesStream copy(bytes);
    DecodeSized(copy, bytes.size(), sink, limits);
}

}  // namespace vcl
