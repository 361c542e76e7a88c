#!/usr/bin/env python3
"""Writes cases.csv: the 6-bit multiplexer's 64 cases.

Two address bits a1 a0 choose one of four data bits d0..d3; the output is the
chosen bit: out = d[2*a1 + a0]. Every combination of the six inputs is a case.
"""
import itertools
import pathlib

def main():
    lines = ["a1,a0,d0,d1,d2,d3,out"]
    for a1, a0, *data in itertools.product((0, 1), repeat=6):
        out = data[2 * a1 + a0]
        lines.append(",".join(str(bit) for bit in (a1, a0, *data, out)))
    path = pathlib.Path(__file__).with_name("cases.csv")
    path.write_text("\n".join(lines) + "\n")

if __name__ == "__main__":
    main()
