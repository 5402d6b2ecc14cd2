#!/usr/bin/env python3
"""scripts/install-deps as a first-time user meets it.

apt runs for real, but on a private state: a copy of the machine's dpkg status (so every
package it is asked for is already installed and nothing is downloaded or unpacked), no
package sources (so `apt-get update` needs no network) and no configuration parts. Which
packages count as missing is told by a stand-in `dpkg-query`; a stand-in `apt-get` notes each
call before handing it to the real one.

Usage: install_deps_test.py [unittest arguments, e.g. a test class name]
"""

import fcntl
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.normpath(os.path.join(HERE, "..", "..", "scripts", "install-deps"))
REAL_APT_GET = shutil.which("apt-get")


def write_executable(path, text):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, 0o755)


class Scene:
    """A private apt state and the stand-in commands, in a temporary folder."""

    def __init__(self, root, real_apt):
        self.root = root
        state = os.path.join(root, "state")
        self.dpkg_dir = os.path.join(state, "dpkg")
        self.lists_dir = os.path.join(state, "lists")
        for folder in (self.dpkg_dir, os.path.join(self.lists_dir, "partial"),
                       os.path.join(root, "cache", "archives", "partial"),
                       os.path.join(root, "etc", "apt.conf.d"), os.path.join(root, "etc", "sources.list.d"),
                       os.path.join(root, "etc", "preferences.d"), os.path.join(root, "log")):
            os.makedirs(folder)
        shutil.copyfile("/var/lib/dpkg/status", os.path.join(self.dpkg_dir, "status"))
        open(os.path.join(root, "etc", "sources.list"), "w").close()
        self.apt_config = os.path.join(root, "apt.conf")
        with open(self.apt_config, "w") as f:
            f.write(f'Dir::Etc "{root}/etc/";\n'
                    f'Dir::State "{state}/";\n'
                    f'Dir::State::status "{self.dpkg_dir}/status";\n'
                    f'Dir::State::lists "{self.lists_dir}/";\n'
                    f'Dir::Cache "{root}/cache/";\n'
                    f'Dir::Log "{root}/log/";\n')
        self.calls = os.path.join(root, "calls")
        bin_dir = os.path.join(root, "bin")
        os.makedirs(bin_dir)
        # The packages named in MISSING are reported as not installed.
        write_executable(os.path.join(bin_dir, "dpkg-query"),
                         '#!/bin/sh\nfor package; do :; done\n'
                         'case " $MISSING " in *" $package "*) exit 1 ;; esac\n'
                         'printf "install ok installed"\n')
        run_real = f'"{REAL_APT_GET}" "$@"; rc=$?' if real_apt else "rc=1"
        write_executable(os.path.join(bin_dir, "apt-get"),
                         f'#!/bin/sh\n{run_real}\necho "apt-get $* -> $rc" >>"{self.calls}"\nexit $rc\n')
        if not real_apt:
            for name in ("apt-config", "apt", "sudo"):
                write_executable(os.path.join(bin_dir, name), f'#!/bin/sh\necho "{name} $*" >>"{self.calls}"\nexit 1\n')
        self.env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ["PATH"], APT_CONFIG=self.apt_config)

    def start(self, missing):
        env = dict(self.env, MISSING=" ".join(missing))
        return Run(subprocess.Popen(["bash", SCRIPT], env=env, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True))

    def recorded_calls(self):
        if not os.path.exists(self.calls):
            return []
        with open(self.calls) as f:
            return f.read().splitlines()


class Run:
    """A running install-deps whose output lines are read as they come."""

    def __init__(self, process):
        self.process = process
        self.lines = []
        self._queue = queue.Queue()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for line in self.process.stdout:
            self._queue.put(line.rstrip("\n"))
        self._queue.put(None)

    def wait_for_line(self, start, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            try:
                line = self._queue.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                break
            if line is None:
                break
            self.lines.append(line)
            if line.startswith(start):
                return True
        return False

    def finish(self, seconds):
        try:
            code = self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.process.kill()
            code = self.process.wait()
        self._reader.join(timeout=5)
        self.process.stdout.close()
        while not self._queue.empty():
            line = self._queue.get()
            if line is not None:
                self.lines.append(line)
        return code


class Held:
    """An fcntl write lock on a file, as apt and dpkg take it, until the block ends."""

    def __init__(self, path):
        self.path = path

    def __enter__(self):
        self.fd = os.open(self.path, os.O_RDWR | os.O_CREAT, 0o640)
        fcntl.lockf(self.fd, fcntl.LOCK_EX)
        return self

    def release(self):
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None

    def __exit__(self, *exc):
        self.release()


class EverythingInstalled(unittest.TestCase):
    def test_a_machine_with_every_package_makes_no_apt_call_and_prints_nothing(self):
        with tempfile.TemporaryDirectory(prefix="install-deps-") as folder:
            scene = Scene(folder, real_apt=False)
            run = scene.start(missing=[])
            self.assertEqual(run.finish(30), 0)
            self.assertEqual(run.lines, [])
            self.assertEqual(scene.recorded_calls(), [])


@unittest.skipUnless(REAL_APT_GET and os.geteuid() == 0 and os.path.exists("/var/lib/dpkg/status"),
                     "needs apt and root (as non-root the script would go through sudo, which drops APT_CONFIG)")
class HeldLocks(unittest.TestCase):
    # dpkg's two locks, which apt-get install takes, and the lists lock of apt-get update.
    def test_a_held_lock_is_waited_for_with_a_message_and_the_install_goes_on_once_it_is_free(self):
        for name in ("dpkg/lock-frontend", "dpkg/lock", "lists/lock"):
            with self.subTest(lock=name), tempfile.TemporaryDirectory(prefix="install-deps-") as folder:
                scene = Scene(folder, real_apt=True)
                self.check_waits_for(scene, os.path.join(folder, "state", name))

    def check_waits_for(self, scene, lock):
        with Held(lock) as held:
            run = scene.start(missing=["coreutils"])
            self.assertTrue(run.wait_for_line("waiting for " + lock + ", held by process " + str(os.getpid()), 30),
                            run.lines)
            time.sleep(1.5)
            self.assertIsNone(run.process.poll(), "ended while the lock was held: " + "\n".join(run.lines))
            held.release()
            code = run.finish(60)
        self.assertEqual(code, 0, "\n".join(run.lines))
        self.assertIn("the package locks are free, going on", run.lines)
        calls = scene.recorded_calls()
        self.assertEqual(len(calls), 2, calls)
        self.assertTrue(calls[0].endswith(" update -> 0"), calls)
        self.assertTrue(calls[1].endswith(" install -y --no-install-recommends coreutils -> 0"), calls)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[1:])
