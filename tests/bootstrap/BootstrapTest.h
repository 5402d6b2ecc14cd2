#pragma once
// The fixture of the end-to-end tests: a sandboxed bundle (BootstrapSandbox.h) and the loopback
// content backend on the built-in manifest address's port, serving a product manifest that the
// test chooses.
#include <gtest/gtest.h>
#include <json/value.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SampleCoreBundles.h"
#include "application/BuildConfig.h"
#include "tests/bootstrap/BootstrapSandbox.h"
#include "tests/fixtures/content_backend_process.h"

namespace bootstrap_test {

// The version names the product manifest offers; an absent one leaves its component out.
struct Offered {
    std::optional<std::string> bootstrap = std::string(BuildConfig.version);
    std::optional<std::string> core = std::string("core-1");
    std::optional<std::string> runtime = std::string("jre-1");
};

// The strings of a JSON array from the core's report, in order.
inline std::vector<std::string> texts(const Json::Value& array) {
    std::vector<std::string> out;
    for (const auto& item : array) out.push_back(item.asString());
    return out;
}

class BootstrapTest : public ::testing::Test {
protected:
    void startBackend() {
        backend_ = std::make_unique<fixtures::ContentBackendProcess>(KELMOR_FIXTURES_DIR, std::vector<std::string>{},
                                                                     builtInManifestPort());
        ASSERT_TRUE(backend_->running()) << "port " << builtInManifestPort() << " is taken";
    }

    std::string builtInAddress() const { return BuildConfig.updateManifestURL; }

    void serve(const Offered& offered) const { serveText(productManifest(offered)); }
    void serveText(const std::string& text) const {
        sandbox().writeFile(backend_->root() + "/" + builtInManifestPath(), text);
    }

    std::string productManifest(const Offered& offered) const {
        std::string text = "{";
        const auto add = [&](const char* component, const std::optional<std::string>& version) {
            if (!version) return;
            if (text.size() > 1) text += ",";
            text += std::string("\"") + component + "\":[" + releaseEntry(*version) + "]";
        };
        add("launcher-bootstrap", offered.bootstrap);
        add("launcher-core", offered.core);
        add("jre-x64", offered.runtime);
        return text + "}";
    }

    // The installed state the default offer finds current: the sample core, a runtime with its
    // java executable (the core is handed its path, which must exist) and both version files.
    void installCurrent(const std::string& core = "core-1", const std::string& runtime = "jre-1",
                        const std::string& coreBundle = sample_core::bundles::sample) const {
        installIn(sandbox().dataFolder(), core, runtime, coreBundle);
    }
    void installIn(const std::string& gameData, const std::string& core = "core-1",
                   const std::string& runtime = "jre-1",
                   const std::string& coreBundle = sample_core::bundles::sample) const {
        sandbox().installCore(coreBundle, gameData + "/launcher");
        sandbox().writeFile(gameData + "/launcher/.version", core);
        sandbox().writeFile(gameData + "/runtime/jre-x64/.version", runtime);
        sandbox().writeFile(gameData + "/runtime/jre-x64/jre.bundle/Contents/Home/bin/java", "#!/bin/sh\n");
    }

    std::string canonical(const std::string& path) const { return std::filesystem::canonical(path).string(); }
    // The log file's messages without the network queues' own lines, which the error client's
    // queue writes while the program's static objects are made and destroyed.
    std::vector<std::string> log() const {
        std::vector<std::string> messages;
        for (std::string& m : logMessages(sandbox().readFile(sandbox().logFile()).value_or("")))
            if (m.rfind("NetQueue: ", 0) != 0) messages.push_back(std::move(m));
        return messages;
    }

    // The sandbox of the test; a case of a table starts with a fresh one.
    BootstrapSandbox& sandbox() const { return *sandbox_; }
    void freshSandbox(BootstrapSandbox::Updater updater = BootstrapSandbox::Updater::StandIn) {
        sandbox_.reset();
        sandbox_ = std::make_unique<BootstrapSandbox>(updater);
    }

    std::unique_ptr<BootstrapSandbox> sandbox_ = std::make_unique<BootstrapSandbox>();
    std::unique_ptr<fixtures::ContentBackendProcess> backend_;

private:
    std::string releaseEntry(const std::string& version) const {
        const std::string url = backend_ ? backend_->url("manifests/" + version + ".json") : std::string("http://x/");
        return "{\"availability\":{\"group\":0,\"progress\":100},\"manifest\":{\"sha1\":\"" + std::string(40, 'a') +
               "\",\"size\":2,\"url\":\"" + url + "\"},\"version\":{\"name\":\"" + version + "\",\"released\":\"\"}}";
    }
};

}  // namespace bootstrap_test
