/*
 * Routes callers to the single process log. Functions that touch it check isAlive first, since
 * static destruction may already have ended it. Installing a destination clears isDefault, which
 * isOpen() reports inverted.
 */
#include "logging/Log.h"

#include "logging/ProcessLog.h"
#include "logging/ReaderKey.h"

namespace logging {

LogStream log(Severity severity, std::string_view file, unsigned int line) {
    // Returns before any head is composed, though the caller's streamed arguments are still
    // evaluated.
    if (severity == Severity::Debug) return LogStream();
    return LogStream(severity, file, line);
}

void ensureInitialized() {
    if (detail::isAlive.load(std::memory_order_acquire)) detail::processLog();
}

void open(LogHandle& other) {
    if (!detail::isAlive.load(std::memory_order_acquire)) return;
    detail::processLog().logSystem = other;
    detail::isDefault.store(false, std::memory_order_release);
}

LogHandle* share() {
    if (!detail::isAlive.load(std::memory_order_acquire)) return nullptr;
    return &detail::processLog().logSystem;
}

bool isOpen() {
    return !detail::isDefault.load(std::memory_order_acquire);
}

void setLogHandler(LineHandler handler) {
    if (!detail::isAlive.load(std::memory_order_acquire)) return;
    detail::ProcessLog& log = detail::processLog();
    if (log.logSystem) log.logSystem->setHandler(std::move(handler));
    detail::isDefault.store(false, std::memory_order_release);
}

void resetLogHandler() {
    if (!detail::isAlive.load(std::memory_order_acquire)) return;
    detail::ProcessLog& log = detail::processLog();
    // setLogHandler leaves defaultLogHandler alone, so this can undo it. isDefault stays as it
    // was.
    if (log.logSystem) log.logSystem->setHandler(log.defaultLogHandler);
}

void overrideReaderPublicKey(std::string publicKeyHex) {
    if (!detail::isAlive.load(std::memory_order_acquire)) return;
    // Sealing happens when a hidden line ends, so lines still being built use the new key.
    detail::processLog().sealer.setReaderPublicKey(std::move(publicKeyHex));
}

}  // namespace logging
