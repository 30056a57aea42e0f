#!/usr/bin/env python3
"""Writes the fuzz inputs of the mended host-array faults into tests/fuzz/corpus/<target>/.

Each input is spelled in the decoder's own terms (tests/fuzz/fuzz_input.h): Range, Count, Index,
Bool, Value and raw integers, in the order the target reads them. Before the mends each of these
inputs crashed, overflowed or tripped a sanitizer; the corpus replay keeps them refused.
Run from anywhere: python3 tests/fuzz/make_fault_inputs.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


class Enc:
    def __init__(self):
        self.b = bytearray()

    def byte(self, v):
        self.b.append(v & 0xFF)
        return self

    def range(self, lo, hi, v):  # Range(lo, hi) == v
        span = hi - lo + 1
        if span <= 256:
            return self.byte(v - lo)
        self.b += struct.pack("<I", v - lo)
        return self

    def bool(self, v):
        return self.byte(1 if v else 0)

    def count(self, v):  # Count(smallMax): small, -1 - b, INT_MIN, INT_MAX + 1
        if v == "INT_MIN":
            return self.byte(14)
        if v == "INT_MAX+1":
            return self.byte(15).byte(1)
        if v < 0:
            return self.byte(13).byte(-1 - v)
        assert v < 13
        return self.byte(v)

    def index(self, lo, v):  # Index(lo, hi) with a value inside, or a limit
        if v == "INT_MIN":
            return self.byte(12)
        if v == "INT_MAX":
            return self.byte(13)
        return self.byte(0).byte(v - lo)

    def index_past(self, k):  # Index(lo, hi) == hi + 1 + k
        return self.byte(14).byte(k)

    def value(self, v):  # Value() == small integer v
        return self.byte((v + 16) * 8)

    def raw_i64(self, v):
        self.b += struct.pack("<q", v)
        return self

    def offset_small(self, v):  # dense Offset() == v (small)
        return self.range(0, 9, 4).range(0, 4, v)


def write(target, name, enc):
    d = os.path.join(HERE, "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "fault-" + name), "wb") as f:
        f.write(bytes(enc.b))


def sorted_starts(e, starts_steps, last_is_nnz):
    for step in starts_steps:
        e.range(0, 3, step)
    e.bool(last_is_nnz)


# CSR arrays {0, 2, 0} with a null column array: the last row start equals the first.
e = Enc().range(0, 6, 0).count(2).count(3)
e.range(0, 12, 2).range(0, 7, 1).range(0, 3, 0)  # nnz 2, base 0, unsorted starts
e.index(0, 0).index(0, 2).index(0, 0)
for inner in (0, 1):
    e.range(0, 5, 1).range(0, 3, inner + 1).value(1)
e.byte(0x01)  # null column indices
write("sparse", "csr-null-columns-last-start-equals-first", e)

# A 1 x 2 CSR matrix holding (0, 1), then Insert(0, 1) twice.
e = Enc().range(0, 6, 0).count(1).count(2)
e.range(0, 12, 1).range(0, 7, 1).range(0, 3, 1)  # nnz 1, base 0, sorted
sorted_starts(e, [1, 0], True)
e.range(0, 5, 1).range(0, 2, 2).value(1)  # column 1
e.byte(0)
e.range(0, 4, 2)
for _ in range(2):
    e.index(0, 0).index(0, 1)
write("sparse", "csr-insert-at-stored-position", e)

# SetFromUpperTriangleCOO with a row index of INT_MIN and base 1.
e = Enc().range(0, 6, 0).count("INT_MIN").count(0)
e.range(0, 12, 0).range(0, 7, 1).range(0, 3, 1)
sorted_starts(e, [0], False)
e.byte(0)
e.range(0, 4, 0)  # no insertions
e.range(0, 6, 1).index(-1, "INT_MIN").index(-1, 0).value(1)
e.range(0, 2, 1).range(0, 4, 2).range(0, 4, 2)
write("sparse", "upper-triangle-int-min-index", e)

# CSC column starts {0, 2} announcing two entries where nnz is 0 (no row index array).
e = Enc().range(0, 6, 1).count(3).count(1)
e.range(0, 12, 0).range(0, 7, 1).range(0, 3, 0)
e.index(0, 0).index_past(1)
e.byte(0)
write("sparse", "csc-starts-beyond-nnz", e)

# A 3 x 0 CSC matrix made uncompressed and compressed again.
e = Enc().range(0, 6, 1).count(3).count(0)
e.range(0, 12, 0).range(0, 7, 1).range(0, 3, 1)
sorted_starts(e, [0], False)
e.byte(0)
e.range(0, 5, 2).range(0, 4, 0).range(0, 4, 1)
write("sparse", "csc-no-columns-compress-round-trip", e)

# Reserve with negative per-column counts on an empty 2 x 2 CSC matrix.
e = Enc().range(0, 6, 1).count(2).count(2)
e.range(0, 12, 0).range(0, 7, 1).range(0, 3, 1)
sorted_starts(e, [0, 0, 0], False)
e.byte(0)
e.range(0, 5, 1).range(0, 4, 2).range(0, 7, 2).index(-2, -1).index(-2, -1)
write("sparse", "csc-reserve-negative-counts", e)

# LLONG_MIN + (-5) in the integer CSC instance.
e = Enc().range(0, 6, 2).range(1, 3, 1)
e.range(0, 6, 1).range(0, 0, 0).range(0, 0, 0).bool(True).raw_i64(-(2 ** 63))
e.range(0, 6, 1).range(0, 0, 0).range(0, 0, 0).bool(False).range(-9, 9, -5)
e.bool(False).range(-3, 3, 0)
write("sparse", "integer-sum-overflow", e)

# A triplet list with -1 rows (the unsigned instance's count of a negative number), converted.
e = Enc().range(0, 6, 3).range(0, 1, 0).count(-1).count(2)
e.range(0, 8, 0).range(0, 3, 1)
e.range(0, 3, 0).range(0, 5, 1).range(0, 1, 0)  # no appends; output base 0
e.range(0, 1, 0)
write("sparse", "coo-vector-negative-row-count", e)

# Dense: SegmentFill with an offset of 2^62; row 1 and ScaleRow(2^62) of a 2 x 0 matrix.
def dense_prefix():
    e = Enc().range(0, 5, 4)
    for _ in range(4):
        e.value(1)
    e.range(0, 5, 3)
    for _ in range(3):
        e.value(1)
    e.range(0, 4, 2).range(0, 4, 0).value(1)  # x: 2 x 0
    e.range(0, 4, 1).range(0, 4, 1).value(1).value(1)  # a: 1 x 1
    return e

e = dense_prefix().range(0, 2, 0).range(0, 9, 0)
e.range(0, 9, 0).offset_small(1).offset_small(0).offset_small(1)
write("dense", "segment-fill-offset-2-62", e)

e = dense_prefix().range(0, 2, 1).range(0, 24, 0).offset_small(1)
write("dense", "row-of-a-matrix-without-columns", e)

e = dense_prefix().range(0, 2, 1).range(0, 24, 10).range(0, 9, 0)
write("dense", "scale-row-offset-2-62", e)
