#pragma once
// How long the system's requests may take: the one place that sets these figures.
//
// A request must end by itself whatever its server does (never accepts, accepts and says
// nothing, stalls a handshake, or sends without end just fast enough). Every request has the
// connection limit and the low-speed rule; a request that is small by nature (a manifest) has a
// total limit as well. Downloads have no total limit: a big file on a slow link may take hours,
// and their stated size already bounds what they may send.
//
// The manifest limits are set against the largest document on a slow link, so a real slow link
// still works. The largest release manifest is the Java runtime's: a few thousand entries of
// about 300 bytes each (path, two downloads with SHA-1, size and address), so about 1-2 MB of
// JSON. At 17 KB/s (about 140 kbit/s, an old mobile link) 2 MB takes two minutes. A product
// manifest holds a few dozen releases of about 250 bytes each, tens of kilobytes at most.
#include <cstdint>

namespace kelmor::net::limits {

// From the first try to an established connection: name resolution, the TCP handshake and,
// for https, the TLS handshake. Room for three lost connection attempts (sent again after 1, 3
// and 7 seconds) and a slow name server, far below libcurl's own 300 seconds.
inline constexpr std::int64_t connectMs = 20'000;

// A transfer slower than this many bytes per second for this many seconds ends as timed out.
inline constexpr long lowSpeedBytesPerSecond = 30;
inline constexpr long lowSpeedSeconds = 60;

// The product manifest, fetched once per start while the bootstrap shows no window: tens of
// kilobytes need under 2 KB/s to arrive in time.
inline constexpr std::int64_t productManifestMs = 30'000;

// One transfer of a release manifest (see above: 2 MB at 17 KB/s).
inline constexpr std::int64_t releaseManifestTransferMs = 120'000;
// A release manifest that fails or mismatches is fetched again, three times at most.
inline constexpr int releaseManifestTransfers = 4;
// So the release manifest step of one update ends within eight minutes whatever the server does.
inline constexpr std::int64_t releaseManifestWorstCaseMs = releaseManifestTransferMs * releaseManifestTransfers;

}  // namespace kelmor::net::limits
