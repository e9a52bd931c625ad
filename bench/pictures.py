"""The benchmarks' pictures, from fixed seeds, so every run and every machine measures the same.

photo(4000, 3000, 1) is the 12-megapixel photo-like picture (smooth gradients and noise, 1,858,147
colours) the figures in the README are measured on; unique() is 2048x2048 with every pixel a
different colour. Needs numpy (Debian's python3-numpy)."""
import numpy as np


def photo(width, height, seed, sigma=1.0):
    """Smooth trigonometric gradients and Gaussian noise (sigma in 8-bit levels), HxWx3 RGB."""
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:height, 0:width].astype(np.float32)
    x /= width
    y /= height
    r = 255 * (0.5 + 0.5 * np.sin(2 * np.pi * (1.5 * x + 0.3 * y)))
    g = 255 * (0.5 + 0.5 * np.cos(2 * np.pi * (1.2 * y - 0.4 * x)))
    b = 255 * (0.7 * x * y + 0.3 * (1 - x))
    a = np.stack([r, g, b], -1)
    a += rng.normal(0, sigma, a.shape).astype(np.float32)
    return np.clip(a + 0.5, 0, 255).astype(np.uint8)


def unpack(colours):
    """0xRRGGBB values as their (..., 3) RGB bytes."""
    return np.stack([(colours >> 16) & 255, (colours >> 8) & 255, colours & 255],
                    -1).astype(np.uint8)


def unique():
    """2048x2048, 2^22 colours drawn without repeats."""
    rng = np.random.default_rng(3)
    colours = rng.choice(1 << 24, 1 << 22, replace=False).astype(np.uint32)
    return unpack(colours).reshape(2048, 2048, 3)
