#!/usr/bin/env python3
"""The demonstration that scripts/run starts once the build is ready: a sample product on the
loopback content backend at the built-in manifest address, and the application bundle run as a
first-time user would, in a fresh home folder. See the README for what each step shows.

Usage: demo.py BUILD_DIR KEY_FILE [--keep-home] [--runtime DIR] [--newer-core] [--plain]
"""

import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures"))
import bundle_cycle  # noqa: E402


def say(text=""):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


def echo(text):
    sys.stdout.write(text)
    sys.stdout.flush()


def java_version(program):
    """The first line the installed runtime's java answers to -version with."""
    try:
        answer = subprocess.run([program, "-version"], capture_output=True, text=True, timeout=20)
    except (OSError, subprocess.TimeoutExpired) as error:
        return "does not run: %s" % error
    lines = (answer.stderr + answer.stdout).strip().splitlines()
    return lines[0] if lines else "(no answer, exit status %d)" % answer.returncode


class Demo:
    def __init__(self, args):
        self.args = args
        self.build = bundle_cycle.Build(os.path.join(args.build_dir, "bundle_build.json"))
        self.folder = tempfile.mkdtemp(prefix="orvalinth-demo-")
        self.product = bundle_cycle.Product(self.build, os.path.join(self.folder, "product"))
        self.terminal = sys.stdout.isatty() and not args.plain
        self.shown_field = False

    def make_product(self):
        say("== The sample product (%s)" % self.product.root)
        say("   " + self.product.core(self.build.cores["sample"], "core-1"))
        say("   " + self.product.runtime("jre-1", self.args.runtime))
        say("   " + self.product.bootstrap(self.build.buildNumber))

    def start(self, title, home):
        say()
        say("== " + title)
        report = home.path("sample_core_report.json")
        if os.path.exists(report):
            os.remove(report)
        result = bundle_cycle.run(home, terminal=self.terminal, echo=echo, deadline=120)
        if not result.ended:
            raise bundle_cycle.Failure("the bundle was still running after 120 s; stopped it")
        fetches = result.addresses(self.build)
        if fetches == 1:
            outcome = "no update: the core was started at once"
        elif fetches >= 3:
            outcome = "the updater ran, then the bundle relaunched itself and started the core"
        else:
            outcome = "the product manifest was fetched %d times" % fetches
        say("-- exit status %d; %s" % (result.status, outcome))
        self.show_report(home)
        return result

    def show_report(self, home):
        report = home.report()
        if report is None:
            say("-- the launcher core did not run (no report in %s)" % home.data)
            return
        info = report["versionInfo"]
        say("-- the sample launcher core (build %s) reports:" % report["coreRelease"])
        say("   bootstrap version %s, revision %s, built %s" % (info["version"], info["commitHash"], info["buildTime"]))
        say("   calls:          %s" % ", ".join(report["calls"]))
        say("   game data:      %s" % report["gameDataDir"])
        say("   java:           %s" % report["javaExecutable"])
        say("   java -version:  %s" % java_version(report["javaExecutable"]))
        say("   manifest:       %s" % report["updateManifestURL"])
        say("   installed:      launcher-core %s, jre-x64 %s" % (
            (home.read("launcher", ".version") or "-"), (home.read("runtime", "jre-x64", ".version") or "-")))

    def leave_profiles(self, home):
        # The real launcher core keeps its profiles file in the data folder; the sample core
        # does not, so the demo leaves one, whose text the bootstrap logs as a sealed field.
        with open(home.path("launcher_profiles.json"), "w", encoding="utf-8") as sink:
            json.dump({"clientToken": os.urandom(16).hex(), "settings": {"channel": "release"}}, sink)
        say()
        say("-- left %s (with a client token), as the launcher core would" % home.path("launcher_profiles.json"))

    def show_logs(self, home):
        say()
        say("== Logs")
        reader = self.build.logReader
        for name in ("launcher_log.txt", "updater_log.txt"):
            path = home.path(name)
            if not os.path.exists(path):
                continue
            opened = subprocess.run([reader, "--key-file", self.args.key_file, path], capture_output=True, text=True)
            with open(path, encoding="utf-8", errors="replace") as source:
                sealed = source.read().count("[DATA]")
            shut = opened.stdout.count("[UNOPENED")
            say("   %s: %d sealed field(s), %d open with the demo key" % (path, sealed, sealed - shut))
            first = opened.stdout.find("launcher_profiles.json contents:")
            if first >= 0 and not self.shown_field:
                self.shown_field = True
                say("   for instance, opened: " + opened.stdout[first:].split("\n[", 1)[0].replace("\n", "\n     "))
        say("   The sealed fields are readable with the key pair made for this demo:")
        say("     %s --key-file %s \"%s\"" % (reader, self.args.key_file, home.path("launcher_log.txt")))
        if not self.args.keep_home:
            say("   (the home folder goes when the demo ends; --keep-home keeps it and its logs)")
        if not self.build.logPublicKey:
            say("   (this build has no KELMOR_LOG_PUBLIC_KEY, so its sealed fields hold no data)")

    def run(self):
        say("== Build %s: bootstrap build %s, bundle %s" % (self.args.build_dir, self.build.buildNumber, self.build.bundle))
        say("   reader key pair: %s (its public key is the build's KELMOR_LOG_PUBLIC_KEY)" % self.args.key_file)
        bundle_cycle.check_port(self.build)  # before anything is made; the backend checks again
        self.make_product()
        with bundle_cycle.Backend(self.build, self.product.root):
            say("== Content backend on %s, product manifest %s" % (self.build.baseUrl, self.build.manifestUrl))
            home = bundle_cycle.Home(self.build, os.path.join(self.folder, "home"))
            say("== Fresh home folder %s, the bundle copied to %s" % (home.folder, home.bundle))
            first = self.start("First run: the manifest address, the updater's progress, the relaunch, the core", home)
            self.leave_profiles(home)
            second = self.start("Second run: everything is current", home)
            results = [first, second]
            if self.args.newer_core:
                say()
                say("== A newer core is served")
                say("   " + self.product.core(self.build.cores["newer"], "core-2"))
                results.append(self.start("Third run: the newer core is installed and started", home))
        self.show_logs(home)
        return 0 if all(r.status == 0 for r in results) else 1

    def clean_up(self):
        if self.args.keep_home:
            say("== Kept: %s (home folder in %s)" % (self.folder, os.path.join(self.folder, "home")))
        else:
            shutil.rmtree(self.folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description="Run the bundle against a sample product.")
    parser.add_argument("build_dir")
    parser.add_argument("key_file")
    parser.add_argument("--keep-home", action="store_true", help="keep the home folder and the product")
    parser.add_argument("--runtime", help="serve this folder as the jre-x64 runtime")
    parser.add_argument("--newer-core", action="store_true", help="a third run that updates to a newer core")
    parser.add_argument("--plain", action="store_true", help="plain progress lines even on a terminal")
    args = parser.parse_args()
    args.key_file = os.path.abspath(args.key_file)
    # A stop request ends the demo through the same clean-up as any failure.
    signal.signal(signal.SIGTERM, lambda *unused: sys.exit(143))
    try:
        demo = Demo(args)
    except bundle_cycle.Failure as failure:
        say("error: %s" % failure)
        return 1
    try:
        status = demo.run()
        say("== Done" if status == 0 else "== A run failed (exit status above)")
        return status
    except bundle_cycle.Failure as failure:
        say("error: %s" % failure)
        return 1
    except KeyboardInterrupt:
        say("\nstopped")
        return 130
    finally:
        demo.clean_up()


if __name__ == "__main__":
    sys.exit(main())
