"""GIF image data with literal LZW codes: a clear code every 254 literals
keeps every code at 9 bits, so every decoder reads it and a file's size
follows from its pixels."""


def lzw_literals(indices):
    """LZW data of 8-bit indices, every code a literal of 9 bits."""
    clear, end = 256, 257
    bits, nbits, out = 0, 0, bytearray()

    def put(code):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += 9
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    put(clear)
    for i, index in enumerate(indices):
        if i and i % 254 == 0:
            put(clear)
        put(index)
    put(end)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def sub_blocks(data):
    """data cut into the GIF's length-prefixed blocks of at most 255 bytes."""
    out = bytearray()
    for i in range(0, len(data), 255):
        piece = data[i:i + 255]
        out.append(len(piece))
        out.extend(piece)
    out.append(0)
    return bytes(out)
