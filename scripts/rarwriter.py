"""A small writer of rar archives with stored (uncompressed) entries, for test fixtures: RAR 4 (also
split over volumes, with enciphered-entry and enciphered-header flags set over plain data) and RAR 5.
Debian has no tool that makes rar archives; the block layouts follow RARLAB's published format
notes. Nothing here compresses or enciphers anything."""
import hashlib
import struct
import zlib

RAR4_MARK = b"Rar!\x1a\x07\x00"
RAR5_MARK = b"Rar!\x1a\x07\x01\x00"

OS_WIN32 = 2
OS_UNIX = 3


def _dos_time(t):
    year, month, day, hour, minute, second = t
    return ((year - 1980) << 25) | (month << 21) | (day << 16) | (hour << 11) | (minute << 5) | (second // 2)


def _block4(head_type, flags, body, add=b""):
    """One RAR 4 block: CRC16 (low half of the CRC32 of what follows it), type, flags, size."""
    size = 7 + len(body)
    rest = struct.pack("<BHH", head_type, flags, size) + body
    return struct.pack("<H", zlib.crc32(rest) & 0xFFFF) + rest + add


def blake2sp(data):
    """BLAKE2sp: eight BLAKE2s leaves, each taking every eighth 64-byte block of the data, under a
    BLAKE2s root over their digests (the tree parameters of the BLAKE2 paper)."""
    def node(offset, depth, last):
        return hashlib.blake2s(fanout=8, depth=2, leaf_size=0, node_offset=offset, node_depth=depth,
                               inner_size=32, last_node=last)
    leaves = [node(i, 0, i == 7) for i in range(8)]
    for at in range(0, len(data), 64):
        leaves[(at // 64) % 8].update(data[at:at + 64])
    root = node(0, 1, True)
    for leaf in leaves:
        root.update(leaf.digest())
    return root.digest()


class Entry:
    def __init__(self, name, data=b"", mode=0o100644, folder=False, link=None, time=(2021, 3, 4, 5, 6, 8),
                 host=OS_UNIX, encrypted=False, blake2=False):
        self.name = name if isinstance(name, bytes) else name.encode("utf-8")
        self.data = link.encode("utf-8") if link is not None else data
        self.mode = (0o120777 if link is not None else (0o040755 if folder else mode))
        self.folder = folder
        self.time = time
        self.host = host
        self.encrypted = encrypted
        # RAR 5: the data's BLAKE2sp hash in an extra record instead of its CRC-32 in the header.
        self.blake2 = blake2


def _file4(e, data, packed_flags=0, crc=None, unpacked=None):
    flags = 0x8000 | packed_flags
    if e.folder:
        flags |= 0x00E0
    if e.encrypted:
        flags |= 0x0004
    attr = e.mode if e.host == OS_UNIX else (0x10 if e.folder else 0x20)
    body = struct.pack("<IIBIIBBHI", len(data), len(e.data) if unpacked is None else unpacked, e.host,
                       zlib.crc32(e.data) if crc is None else crc, _dos_time(e.time), 29, 0x30, len(e.name), attr)
    return _block4(0x74, flags, body + e.name, data)


def rar4(entries, encrypted_headers=False):
    """A one-volume RAR 4 archive of stored entries."""
    out = RAR4_MARK + _block4(0x73, 0x0080 if encrypted_headers else 0, struct.pack("<HI", 0, 0))
    for e in entries:
        out += _file4(e, e.data)
    return out + _block4(0x7B, 0x4000, b"")


def rar4_volumes(entries, split_at):
    """The same split into volumes of the new naming (name.part1.rar, ...): the data of each entry is
    cut at the offsets in `split_at` (offsets into the concatenated stored data)."""
    volumes = []
    current = b""
    payload = []  # (entry, piece, flags, crc)
    stream = b"".join(e.data for e in entries)
    cuts = sorted(split_at)
    pos = 0
    vol_pieces = [[]]
    for e in entries:
        start = pos
        end = pos + len(e.data)
        inner = [c for c in cuts if start < c < end]
        bounds = [start] + inner + [end]
        for i in range(len(bounds) - 1):
            piece = stream[bounds[i]:bounds[i + 1]]
            flags = (0x01 if i > 0 else 0) | (0x02 if i < len(bounds) - 2 else 0)
            last = i == len(bounds) - 2
            vol_pieces[-1].append((e, piece, flags, zlib.crc32(e.data) if last else zlib.crc32(piece)))
            if not last:
                vol_pieces.append([])
        if end in cuts:
            vol_pieces.append([])
        pos = end
    if not vol_pieces[-1]:
        vol_pieces.pop()
    for n, pieces in enumerate(vol_pieces):
        main_flags = 0x0001 | 0x0010 | (0x0100 if n == 0 else 0)
        current = RAR4_MARK + _block4(0x73, main_flags, struct.pack("<HI", 0, 0))
        for e, piece, flags, crc in pieces:
            current += _file4(e, piece, flags, crc)
        end_flags = 0x4000 | (0x0001 if n < len(vol_pieces) - 1 else 0)
        current += _block4(0x7B, end_flags, b"")
        volumes.append(current)
    return volumes


def _vint(n):
    out = bytearray()
    while True:
        b = n & 0x7F
        n >>= 7
        if n:
            out.append(b | 0x80)
        else:
            out.append(b)
            return bytes(out)


def _block5(head_type, flags, fields, extra=b"", data=None):
    """One RAR 5 header: CRC32, size, type, flags, [extra size], [data size], fields, extra. File
    headers always carry a data size (`data` not None), even of 0."""
    body = _vint(head_type) + _vint(flags | (0x0001 if extra else 0) | (0x0002 if data is not None else 0))
    if extra:
        body += _vint(len(extra))
    if data is not None:
        body += _vint(len(data))
    body += fields + extra
    head = _vint(len(body)) + body
    return struct.pack("<I", zlib.crc32(head)) + head + (data or b"")


def rar5(entries, encrypted_headers=False):
    """A RAR 5 archive of stored entries (names in UTF-8, Unix modification times)."""
    import calendar
    out = RAR5_MARK
    if encrypted_headers:
        out += _block5(4, 0, _vint(0) + _vint(0) + bytes([15]) + b"\x00" * 16)
    out += _block5(1, 0, _vint(0))
    for e in entries:
        file_flags = 0x0002 | (0 if e.blake2 else 0x0004) | (0x0001 if e.folder else 0)
        mtime = calendar.timegm(e.time + (0, 0, 0))
        fields = _vint(file_flags) + _vint(len(e.data)) + _vint(e.mode if e.host == OS_UNIX else 0x20)
        fields += struct.pack("<I", mtime) + (b"" if e.blake2 else struct.pack("<I", zlib.crc32(e.data)))
        fields += _vint(0) + _vint(1 if e.host == OS_UNIX else 0) + _vint(len(e.name)) + e.name
        extra = b""
        if e.data and e.mode & 0o170000 == 0o120000:
            # File system redirection record: a Unix symbolic link to the entry's data.
            record = _vint(5) + _vint(1) + _vint(0) + _vint(len(e.data)) + e.data
            extra = _vint(len(record)) + record
            data = b""
            fields = _vint(file_flags) + _vint(0) + _vint(e.mode) + struct.pack("<II", mtime, 0)
            fields += _vint(0) + _vint(1) + _vint(len(e.name)) + e.name
        else:
            data = e.data
        if e.encrypted:
            record = _vint(1) + _vint(0) + _vint(0) + bytes([15]) + b"\x00" * 32
            extra += _vint(len(record)) + record
        if e.blake2:
            record = _vint(2) + _vint(0) + blake2sp(e.data)
            extra += _vint(len(record)) + record
        out += _block5(2, 0, fields, extra, data)
    return out + _block5(5, 0, _vint(0))
