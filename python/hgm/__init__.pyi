# The types of the package hgm (its functions are plain Python over the extension hgm._hgm).
import io
import os
from typing import Any, Iterable, Protocol, TypedDict, Union

import numpy
import numpy.typing

class _ArrayLike(Protocol):
    @property
    def __array_interface__(self) -> dict[str, Any]: ...

class _BinaryFile(Protocol):
    def read(self, size: int = ..., /) -> bytes: ...

# bytes are a file's contents; a path of bytes comes as an os.PathLike.
Path = Union[str, os.PathLike[str], os.PathLike[bytes]]
FileData = Union[bytes, bytearray, memoryview, io.BufferedIOBase, io.RawIOBase, _BinaryFile]
Picture = Union[Path, FileData, numpy.typing.NDArray[numpy.uint8], _ArrayLike]
PictureFile = Union[Path, FileData]
Counts = numpy.typing.NDArray[numpy.uint64]

class ChannelStats(TypedDict):
    min: int
    max: int
    mean: float
    stddev: float
    median: int
    p1: int
    p5: int
    p25: int
    p75: int
    p95: int
    p99: int
    entropy: float
    peak: int
    peak_level: int

Stats = TypedDict("Stats", {"red": ChannelStats, "green": ChannelStats, "blue": ChannelStats,
                            "bright": ChannelStats})

class Histogram(TypedDict):
    file: str
    width: int
    height: int
    pixels: int
    red: Counts
    green: Counts
    blue: Counts
    bright: Counts
    stats: Stats

class Colors(TypedDict):
    file: str
    colors: int

class ColorCount(TypedDict):
    color: str
    count: int
    share: float

class TopColors(TypedDict):
    file: str
    colors: int
    top: list[ColorCount]

class Facts(TypedDict):
    file: str
    format: str
    file_bytes: int
    width: int
    height: int
    color_type: str
    bits_per_sample: int
    alpha: bool
    frames: int

DEFAULT_MAX_PIXELS: int
__version__: str

class PictureWarning(UserWarning): ...

class Error(ValueError):
    file: str | None
    reason: str

class DamagedPictureError(Error): ...
class TruncatedPictureError(Error): ...
class UnsupportedPictureError(Error): ...
class OverLimitError(Error): ...

def histogram(picture: Picture, *, alpha: str = ..., frames: str | int | None = ...,
              depth: int = ..., name: str | bytes | None = ...,
              max_pixels: int = ...) -> Histogram | list[Histogram]: ...
def stats(picture: Picture, *, frames: str | int | None = ..., name: str | bytes | None = ...,
          max_pixels: int = ...) -> Stats | list[Stats]: ...
def colors(picture: Picture, *, alpha: str = ..., frames: str | int | None = ...,
           depth: int = ..., name: str | bytes | None = ...,
           max_pixels: int = ...) -> Colors | list[Colors]: ...
def top_colors(picture: Picture, n: int, *, alpha: str = ..., frames: str | int | None = ...,
               name: str | bytes | None = ...,
               max_pixels: int = ...) -> TopColors | list[TopColors]: ...
def info(picture: PictureFile, *, palette: bool = ..., frames: str | int | None = ...,
         name: str | bytes | None = ...,
         max_pixels: int = ...) -> dict[str, Any] | list[dict[str, Any]]: ...
def load(picture: PictureFile, *, rgb: bool = ..., name: str | bytes | None = ...,
         max_pixels: int = ...) -> tuple[numpy.typing.NDArray[numpy.uint8], Facts]: ...

# The analyses beside the four counts (hgm.questions).
Crop = Union[str, tuple[int, int, int, int], None]
Mask = Union[Path, numpy.typing.NDArray[numpy.uint8], None]

def analysis(picture: Picture, *, counts: bool = ..., distinct: bool = ..., top: int = ...,
             dominant: int = ..., channels: Iterable[str] = ..., crop: Crop = ...,
             mask: Mask = ..., alpha: str = ..., frames: str | int | None = ...,
             name: str | bytes | None = ...,
             max_pixels: int = ...) -> dict[str, Any] | list[dict[str, Any]]: ...
def dominant_colors(picture: Picture, k: int, *, crop: Crop = ..., mask: Mask = ...,
                    name: str | bytes | None = ..., max_pixels: int = ...) -> dict[str, Any]: ...
def compare(reference: Picture, picture: Picture, *, crop: Crop = ..., mask: Mask = ...,
            max_pixels: int = ...) -> dict[str, Any]: ...
def total(pictures: Iterable[Picture], *, channels: Iterable[str] = ..., colors: bool = ...,
          crop: Crop = ..., mask: Mask = ..., max_pixels: int = ...,
          threads: int = ...) -> dict[str, Any]: ...
