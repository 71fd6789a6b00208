/*
 * Makes throwaway minisign keys and signatures, so that tests can check signed data without stored
 * key files. Constructing a key draws a random id and a key pair; the public text and each
 * signature then carry that id, by which the two are matched. Both texts are returned
 * Base64-encoded as a whole, on top of the Base64 lines inside them.
 */
#pragma once
// minisign key pairs and signatures made with libsodium, in the files' own text forms.
#include <sodium.h>

#include <array>
#include <string>
#include <vector>

namespace tavrin::test_support {

inline std::string base64_of(const void* data, std::size_t size) {
    std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), static_cast<const unsigned char*>(data), size,
                      sodium_base64_VARIANT_ORIGINAL);
    // The encoded length includes the terminating NUL, which is dropped here.
    out.resize(out.size() - 1);
    return out;
}
inline std::string base64_of(const std::string& text) { return base64_of(text.data(), text.size()); }

struct MinisignKey {
    std::array<unsigned char, 8> id{};
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pk{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> sk{};

    MinisignKey() {
        // This has to come before any other libsodium call. It returns 1 when the library is
        // already initialised, so only a negative result is a failure.
        if (sodium_init() < 0) throw std::runtime_error("libsodium");
        randombytes_buf(id.data(), id.size());
        crypto_sign_keypair(pk.data(), sk.data());
    }

    // The public-key file as Base64, the form of the update setting.
    std::string public_key_setting() const {
        // The line holds 2 + 8 + 32 = 42 bytes, which gives 56 Base64 characters.
        std::vector<unsigned char> line{'E', 'd'};
        line.insert(line.end(), id.begin(), id.end());
        line.insert(line.end(), pk.begin(), pk.end());
        return base64_of("untrusted comment: minisign public key\n" + base64_of(line.data(), line.size()) + "\n");
    }

    // The .minisig file of `data` (prehashed "ED"), as Base64, the form of a manifest's signature.
    std::string sign(const std::string& data, const std::string& comment = "timestamp:1700000000") const {
        // The signature covers this 64-byte hash, not the data itself, and 'ED' below tells the
        // reader so.
        std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
        crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                           nullptr, 0);
        std::array<unsigned char, crypto_sign_BYTES> signature{};
        crypto_sign_detached(signature.data(), nullptr, hash.data(), hash.size(), sk.data());
        std::vector<unsigned char> line{'E', 'D'};
        line.insert(line.end(), id.begin(), id.end());
        line.insert(line.end(), signature.begin(), signature.end());
        // The second signature covers the first one and the trusted comment, so changing the
        // comment makes it invalid.
        std::vector<unsigned char> global_input(signature.begin(), signature.end());
        global_input.insert(global_input.end(), comment.begin(), comment.end());
        std::array<unsigned char, crypto_sign_BYTES> global{};
        crypto_sign_detached(global.data(), nullptr, global_input.data(), global_input.size(), sk.data());
        return base64_of("untrusted comment: signature from minisign secret key\n" +
                         base64_of(line.data(), line.size()) + "\ntrusted comment: " + comment + "\n" +
                         base64_of(global.data(), global.size()) + "\n");
    }
};

}  // namespace tavrin::test_support
