// The layers below the public functions, each against the reference library's answers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "crypto/internal/gimli.h"
#include "crypto/internal/hash.h"
#include "crypto/internal/kx.h"
#include "crypto/internal/random.h"
#include "crypto/internal/x25519.h"
#include "tests/crypto/vectors.h"

namespace {

using crypto_test::bytes_of;
using crypto_test::context_of;
using crypto_test::hex_of;
using crypto_test::key_of;
using crypto_test::u64_of;
using crypto_test::vectors;

// Turns a row's text into a full permutation state. A wrong size is reported but does not stop the
// test, as a function that returns a value cannot use a fatal assertion; the resize then keeps the
// permutation, which works on a whole block, inside the buffer.
std::vector<std::uint8_t> state_of(const Json::Value& hex_text) {
    auto s = bytes_of(hex_text);
    EXPECT_EQ(s.size(), hydro::gimli_BLOCKBYTES);
    s.resize(hydro::gimli_BLOCKBYTES);
    return s;
}

TEST(Gimli, PlainPermutation) {
    for (const auto& v : vectors()["gimli_permutation"]) {
        auto s = state_of(v["input"]);
        // The permutation works in place, so input and output share the one buffer.
        hydro::gimli_core(s.data());
        EXPECT_EQ(hex_of(s), v["output"].asString());
    }
}

TEST(Gimli, TaggedPermutationForEveryTag) {
    for (const auto& v : vectors()["gimli_tagged"]) {
        auto s = state_of(v["input"]);
        // The tag is a single byte that takes part in the permutation, so each row pairs its state
        // with the tag it was recorded for.
        hydro::gimli_permute_tagged(s.data(), static_cast<std::uint8_t>(v["tag"].asUInt()));
        EXPECT_EQ(hex_of(s), v["output"].asString()) << "tag " << v["tag"].asUInt();
    }
}

// Returns null for an unkeyed row, otherwise a pointer into the caller's storage. The pointer
// holds only as long as that vector lives and is not resized, which is why each caller declares
// the storage next to the key.
const std::uint8_t* key_or_null(const Json::Value& v, std::vector<std::uint8_t>& storage) {
    if (v.isNull()) return nullptr;
    storage = bytes_of(v);
    return storage.data();
}

TEST(Hash, KnownDigests) {
    for (const auto& v : vectors()["hash"]) {
        std::vector<std::uint8_t> key_storage;
        const std::uint8_t* key = key_or_null(v["key"], key_storage);
        const auto ctx = context_of(v["context"]);
        const auto message = bytes_of(v["message"]);
        const std::size_t out_len = v["out_len"].asUInt();
        SCOPED_TRACE("message " + std::to_string(message.size()) + " out " + std::to_string(out_len) +
                     (key ? " keyed" : " unkeyed") + " ctx " + v["context"].asString());

        std::vector<std::uint8_t> digest(out_len);
        // The one-call form is checked against the recorded digest first, so that it can serve as
        // the reference for the split run below.
        ASSERT_EQ(hydro::hash_hash(digest.data(), out_len, message.data(), message.size(), ctx.data(), key), 0);
        EXPECT_EQ(hex_of(digest), v["digest"].asString());

        // Any split of the message into updates gives the same digest.
        hydro::hash_state st;
        hydro::hash_init(st, ctx.data(), key);
        // A third of the message, despite the name: 100 bytes are split into 33 and 67. Messages
        // of up to two bytes give an empty first update, which must have no effect on the digest.
        const std::size_t half = message.size() / 3;
        hydro::hash_update(st, message.data(), half);
        hydro::hash_update(st, message.data() + half, message.size() - half);
        std::vector<std::uint8_t> split(out_len);
        ASSERT_EQ(hydro::hash_final(st, split.data(), out_len), 0);
        EXPECT_EQ(split, digest);
    }
}

TEST(Hash, RejectsOutputLengthsOutsideTheRangeWithoutTouchingTheState) {
    const auto ctx = context_of(Json::Value("Launcher"));
    for (const auto& v : vectors()["hash_invalid_length"]) {
        const std::size_t out_len = v["out_len"].asUInt();
        // One byte more than asked for, so there is something to check even for a length of 0, and
        // a write past the end shows too.
        std::vector<std::uint8_t> out(out_len + 1, 0xaa);
        EXPECT_EQ(hydro::hash_hash(out.data(), out_len, "", 0, ctx.data(), nullptr), v["ret"].asInt());
        EXPECT_EQ(out, std::vector<std::uint8_t>(out_len + 1, 0xaa));

        hydro::hash_state st;
        hydro::hash_init(st, ctx.data(), nullptr);
        // A refused length must be noticed before the state is changed, so the state is copied and
        // compared byte for byte afterwards.
        const hydro::hash_state before = st;
        EXPECT_EQ(hydro::hash_final(st, out.data(), out_len), -1);
        EXPECT_EQ(std::memcmp(&before, &st, sizeof st), 0);
    }
}

// Follows one hash from stage to stage, so that a wrong digest can be traced to the step that
// first differs: the start, the message, the trailer, the padding or the squeeze.
TEST(Hash, TraceOfEveryStage) {
    for (const auto& v : vectors()["hash_trace"]) {
        std::vector<std::uint8_t> key_storage;
        const std::uint8_t* key = key_or_null(v["key"], key_storage);
        const auto ctx = context_of(v["context"]);
        const auto message = bytes_of(v["message"]);
        const std::size_t out_len = v["out_len"].asUInt();

        hydro::hash_state st;
        hydro::hash_init(st, ctx.data(), key);
        EXPECT_EQ(hex_of(st.state, sizeof st.state), v["state_after_init"].asString());
        // The offset is the position in the block at which the next input goes in. It is compared
        // along with the state because later stages depend on both.
        EXPECT_EQ(st.offset, v["offset_after_init"].asUInt());
        hydro::hash_update(st, message.data(), message.size());
        EXPECT_EQ(hex_of(st.state, sizeof st.state), v["state_after_message"].asString());
        EXPECT_EQ(st.offset, v["offset_after_message"].asUInt());

        // The stages after the message are the trailer and the padding, then the squeeze.
        hydro::hash_state trailer_st = st;
        // The trailer and the padding are applied by hand to the copy, since hash_final does them
        // in one go and leaves no point to look between. The state st stays as it was after the
        // message.
        const auto trailer = bytes_of(v["length_trailer"]);
        hydro::hash_update(trailer_st, trailer.data(), trailer.size());
        EXPECT_EQ(trailer_st.offset, v["offset_after_trailer"].asUInt());
        // Padding starts at the offset that the trailer left, so the check on the offset above
        // comes first.
        hydro::gimli_pad(trailer_st.state, trailer_st.offset, hydro::gimli_DOMAIN_XOF);
        EXPECT_EQ(hex_of(trailer_st.state, sizeof trailer_st.state), v["state_after_padding"].asString());

        std::vector<std::uint8_t> digest(out_len);
        // Runs on st and not on the copy, which has already been padded and would take the trailer
        // a second time.
        ASSERT_EQ(hydro::hash_final(st, digest.data(), out_len), 0);
        EXPECT_EQ(hex_of(digest), v["digest"].asString());
    }
}

TEST(Kdf, KnownSubkeys) {
    for (const auto& v : vectors()["kdf"]) {
        const auto key = key_of(v["key"]);
        const auto ctx = context_of(v["context"]);
        const std::size_t len = v["subkey_len"].asUInt();
        std::vector<std::uint8_t> subkey(len);
        // The subkey depends on the key, the identifier, the context and the length together, so a
        // failure prints the last three.
        ASSERT_EQ(hydro::kdf_derive_from_key(subkey.data(), len, u64_of(v["subkey_id"]), ctx.data(), key.data()), 0);
        EXPECT_EQ(hex_of(subkey), v["subkey"].asString())
            << "id " << v["subkey_id"].asString() << " len " << len << " ctx " << v["context"].asString();
    }
}

TEST(Kdf, RejectsShortSubkeys) {
    std::uint8_t key[32];
    // Gives the key the bytes 0 to 31; it only has to be valid, as the length alone is the reason
    // for the refusal.
    for (int i = 0; i < 32; ++i) key[i] = static_cast<std::uint8_t>(i);
    for (const auto& v : vectors()["kdf_invalid_length"]) {
        std::uint8_t out[64];
        std::memset(out, 0xaa, sizeof out);
        EXPECT_EQ(hydro::kdf_derive_from_key(out, v["subkey_len"].asUInt(), 0, "Launcher", key), v["ret"].asInt());
        // The first byte stands for the buffer: a derivation that began before checking the length
        // would overwrite it.
        EXPECT_EQ(out[0], 0xaa);
    }
}

// With a given seed the generator has no randomness left, so its output can be compared with
// recorded bytes. The key pairs are checked the same way, secret and public half separately, to
// tell a wrong draw from a wrong public key.
TEST(Random, SeededGeneratorAndSeededKeyPairs) {
    for (const auto& v : vectors()["random_buf_deterministic"]) {
        const auto source = key_of(v["seed"]);
        // The length comes from the row, so the test also covers how the generator ends a request
        // of that size.
        std::vector<std::uint8_t> out(v["out_len"].asUInt());
        hydro::random_buf_deterministic(out.data(), out.size(), source.data());
        EXPECT_EQ(hex_of(out), v["output"].asString()) << "len " << out.size();
    }
    for (const auto& v : vectors()["kx_keygen_deterministic"]) {
        const auto source = key_of(v["seed"]);
        hydro_kx_keypair kp;
        hydro::kx_keygen_deterministic(&kp, source.data());
        EXPECT_EQ(hex_of(kp.sk, sizeof kp.sk), v["sk"].asString());
        EXPECT_EQ(hex_of(kp.pk, sizeof kp.pk), v["pk"].asString());
    }
}

TEST(X25519, SharedSecretsIncludingTopBitAndSmallOrderPoints) {
    for (const auto& v : vectors()["x25519"]) {
        const auto scalar = key_of(v["scalar"]);
        const auto point = key_of(v["point"]);
        std::uint8_t out[32];
        // The result is compared in each row, also where the call reports failure. The fill gives
        // the buffer a known content beforehand, so the comparison never reads uninitialised
        // bytes.
        std::memset(out, 0xaa, sizeof out);
        // The note says which kind of point the row holds, which the bare hex would not show in a
        // failure message.
        EXPECT_EQ(hydro::x25519_scalarmult(out, scalar.data(), point.data()), v["ret"].asInt()) << v["note"].asString();
        EXPECT_EQ(hex_of(out, sizeof out), v["result"].asString()) << v["note"].asString();
    }
}

// The same multiplication with the fixed base point in place of a given one: this is how a secret
// scalar yields its public key.
TEST(X25519, PublicKeys) {
    for (const auto& v : vectors()["x25519_base"]) {
        const auto scalar = key_of(v["scalar"]);
        std::uint8_t out[32];
        EXPECT_EQ(hydro::x25519_scalarmult_base(out, scalar.data()), v["ret"].asInt());
        EXPECT_EQ(hex_of(out, sizeof out), v["result"].asString()) << v["note"].asString();
    }
}

}  // namespace
