#!/usr/bin/env python3
"""Rewrites an .ico file with every image stored as PNG, in the same order.

    png_icon.py <in.ico> <out.ico>

The executable's icon group keeps its images as PNG; the bundle's icon.ico holds most of them
as 32-bit bitmaps. Only 32-bit bitmaps and PNG images are accepted.
"""
import struct
import sys
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def png_chunk(kind: bytes, data: bytes) -> bytes:
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def bitmap_to_png(dib: bytes) -> bytes:
    header_size, width, double_height, _planes, bits = struct.unpack_from("<IiiHH", dib, 0)
    height = double_height // 2
    if bits != 32:
        raise SystemExit(f"only 32-bit images can be converted, not {bits}-bit")
    stride = width * 4
    pixels = dib[header_size:header_size + stride * height]
    mask_stride = ((width + 31) // 32) * 4
    mask = dib[header_size + stride * height:]
    has_alpha = any(pixels[i + 3] for i in range(0, len(pixels), 4))
    rows = []
    for y in range(height):
        source = height - 1 - y  # bitmaps are stored bottom-up
        row = bytearray(b"\x00")  # filter: none
        for x in range(width):
            b, g, r, a = pixels[source * stride + x * 4:source * stride + x * 4 + 4]
            if not has_alpha:
                masked = mask[source * mask_stride + x // 8] & (0x80 >> (x % 8)) if mask else 0
                a = 0 if masked else 255
            row += bytes((r, g, b, a))
        rows.append(bytes(row))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (PNG_SIGNATURE + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
            + png_chunk(b"IEND", b""))


def main() -> None:
    source, target = sys.argv[1], sys.argv[2]
    data = open(source, "rb").read()
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != 1 or count == 0:
        raise SystemExit(f"{source} is not an icon file")
    images = []
    for i in range(count):
        width, height, _colors, _res, _planes, _bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        image = data[offset:offset + size]
        if not image.startswith(PNG_SIGNATURE):
            image = bitmap_to_png(image)
        images.append((width, height, image))
    out = bytearray(struct.pack("<HHH", 0, 1, count))
    offset = 6 + 16 * count
    for width, height, image in images:
        out += struct.pack("<BBBBHHII", width, height, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    for _, _, image in images:
        out += image
    open(target, "wb").write(bytes(out))


if __name__ == "__main__":
    main()
