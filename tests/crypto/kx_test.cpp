/*
 * Tests the one-packet key exchange, in which a sender who knows the reader's public key makes a
 * packet and a pair of session keys, and the reader derives the matching pair from that packet.
 * Known answers fix the receiver's side through the public functions. The sender's side draws a
 * fresh secret on each call, so its known answers need the internal entry points and are built
 * only when KELMOR_CRYPTO_INTERNALS is set. The remaining tests cover refused inputs and the
 * agreement of freshly made keys.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "crypto/hydrogen.h"
#include "tests/crypto/vectors.h"
#if KELMOR_CRYPTO_INTERNALS
#include "crypto/internal/hash.h"
#include "crypto/internal/kx.h"
#endif

namespace {

using crypto_test::hex_of;
using crypto_test::key_of;
using crypto_test::vectors;

// The library is initialised before each test; if that fails, the fatal assertion keeps the test
// body from running.
class KeyExchange : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(hydro_init(), 0); }
};

// Needs a row with both static_sk and static_pk. The public half is taken as recorded and not
// derived from the secret one.
hydro_kx_keypair keypair_of(const Json::Value& v) {
    hydro_kx_keypair kp;
    const auto sk = key_of(v["static_sk"]);
    const auto pk = key_of(v["static_pk"]);
    std::memcpy(kp.sk, sk.data(), sizeof kp.sk);
    std::memcpy(kp.pk, pk.data(), sizeof kp.pk);
    return kp;
}

TEST_F(KeyExchange, ReceiverDerivesTheKnownSessionKeysWhateverThePsk) {
    for (const auto& v : vectors()["kx_n"]) {
        SCOPED_TRACE(v["label"].asString());
        const hydro_kx_keypair static_kp = keypair_of(v);
        const auto packet = key_of(v["packet"]);
        const auto psk = v["psk_receiver"].isNull() ? std::array<std::uint8_t, 32>{} : key_of(v["psk_receiver"]);
        hydro_kx_session_keypair receiver;
        // When the row has no key for the receiver a null pointer is passed, and the array above
        // only gives the conditional a value of the right type.
        ASSERT_EQ(hydro_kx_n_2(&receiver, packet.data(), v["psk_receiver"].isNull() ? nullptr : psk.data(),
                               &static_kp),
                  0);
        EXPECT_EQ(hex_of(receiver.rx, 32), v["receiver_rx"].asString());
        EXPECT_EQ(hex_of(receiver.tx, 32), v["receiver_tx"].asString());
    }
}

#if KELMOR_CRYPTO_INTERNALS
TEST_F(KeyExchange, SenderReproducesTheKnownPacketAndKeys) {
    for (const auto& v : vectors()["kx_n"]) {
        SCOPED_TRACE(v["label"].asString());
        const auto peer = key_of(v["static_pk"]);
        const auto eph_sk = key_of(v["eph_sk"]);
        hydro_kx_session_keypair sender;
        std::uint8_t packet[hydro_kx_N_PACKET1BYTES];
        // With the ephemeral secret given by the row, the packet and both keys are reproducible
        // and can be compared byte for byte.
        ASSERT_EQ(hydro::kx_n_1_with_ephemeral(&sender, packet, peer.data(), eph_sk.data()), 0);
        EXPECT_EQ(hex_of(packet, sizeof packet), v["packet"].asString());
        EXPECT_EQ(hex_of(sender.rx, 32), v["sender_rx"].asString());
        EXPECT_EQ(hex_of(sender.tx, 32), v["sender_tx"].asString());
    }
}

TEST_F(KeyExchange, IntermediateValuesOfTheExchange) {
    // The transcript hash has no effect on the keys, but its values pin down the hash's use.
    for (const auto& v : vectors()["kx_n"]) {
        SCOPED_TRACE(v["label"].asString());
        const auto peer = key_of(v["static_pk"]);
        const auto packet = key_of(v["packet"]);
        // Owns the bytes that psk points to, so it is declared outside the block that fills it.
        std::vector<std::uint8_t> psk_storage;
        const std::uint8_t* psk = nullptr;
        if (!v["psk_sender"].isNull()) {
            psk_storage = crypto_test::bytes_of(v["psk_sender"]);
            psk = psk_storage.data();
        }
        std::uint8_t h1[32], h2[32];
        // The two hashes form a chain: the first is keyed with the pre-shared key, if there is
        // one, and its result h1 is the key of the second, over the packet. They cannot be
        // swapped.
        ASSERT_EQ(hydro::hash_hash(h1, 32, peer.data(), 32, "hydro_kx", psk), 0);
        EXPECT_EQ(hex_of(h1, 32), v["h1"].asString());
        ASSERT_EQ(hydro::hash_hash(h2, 32, packet.data(), 32, "hydro_kx", h1), 0);
        EXPECT_EQ(hex_of(h2, 32), v["h2"].asString());

        const auto dh = key_of(v["dh"]);
        hydro::kx_chaining_keys chain;
        // The shared secret comes from the row and is not computed here, so a mismatch points to
        // the derivation and not to the curve arithmetic.
        hydro::kx_derive_chaining_keys(chain, dh.data());
        EXPECT_EQ(hex_of(chain.ck, 32), v["ck"].asString());
        EXPECT_EQ(hex_of(chain.k, 32), v["k"].asString());
    }
}
#endif

TEST_F(KeyExchange, SmallOrderKeysAndPacketsFailWithoutTouchingTheSessionKeys) {
    for (const auto& v : vectors()["kx_n_failure"]) {
        hydro_kx_session_keypair kp;
        // Filled with a pattern so that even a partial write before the failure shows in the
        // comparison with an untouched copy.
        std::memset(&kp, 0xaa, sizeof kp);
        // The row names the side that must refuse: the sender because of the peer's public key, or
        // the receiver because of the packet.
        if (v["function"].asString() == "hydro_kx_n_1") {
            const auto peer = key_of(v["peer_static_pk"]);
            std::uint8_t packet[hydro_kx_N_PACKET1BYTES];
            EXPECT_EQ(hydro_kx_n_1(&kp, packet, nullptr, peer.data()), v["ret"].asInt());
        } else {
            const hydro_kx_keypair static_kp = keypair_of(v);
            const auto packet = key_of(v["packet"]);
            EXPECT_EQ(hydro_kx_n_2(&kp, packet.data(), nullptr, &static_kp), v["ret"].asInt());
        }
        hydro_kx_session_keypair untouched;
        std::memset(&untouched, 0xaa, sizeof untouched);
        EXPECT_EQ(std::memcmp(&kp, &untouched, sizeof kp), 0) << v["function"].asString();
    }
}

TEST_F(KeyExchange, FreshKeysAgreeInBothDirectionsAndDifferPerSession) {
    hydro_kx_keypair reader;
    hydro_kx_keygen(&reader);

    hydro_kx_session_keypair sender1, sender2, receiver1, receiver2;
    std::uint8_t packet1[hydro_kx_N_PACKET1BYTES], packet2[hydro_kx_N_PACKET1BYTES];
    ASSERT_EQ(hydro_kx_n_1(&sender1, packet1, nullptr, reader.pk), 0);
    ASSERT_EQ(hydro_kx_n_1(&sender2, packet2, nullptr, reader.pk), 0);
    ASSERT_EQ(hydro_kx_n_2(&receiver1, packet1, nullptr, &reader), 0);
    ASSERT_EQ(hydro_kx_n_2(&receiver2, packet2, nullptr, &reader), 0);

    // The keys cross over: what one side sends with, the other receives with. Each direction has
    // its own key.
    EXPECT_EQ(std::memcmp(sender1.tx, receiver1.rx, 32), 0);
    EXPECT_EQ(std::memcmp(sender1.rx, receiver1.tx, 32), 0);
    EXPECT_NE(std::memcmp(sender1.tx, sender1.rx, 32), 0);
    // Both packets are for the same reader, so the difference comes from the secret drawn for each
    // call.
    EXPECT_NE(std::memcmp(packet1, packet2, sizeof packet1), 0);
    EXPECT_NE(std::memcmp(sender1.tx, sender2.tx, 32), 0);

    // Another reader's secret key gives unrelated keys for the same packet.
    hydro_kx_keypair other;
    hydro_kx_keygen(&other);
    hydro_kx_session_keypair stranger;
    // Deriving with the wrong secret key still returns 0. Success therefore says nothing about who
    // the packet was meant for; that shows only in keys that do not match.
    ASSERT_EQ(hydro_kx_n_2(&stranger, packet1, nullptr, &other), 0);
    EXPECT_NE(std::memcmp(stranger.rx, sender1.tx, 32), 0);
}

}  // namespace
