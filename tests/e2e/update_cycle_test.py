#!/usr/bin/env python3
"""The whole update cycle of the built bundle with real processes, in one home folder that
starts empty: first run, a run with nothing to update, a newer core, a newer bootstrap, a
channel chosen in the preference file, and a core that fails and is reinstalled.

Usage: update_cycle_test.py BUILD_DIR/bundle_build.json
"""

import filecmp
import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures"))
import bundle_cycle  # noqa: E402

BUILD_DESCRIPTION = None
# The bundle's programs are served raw: compressing them, and unpacking them in a sanitizer
# build, takes minutes; the core and the runtime have LZMA sources.
BUNDLE_SOURCES = "never"
UPDATED = 3
CURRENT = 1


class UpdateCycle(unittest.TestCase):
    def setUp(self):
        self.build = bundle_cycle.Build(BUILD_DESCRIPTION)
        self.temp = tempfile.TemporaryDirectory(prefix="update-cycle-")
        self.product = bundle_cycle.Product(self.build, os.path.join(self.temp.name, "product"))
        self.backend = bundle_cycle.Backend(self.build, self.product.root, os.path.join(self.temp.name, "requests.log"))
        self.backend.__enter__()
        self.home = bundle_cycle.Home(self.build, os.path.join(self.temp.name, "home"))

    def tearDown(self):
        self.backend.stop()
        self.temp.cleanup()

    def start(self, fetches, status=0, address=None):
        """One run of the bundle; checks that it ended with `status` after `address` was
        fetched `fetches` times (UPDATED: by the bootstrap, the updater and the relaunched
        bootstrap; CURRENT: by the bootstrap alone)."""
        address = address or self.build.manifestUrl
        report = self.home.path("sample_core_report.json")
        if os.path.exists(report):
            os.remove(report)
        before = len(self.backend.requests())
        result = bundle_cycle.run(self.home, deadline=90)
        self.assertTrue(result.ended, "still running after 90 s:\n" + result.output)
        self.assertEqual(result.status, status, result.output)
        fetched = [line for line in result.output.splitlines() if line.strip() == address]
        self.assertEqual(len(fetched), fetches, result.output)
        self.requests = self.backend.requests()[before:]
        return result

    def assertCoreRan(self, release, bootstrap_version=None):
        report = self.home.report()
        self.assertIsNotNone(report, "the core wrote no report")
        self.assertEqual(report["coreRelease"], release)
        self.assertEqual(report["versionInfo"]["version"], bootstrap_version or self.build.buildNumber)
        self.assertEqual(report["javaExecutable"], self.home.path("runtime", "jre-x64", bundle_cycle.JAVA_IN_RUNTIME))
        self.assertTrue(os.access(report["javaExecutable"], os.X_OK))
        self.assertEqual(self.home.log_messages()[-1], "Launcher ended with 0")

    def assertInstalled(self, core, runtime):
        self.assertEqual(self.home.read("launcher", ".version"), core)
        self.assertEqual(self.home.read("runtime", "jre-x64", ".version"), runtime)

    def test_cycle(self):
        cores = self.build.cores
        self.product.core(cores["sample"], "core-1")
        self.product.runtime("jre-1")
        self.product.bootstrap(self.build.buildNumber, lzma=BUNDLE_SOURCES)

        # An empty home: the updater installs the core and the runtime, the bundle relaunches.
        self.start(fetches=UPDATED)
        self.assertCoreRan(1)
        self.assertInstalled("core-1", "jre-1")
        self.assertTrue(any(path.startswith("/objects/") for path in self.requests))

        # Nothing to update: one instance, the product manifest alone is fetched.
        self.start(fetches=CURRENT)
        self.assertCoreRan(1)
        self.assertEqual(self.requests, ["/" + self.build.manifestPath])

        # A newer core.
        self.product.core(cores["newer"], "core-2")
        self.start(fetches=UPDATED)
        self.assertCoreRan(2)
        self.assertInstalled("core-2", "jre-1")

        # A newer bootstrap: the bundle rewrites itself and the new bootstrap runs the core,
        # then counts as current.
        self.product.newer_bootstrap(lzma=BUNDLE_SOURCES)
        self.start(fetches=UPDATED)
        self.assertCoreRan(2, self.build.nextBuildNumber)
        self.assertTrue(filecmp.cmp(self.home.executable, self.build.nextBootstrap, shallow=False))
        self.assertTrue(os.access(self.home.executable, os.X_OK))
        self.assertTrue(filecmp.cmp(os.path.join(self.home.bundle, self.build.updater), self.build.nextUpdater,
                                    shallow=False))
        self.start(fetches=CURRENT)
        self.assertCoreRan(2, self.build.nextBuildNumber)

        # A channel in the preference file: its own product manifest is fetched and followed.
        beta = self.build.channel_manifest_path("beta")
        self.product.core(cores["sample"], "core-beta-1", channel="beta")
        self.product.runtime("jre-1", channel="beta")
        self.product.newer_bootstrap(channel="beta", lzma=BUNDLE_SOURCES)
        with open(self.home.path("launcher_settings.json"), "w", encoding="utf-8") as sink:
            json.dump({"channel": "beta"}, sink)
        self.start(fetches=UPDATED, address=self.build.baseUrl + beta)
        self.assertIn("/" + beta, self.requests)
        self.assertNotIn("/" + self.build.manifestPath, self.requests)
        self.assertCoreRan(1, self.build.nextBuildNumber)
        self.assertInstalled("core-beta-1", "jre-1")

        # A core that no longer loads: the run fails and removes the version files, so the
        # next run reinstalls the same releases and the core runs again.
        with open(self.home.path("launcher", "launcher.bundle", "Contents", "MacOS", "launcher"), "w") as sink:
            sink.write("not a library")
        self.start(fetches=CURRENT, status=1, address=self.build.baseUrl + beta)
        self.assertIsNone(self.home.report())
        self.assertInstalled(None, None)
        self.start(fetches=UPDATED, address=self.build.baseUrl + beta)
        self.assertCoreRan(1, self.build.nextBuildNumber)
        self.assertInstalled("core-beta-1", "jre-1")

    def cycle_with_a_folder_in_the_bundle(self, arguments, folder):
        """The bundle run with `arguments`, which name one of the launcher's folders relative to
        the application folder, so inside the bundle; the user's files put there survive a
        self-update byte for byte, and the bundle becomes the new release."""
        self.product.core(self.build.cores["sample"], "core-1")
        self.product.runtime("jre-1")
        self.product.bootstrap(self.build.buildNumber, lzma=BUNDLE_SOURCES)
        contents = os.path.join(self.home.bundle, "Contents")
        work = os.path.join(contents, "data") if "--workDir=data" in arguments else self.home.data
        result = bundle_cycle.run(self.home, arguments, deadline=90)
        self.assertEqual(result.status, 0, result.output)

        user = {"launcher_profiles.json": b'{"profiles": {}, "settings": {"channel": "release"}}\n',
                os.path.join("saves", "world1", "level.dat"): bytes(range(256)) * 40}
        for name, data in user.items():
            os.makedirs(os.path.dirname(os.path.join(contents, folder, name)), exist_ok=True)
            with open(os.path.join(contents, folder, name), "wb") as sink:
                sink.write(data)
        self.product.newer_bootstrap(lzma=BUNDLE_SOURCES)
        result = bundle_cycle.run(self.home, arguments, deadline=90)
        self.assertEqual(result.status, 0, result.output)

        for name, data in user.items():
            with open(os.path.join(contents, folder, name), "rb") as source:
                self.assertEqual(source.read(), data, name)
        self.assertTrue(filecmp.cmp(self.home.executable, self.build.nextBootstrap, shallow=False))
        self.assertTrue(filecmp.cmp(os.path.join(self.home.bundle, self.build.updater), self.build.nextUpdater,
                                    shallow=False))
        with open(os.path.join(work, "sample_core_report.json"), encoding="utf-8") as source:
            self.assertEqual(json.load(source)["versionInfo"]["version"], self.build.nextBuildNumber)

    def test_a_relative_work_folder_keeps_the_users_files_through_a_self_update(self):
        self.cycle_with_a_folder_in_the_bundle(["--workDir=data"], "data")

    def test_a_relative_temporary_folder_keeps_its_files_through_a_self_update(self):
        self.cycle_with_a_folder_in_the_bundle(["--tmpDir=tmp"], "tmp")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    BUILD_DESCRIPTION = sys.argv.pop(1)
    unittest.main(verbosity=2)
