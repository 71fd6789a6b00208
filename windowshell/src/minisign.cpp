// minisign signatures (Ed25519, over the BLAKE2b-512 hash of the file for "ED", over the file
// itself for the legacy "Ed"), with the trusted comment's global signature; libsodium does the
// cryptography.
#include <sodium.h>

#include <array>
#include <vector>

#include "tavrin/windowshell/updates.hpp"

namespace tavrin::shell {
namespace {

// Decodes standard Base64, skipping blanks, tabs and line ends; other foreign characters or wrong
// padding give nothing.
std::optional<std::vector<std::uint8_t>> base64(std::string_view text) {
    // Three bytes for four characters, plus three spare for the rounding: 56 characters reserve 45
    // bytes, of which 42 are used.
    std::vector<std::uint8_t> out(text.size() * 3 / 4 + 3);
    std::size_t size = 0;
    const char* end = nullptr;
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), " \t\r\n", &size, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    out.resize(size);
    return out;
}

// The rows are views into text, so the caller's string must outlive them. CRLF counts as LF, a
// final newline adds no empty row, and an empty line in between does count.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return out;
}

// The file's text: given as it is, or as the Base64 of it.
std::optional<std::string> file_text(std::string_view given) {
    if (given.starts_with("untrusted comment:")) return std::string(given);
    const auto decoded = base64(given);
    if (!decoded) return std::nullopt;
    std::string text(decoded->begin(), decoded->end());
    if (!text.starts_with("untrusted comment:")) return std::nullopt;
    return text;
}

struct PublicKey {
    std::array<std::uint8_t, 8> key_id;
    std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> key;
};

std::optional<PublicKey> read_public_key(std::string_view given) {
    const auto text = file_text(given);
    if (!text) return std::nullopt;
    const auto rows = lines(*text);
    // Row 0 is the untrusted comment and row 1 the Base64 key; later rows are ignored.
    if (rows.size() < 2) return std::nullopt;
    const auto bytes = base64(rows[1]);
    // The size is 2 + 8 + 32 = 42 bytes: algorithm letters, key id, key. The key is marked "Ed"
    // for both kinds of signature.
    if (!bytes || bytes->size() != 2 + 8 + crypto_sign_PUBLICKEYBYTES || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') {
        return std::nullopt;
    }
    PublicKey key{};
    std::copy(bytes->begin() + 2, bytes->begin() + 10, key.key_id.begin());
    std::copy(bytes->begin() + 10, bytes->end(), key.key.begin());
    return key;
}

}  // namespace

// Returns nothing when the signature holds and otherwise the reason, so a caller must treat a
// present value as failure.
std::optional<std::string> verify_minisign(std::span<const std::uint8_t> data, std::string_view signature,
                                           std::string_view public_key) {
    // sodium_init returns 1 when it has already run, so only a negative result is a failure.
    static const bool ready = sodium_init() >= 0;
    if (!ready) return "the signature library could not start";
    const auto key = read_public_key(public_key);
    if (!key) return "the update public key is not a minisign public key";

    const auto text = file_text(signature);
    if (!text) return "the signature is not a minisign signature";
    const auto rows = lines(*text);
    static constexpr std::string_view kTrusted = "trusted comment: ";
    // The four rows are the untrusted comment, the signature, the trusted comment and the global
    // signature.
    if (rows.size() < 4 || !rows[2].starts_with(kTrusted)) return "the signature is not a minisign signature";
    const auto sig = base64(rows[1]);
    if (!sig || sig->size() != 2 + 8 + crypto_sign_BYTES) return "the signature is not a minisign signature";
    const bool prehashed = (*sig)[0] == 'E' && (*sig)[1] == 'D';
    const bool legacy = (*sig)[0] == 'E' && (*sig)[1] == 'd';
    if (!prehashed && !legacy) return "the signature uses an unknown algorithm";
    // Comparing the ids gives a clearer reason than a failed verification would; the proof is the
    // signature check below.
    if (!std::equal(sig->begin() + 2, sig->begin() + 10, key->key_id.begin())) {
        return "the signature was made with another key than the update public key";
    }
    const std::uint8_t* signature_bytes = sig->data() + 10;

    int verified = -1;
    if (prehashed) {
        std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
        crypto_generichash(hash.data(), hash.size(), data.data(), data.size(), nullptr, 0);
        verified = crypto_sign_verify_detached(signature_bytes, hash.data(), hash.size(), key->key.data());
    } else {
        verified = crypto_sign_verify_detached(signature_bytes, data.data(), data.size(), key->key.data());
    }
    if (verified != 0) return "the signature does not match the package";

    const auto global = base64(rows[3]);
    if (!global || global->size() != crypto_sign_BYTES) return "the signature's trusted comment is not signed";
    // The global signature covers the 64 signature bytes followed by the comment's text, which
    // ties the comment to this one signature. The algorithm letters, the key id and the "trusted
    // comment: " prefix are not part of it.
    std::vector<std::uint8_t> signed_comment(signature_bytes, signature_bytes + crypto_sign_BYTES);
    const std::string_view comment = rows[2].substr(kTrusted.size());
    signed_comment.insert(signed_comment.end(), comment.begin(), comment.end());
    if (crypto_sign_verify_detached(global->data(), signed_comment.data(), signed_comment.size(), key->key.data()) !=
        0) {
        return "the signature's trusted comment was altered";
    }
    return std::nullopt;
}

}  // namespace tavrin::shell
