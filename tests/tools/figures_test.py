#!/usr/bin/env python3
"""The figures script reads what the benchmarks, the side-by-side and the rendering process show,
its table of the README's figures is the README's own words, and each of them is a measurement's.

Usage: figures_test.py <source root>
"""

import importlib.util
import os
import struct
import subprocess
import sys
import tempfile
import unittest
from unittest import mock

ROOT = None


def load_figures():
    spec = importlib.util.spec_from_file_location('figures', os.path.join(ROOT, 'tools', 'measure', 'figures.py'))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


# As tools/bench/side-by-side.sh prints it, with a build before the change under each photo.
SIDE_BY_SIDE = '''# 2026-12-11 10:00 UTC; load average 0.50 0.40 0.30 at start, 0.60 0.50 0.40 at end; rounds: 5; renderer: not printed
   photo |   Clarity 1     |   Dramatic 2    |      peak memory        | no-op CPU
      MP |    wall     CPU |    wall     CPU | ours MiB peer MiB ratio | ours/pipe
         | ours/peer (median of the rounds)  |                         |
    13.4 |    0.52    0.50 |    0.58    0.56 |     700     900    0.78 |       2.70
  before |    0.55    0.53 |    0.61    0.59 |     710     900    0.79 |       2.80
     3.3 |    0.95    0.85 |    0.99    0.90 |     350     205    1.71 |       3.40
    47.3 |    0.44    0.42 |    0.47    0.45 |    2100    3900    0.54 |       2.20
'''


# Two mappings of a process's /proc/PID/smaps for each kind: LLVM's library, another library,
# the program itself, a data file, anonymous memory.
SMAPS = '''7f0000000000-7f0000100000 r-xp 00000000 08:01 11 /usr/lib/x86_64-linux-gnu/libLLVM-15.so.1
Size:               1024 kB
Rss:               40960 kB
7f0000100000-7f0000200000 r--p 00100000 08:01 11 /usr/lib/x86_64-linux-gnu/libLLVM-15.so.1
Rss:               16384 kB
7f0000200000-7f0000300000 r-xp 00000000 08:01 12 /usr/lib/x86_64-linux-gnu/libc.so.6
Rss:                2048 kB
7f0000300000-7f0000400000 r-xp 00000000 08:01 13 /usr/lib/x86_64-linux-gnu/dri/swrast_dri.so
Rss:               10240 kB
VmFlags: rd ex mr mw me
5600000000-5600100000 r-xp 00000000 08:01 14 /build/release/app/tavorin-render
Rss:                5120 kB
7f0000500000-7f0000600000 r--p 00000000 08:01 15 /root/.cache/mesa_shader_cache/index
Rss:                1024 kB
7f0000600000-7f0000700000 rw-p 00000000 00:00 0
Rss:              204800 kB
7f0000700000-7f0000800000 rw-p 00000000 00:00 0 [heap]
Rss:               61440 kB
'''


def jpeg_segment(marker, body):
    return bytes([0xFF, marker]) + struct.pack('>H', len(body) + 2) + body


def report(*runs):
    return {'benchmarks': list(runs)}


class Figures(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.figures = load_figures()

    def test_every_readme_figure_it_quotes_is_in_the_readme(self):
        with open(os.path.join(ROOT, 'README.md'), encoding='utf-8') as f:
            readme = f.read()
        self.assertEqual(self.figures.missing_from_readme(readme), [])
        # A figure changed in the README and not in the table is caught, across line breaks too.
        phrase = self.figures.README['preview']
        broken = phrase.replace(' ', '\n ', 1)
        self.assertNotIn(phrase, self.figures.missing_from_readme(broken))
        self.assertIn(phrase, self.figures.missing_from_readme(broken.replace('about', 'nearly')))

    def test_every_readme_figure_is_printed_by_exactly_one_measurement_and_every_printed_one_is_in_the_table(self):
        printed = [figure for _, _, _, figures in self.figures.MEASUREMENTS for figure in figures]
        self.assertEqual(sorted(printed), sorted(set(printed)))
        self.assertEqual(set(printed), set(self.figures.README))
        self.assertTrue(all(runs in ('quick', 'full', 'asked') for _, runs, _, _ in self.figures.MEASUREMENTS))

    def test_the_clean_test_run_is_made_only_when_asked_for_by_name(self):
        chosen = self.figures.chosen_measurements
        self.assertNotIn('test-run', chosen(False, None))
        self.assertNotIn('test-run', chosen(True, None))
        self.assertIn('peer', chosen(False, None))
        self.assertNotIn('peer', chosen(True, None))
        self.assertIn('refusal', chosen(True, None))
        self.assertEqual(chosen(True, 'test-run,refusal'), ['test-run', 'refusal'])

    def test_the_resident_libraries_are_the_shared_objects_pages_and_the_code_generator_llvms(self):
        self.assertEqual(self.figures.resident_libraries(SMAPS), (68.0, 56.0))
        self.assertEqual(self.figures.resident_libraries(''), (0, 0))

    def test_a_jpeg_made_to_declare_a_size_changes_only_its_frame_header(self):
        frame = struct.pack('>BHHB', 8, 40, 30, 3) + bytes(9)
        table = jpeg_segment(0xC4, bytes(20))
        for marker in (0xC0, 0xC2, 0xC9, 0xCA):
            jpeg = b'\xff\xd8' + jpeg_segment(0xE0, b'JFIF\0' + bytes(9)) + table + jpeg_segment(marker, frame)
            jpeg += jpeg_segment(0xDA, bytes(10)) + b'\x12\x34\xff\xd9'
            declared = self.figures.jpeg_declaring(jpeg, 16000, 12000)
            at = jpeg.index(bytes([0xFF, marker]))
            self.assertEqual(struct.unpack('>HH', declared[at + 5:at + 9]), (12000, 16000))
            self.assertEqual(declared[:at + 5] + declared[at + 9:], jpeg[:at + 5] + jpeg[at + 9:])
        with self.assertRaises(self.figures.Failure):
            self.figures.jpeg_declaring(b'\xff\xd8' + table + b'\xff\xd9', 16000, 12000)

    def test_the_clean_test_run_runs_the_test_script_in_a_clone_without_the_compiler_cache(self):
        with tempfile.TemporaryDirectory() as folder:
            source, work = os.path.join(folder, 'source'), os.path.join(folder, 'work')
            os.makedirs(os.path.join(source, 'tools'))
            os.makedirs(work)
            # A stand-in test script: three megabytes of build and the environment it was given.
            script = os.path.join(source, 'tools', 'test.sh')
            with open(script, 'w', encoding='ascii') as f:
                f.write('#!/bin/sh\nset -e\nmkdir -p build/asan\nhead -c 3000000 /dev/zero > build/asan/blob\n'
                        'env > build/asan/environment\n[ -z "$FAIL" ]\n')
            os.chmod(script, 0o755)
            git = ['git', '-C', source, '-c', 'user.name=t', '-c', 'user.email=t@example.org']
            subprocess.run(['git', 'init', '--quiet', source], check=True)
            subprocess.run(git + ['add', '.'], check=True)
            subprocess.run(git + ['commit', '--quiet', '-m', 'stand-in'], check=True)
            cache = {'CMAKE_CXX_COMPILER_LAUNCHER': 'ccache', 'CMAKE_C_COMPILER_LAUNCHER': 'ccache',
                     'CCACHE_DIR': os.path.join(folder, 'cache')}
            with mock.patch.dict(os.environ, cache):
                seconds, size = self.figures.clean_test_run(source, work)
            self.assertGreater(seconds, 0)
            self.assertGreaterEqual(size, 3000000)
            self.assertLess(size, 4000000)
            self.assertFalse(os.path.exists(os.path.join(source, 'build')))
            with open(os.path.join(work, 'clone', 'build', 'asan', 'environment'), encoding='utf-8') as f:
                environment = f.read().splitlines()
            self.assertIn('CCACHE_DISABLE=1', environment)
            self.assertEqual([line for line in environment if 'LAUNCHER' in line or 'CCACHE_DIR' in line], [])
            # A failing test run is a failed measurement, with the end of what it said.
            os.makedirs(os.path.join(folder, 'again'))
            with mock.patch.dict(os.environ, {'FAIL': '1'}):
                with self.assertRaisesRegex(self.figures.Failure, 'test.sh failed'):
                    self.figures.clean_test_run(source, os.path.join(folder, 'again'))

    def test_the_side_by_side_rows_come_smallest_photo_first_without_the_before_rows(self):
        rows = self.figures.side_by_side_rows(SIDE_BY_SIDE)
        self.assertEqual([row['mp'] for row in rows], [3.3, 13.4, 47.3])
        self.assertEqual(rows[1]['dramatic_wall'], 0.58)
        self.assertEqual(rows[1]['dramatic_cpu'], 0.56)
        self.assertEqual(rows[0]['memory'], 1.71)
        self.assertEqual(rows[2]['noop'], 2.20)
        self.assertEqual(self.figures.side_by_side_rows('side-by-side: no table\n'), [])

    def test_a_benchmark_figure_is_the_median_of_its_repetitions_else_each_run_of_that_name(self):
        repeated = report(
            {'run_name': 'PreviewFrame/1/min_time:2.000/real_time', 'run_type': 'aggregate',
             'aggregate_name': 'mean', 'fps': 50.0},
            {'run_name': 'PreviewFrame/1/min_time:2.000/real_time', 'run_type': 'aggregate',
             'aggregate_name': 'median', 'fps': 52.0},
            {'run_name': 'PreviewFrame/10/min_time:2.000/real_time', 'run_type': 'aggregate',
             'aggregate_name': 'median', 'fps': 99.0})
        self.assertEqual(self.figures.bench_values(repeated, 'PreviewFrame/1/', 'fps'), [52.0])
        single = report(
            {'run_name': 'CameraStart/iterations:5/real_time', 'run_type': 'iteration', 'real_time': 900.0},
            {'run_name': 'CameraModeChange/iterations:63/real_time', 'run_type': 'iteration', 'real_time': 40.0,
             'later p50 ms': 30.0})
        self.assertEqual(self.figures.bench_values(single, 'CameraStart', 'real_time'), [900.0])
        self.assertEqual(self.figures.bench_values(single, 'CameraModeChange', 'later p50 ms'), [30.0])
        self.assertEqual(self.figures.bench_values(single, 'CameraStart', 'later p50 ms'), [])

    def test_a_scattered_figure_says_its_median_range_and_count(self):
        self.assertEqual(self.figures.spread([120, 55, 76], 'ms', 0), '76 ms (55-120 of 3)')
        self.assertEqual(self.figures.spread([1.25], 's', 2), '1.25 s')
        self.assertEqual(self.figures.spread([], 's'), 'nothing measured')


if __name__ == '__main__':
    ROOT = sys.argv.pop(1)
    unittest.main()
