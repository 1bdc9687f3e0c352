"""cuopr.records against include/cuopr/records.h: every record, field, offset, width, form and
size of the one is in the other, and the storage forms put and get the bytes the header says."""
import math
import pathlib
import re
import unittest

from cuopr import records

HEADER = pathlib.Path(__file__).resolve().parents[3] / "include" / "cuopr" / "records.h"


def header_layout():
    defines = dict(re.findall(r"^#define (CUOPR_\w+) (\S+)", HEADER.read_text(), re.MULTILINE))
    layout = {}
    for name in records.RECORDS:
        fields = {}
        for define, value in defines.items():
            match = re.fullmatch(f"CUOPR_{name}_(\\w+)_(OFFSET|WIDTH|FORM)", define)
            if match and match[1] != "MIN":
                fields.setdefault(match[1], {})[match[2]] = value
        layout[name] = ({f: records.Field(int(v["OFFSET"]), int(v["WIDTH"]), v["FORM"].removeprefix("CUOPR_FORM_"))
                         for f, v in fields.items()},
                        int(defines[f"CUOPR_{name}_MIN_SIZE"]), int(defines[f"CUOPR_{name}_SIZE"]))
    return layout


class RecordsTest(unittest.TestCase):
    def test_the_layout_is_the_headers(self):
        for name, (fields, min_size, size) in header_layout().items():
            with self.subTest(record=name):
                record = records.RECORDS[name]
                self.assertEqual(record.fields, fields)
                self.assertEqual((record.min_size, record.size), (min_size, size))

    def test_the_storage_forms(self):
        buffer = bytearray(records.MSP.size)
        records.put_real(buffer, records.MSP.CUOTA, -2.5)
        self.assertEqual(buffer[167:175], bytes.fromhex("00000000000004c0"))
        records.put_long(buffer, records.MSP.PER_I, -2)
        self.assertEqual(buffer[145:149], b"\xfe\xff\xff\xff")
        records.put_date(buffer, records.MSP.F_ULT_INT, (31, 1, 2023))
        self.assertEqual(buffer[161:165], bytes([31, 1, 0xE7, 0x07]))
        self.assertEqual(records.get_date(buffer, records.MSP.F_ULT_INT), (31, 1, 2023))
        self.assertEqual(records.put_nul_text(buffer, records.MSP.CLASE, b"AV"), 1)
        self.assertEqual(records.get_nul_text(buffer, records.MSP.CLASE), b"A")
        rru = bytearray(b"x" * records.RRU.size)
        records.put_fixed_text(rru, records.RRU.TEXTO, b" line ")
        self.assertEqual(rru[:7] + rru[1499:], b" line  " + b" xxxx")
        self.assertEqual(records.get_fixed_text(rru, records.RRU.TEXTO), b" line")
        with self.assertRaises(Exception):
            records.put_long(buffer, records.MSP.PER_I, 2 ** 31)
        records.put_real(buffer, records.MSP.I, math.inf)
        self.assertEqual(records.get_real(buffer, records.MSP.I), math.inf)


if __name__ == "__main__":
    unittest.main()
