// Embeddings of ontology entities: the text an entity is embedded by, its local hashed feature
// vector (384 slots, needing nothing but the text), the optional sentence embedding of a provider,
// the stored form kept in `Entity.embedding`, and the similarity the search ranks by.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::embedding {

inline constexpr std::size_t kFeatureSlots = 384;
inline constexpr std::uint32_t kVersion = 1;

// Provider labels, as hits and the reindex report them.
inline constexpr std::string_view kSentenceProvider = "apple-natural-language";
inline constexpr std::string_view kLocalProvider = "local-feature-hash";

// A sentence embedding and the language it was made for.
struct SentenceVector {
  std::string language;
  std::vector<float> vector;
};

// Where sentence embeddings come from: text to (language, vector), or none.
class SentenceEmbedder {
 public:
  virtual ~SentenceEmbedder() = default;
  virtual std::optional<SentenceVector> sentence_embedding(const std::string& text) = 0;
};

// The native bridge's `orvane_nl_sentence_embedding_json`: its answer copied (invalid UTF-8
// replaced), released, and read as {language, vector}; a null or unreadable answer gives none.
class NativeSentenceEmbedder : public SentenceEmbedder {
 public:
  std::optional<SentenceVector> sentence_embedding(const std::string& text) override;
};

// The process's provider: the native bridge.
SentenceEmbedder& native_sentence_embedder();

// The bridge's JSON answer {language, vector} (a string and an array of numbers), or none.
std::optional<SentenceVector> read_native_embedding(std::string_view json_text);

// The embedding kept in `Entity.embedding`.
struct StoredEmbedding {
  std::uint32_t version = kVersion;
  std::string fingerprint;
  std::string language;
  std::vector<float> feature;  // kFeatureSlots values, unit length or all zero
  std::vector<float> native;   // empty without a sentence embedding

  bool operator==(const StoredEmbedding&) const = default;
};

// The entity's text from its columns name, type, objectType, summary, attrs and props, in this
// order: columns blank after trimming white space are left out, the others joined untrimmed by
// "\n".
std::string entity_text(const std::array<std::string, 6>& columns);

// 64-bit FNV-1a over the bytes.
std::uint64_t fnv1a64(std::string_view bytes);
// "v1:" and the text's FNV-1a hash as 16 lower-case hexadecimal digits.
std::string fingerprint(std::string_view text);

// Whether the text is blank (only Unicode white space).
bool is_blank(std::string_view text);
// The first `max` code points of UTF-8 text.
std::string_view first_code_points(std::string_view text, std::size_t max);

// The hashed features of a text in the order they are added: (feature text, weight).
std::vector<std::pair<std::string, float>> features(std::string_view text);
// The slot a feature lands in and whether its weight is subtracted there.
std::pair<std::size_t, bool> feature_slot(std::string_view feature);
// The local feature vector: the features added into 384 slots, then scaled to unit length.
std::vector<float> feature_vector(std::string_view text);

// The text's stored embedding; the provider is asked unless the text holds a NUL character.
// Never fails: a provider without an answer gives language "" and no sentence vector.
StoredEmbedding embed(const std::string& text, SentenceEmbedder& provider);

// Compact JSON with the keys version, fingerprint, language, feature, native; floats in their
// shortest form.
std::string serialize(const StoredEmbedding& embedding);
// The stored text read back (all five keys required, others ignored), or none when it does not
// read.
std::optional<StoredEmbedding> parse_stored(std::string_view text);
// The same into `out`, reusing its vectors' storage; false (and `out` unspecified) when the text
// does not read.
bool parse_stored_into(std::string_view text, StoredEmbedding& out);

struct Similarity {
  float score = 0;          // 0 to 1
  bool local_only = true;   // scored by the feature vectors alone
};

// The similarity of an entity's embedding to the query's: the feature cosine, blended with the
// sentence cosine when both carry sentence vectors of one language and one length.
Similarity score(const StoredEmbedding& query, const StoredEmbedding& entity);

// The cosine of two vectors (0 when the first is empty, the lengths differ or a norm is 0).
float cosine(const std::vector<float>& a, const std::vector<float>& b);

// A float as the double its shortest decimal form reads as (so JSON shows that form).
double shortest_double(float value);

}  // namespace orvane::embedding
