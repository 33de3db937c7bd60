/*
 * Pins the observable behaviour of the embedding functions with exact expected values: which
 * features a text yields, where they land, how the stored JSON is written and read, and how scores
 * are blended. Most expectations compare floats for equality, so a change in weights, hashing or
 * rounding shows up at once. A fake provider with preset answers stands in for sentence
 * embeddings, which lets each test choose whether a language and a vector are there to blend. One
 * test goes through the native bridge instead.
 */
#include "ontology_embedding/embedding.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "ontology_embedding/fake_embedder.hpp"

namespace orvane::embedding {
namespace {

using Features = std::vector<std::pair<std::string, float>>;

// The features whose text starts with `prefix`, in order.
std::vector<std::string> named(const Features& all, std::string_view prefix) {
  // The prefix is matched with its colon, so "c3:" picks three-character grams alone; repeated
  // features stay repeated.
  std::vector<std::string> out;
  for (const auto& [feature, weight] : all) {
    if (feature.starts_with(prefix)) out.push_back(feature);
  }
  return out;
}

TEST(FeatureVector, AbcHasFourFeaturesInTheirSlots) {
  // The word weighs 2 and each gram 0.65. Three letters leave room for two pairs and one triple
  // but no four-character gram.
  EXPECT_EQ(features("abc"), (Features{{"w:abc", 2.0f}, {"c2:ab", 0.65f}, {"c2:bc", 0.65f}, {"c3:abc", 0.65f}}));
  struct Slot {
    const char* feature;
    std::size_t slot;
    bool negative;
  };
  for (auto [feature, slot, negative] : {Slot{"w:abc", 204, false}, Slot{"c2:ab", 269, false},
                                         Slot{"c2:bc", 69, false}, Slot{"c3:abc", 341, true}}) {
    EXPECT_EQ(feature_slot(feature), std::make_pair(slot, negative)) << feature;
  }
  auto v = feature_vector("abc");
  ASSERT_EQ(v.size(), kFeatureSlots);
  std::vector<float> expected(kFeatureSlots, 0.0f);
  // The length before scaling is sqrt(2² + 3 · 0.65²) = sqrt(5.2675), about 2.2951. So the word's
  // slot holds 2 / 2.2951 = 0.8714 and each gram's 0.65 / 2.2951 = 0.2832, negative in slot 341
  // because that feature is subtracted.
  expected[204] = 0.8714204f;
  expected[69] = expected[269] = 0.28321162f;
  expected[341] = -0.28321162f;
  EXPECT_EQ(v, expected);
  EXPECT_EQ(fingerprint("abc"), "v1:e71fa2190541574b");
}

TEST(FeatureVector, EmptyTextIsTheZeroVector) {
  // With no bytes to mix in, FNV-1a returns its 64-bit starting value, which is what these digits
  // are.
  EXPECT_EQ(fingerprint(""), "v1:cbf29ce484222325");
  EXPECT_EQ(feature_vector(""), std::vector<float>(kFeatureSlots, 0.0f));
  // Punctuation and spaces yield no features, so there is no length to divide by and the vector
  // must stay zero rather than become NaN.
  EXPECT_EQ(feature_vector(" ,.;! "), std::vector<float>(kFeatureSlots, 0.0f));
  testing::FakeEmbedder none;
  // A zero vector has norm 0, for which the cosine is 0; both argument orders are tried because
  // either side may be the empty one.
  EXPECT_EQ(score(embed("", none), embed("abc", none)).score, 0.0f);
  EXPECT_EQ(score(embed("abc", none), embed("", none)).score, 0.0f);
}

TEST(FeatureVector, WordsGramsAndNeighbourPairs) {
  auto all = features("Hello, World 42");
  EXPECT_EQ(all.size(), 24u);  // hello and world: 1 + 4 + 3 + 2 each; 42: 1 + 1; two pairs
  EXPECT_EQ(named(all, "w:"), (std::vector<std::string>{"w:hello", "w:world", "w:42"}));
  EXPECT_EQ(named(all, "b:"), (std::vector<std::string>{"b:hello:world", "b:world:42"}));
  // Grams are cut inside one word and never span two; "42" is too short to have any of four
  // characters.
  EXPECT_EQ(named(all, "c4:"), (std::vector<std::string>{"c4:hell", "c4:ello", "c4:worl", "c4:orld"}));
  EXPECT_EQ(all.back(), (std::pair<std::string, float>{"b:world:42", 1.0f}));
  auto v = feature_vector("Hello, World 42");
  double norm = 0;
  for (float x : v) norm += double(x) * x;
  EXPECT_NEAR(norm, 1.0, 1e-6);
}

TEST(FeatureVector, UnicodeCaseAndCharacterClasses) {
  // Full lower-casing: a capital sigma at a word's end becomes the final form.
  EXPECT_EQ(named(features("ΟΔΟΣ ΣΟΣ"), "w:"), (std::vector<std::string>{"w:οδος", "w:σος"}));
  // Both spellings end in the final sigma after lower-casing. The next line's text ends in the
  // ordinary sigma, which has other bytes and therefore hashes to other slots.
  EXPECT_EQ(feature_vector("ΟΔΟΣ"), feature_vector("οδος"));
  EXPECT_NE(feature_vector("ΟΔΟΣ"), feature_vector("οδοσ"));
  // Letters, digits, letter numbers (Ⅻ) and other numbers (²) join; punctuation separates.
  EXPECT_EQ(named(features("a_b x²y Ⅻ 3.5 日本"), "w:"),
            (std::vector<std::string>{"w:a", "w:b", "w:x²y", "w:ⅻ", "w:3", "w:5", "w:日本"}));
  // Grams count code points, not bytes: these three characters take nine bytes in UTF-8 yet form a
  // single triple.
  EXPECT_EQ(named(features("日本語"), "c3:"), (std::vector<std::string>{"c3:日本語"}));
}

TEST(EntityText, BlankColumnsLeftOutOthersKeptUntrimmed) {
  // Three of the six columns are blank, the last being an ideographic space. " fruit " keeps its
  // own spaces, and "{}" counts as content.
  EXPECT_EQ(entity_text({"Apple", "", " fruit ", "\t\n", "{}", "\xE3\x80\x80"}), "Apple\n fruit \n{}");
  EXPECT_EQ(entity_text({"", "", "", "", "", ""}), "");
  EXPECT_TRUE(is_blank(" \t\n\xC2\xA0\xE3\x80\x80"));  // NBSP and the ideographic space
  EXPECT_FALSE(is_blank(" x "));
  // The cut falls between characters: three code points here are 1 + 2 + 3 = 6 bytes.
  EXPECT_EQ(first_code_points("aé日b", 3), "aé日");
  EXPECT_EQ(first_code_points("ab", 3), "ab");
  EXPECT_EQ(first_code_points(std::string(5000, 'x'), 4000).size(), 4000u);
}

TEST(StoredEmbedding, WritesShortestFloatsAndReadsBack) {
  testing::FakeEmbedder fake;
  fake.answer("abc", {"en", {0.1f, -2.5e-8f, 1.0f}});
  auto stored = embed("abc", fake);
  auto text = serialize(stored);
  EXPECT_TRUE(text.starts_with(R"({"version":1,"fingerprint":"v1:e71fa2190541574b","language":"en","feature":[0,0,)"))
      << text;
  EXPECT_NE(text.find(",0.8714204,"), std::string::npos);
  EXPECT_NE(text.find(",-0.28321162,"), std::string::npos);
  EXPECT_TRUE(text.ends_with(R"(],"native":[0.1,-2.5e-08,1]})")) << text;
  // Equality can be exact because the shortest decimal form of a float reads back as the same
  // float.
  EXPECT_EQ(parse_stored(text), stored);

  // Keys in any order, others ignored, white space between tokens, escapes in strings.
  auto other = parse_stored(
      R"( { "native" : [ ] , "extra": {"a":[1,{"b":null}],"c":"\""}, "language":"\u00e9\ud83d\ude00",
           "feature":[1E+2,-0.5e-1], "fingerprint":"v1:x", "version":1 } )");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->language, "é😀");
  // Two numbers are accepted as a feature vector, so reading does not enforce the 384 slots.
  EXPECT_EQ(other->feature, (std::vector<float>{100.0f, -0.05f}));
}

TEST(StoredEmbedding, TextsThatDoNotReadCountAsNone) {
  const char* bad[] = {
      "",
      "not json",
      R"({"version":1,"fingerprint":"v1:x","language":"","feature":[]})",                        // native missing
      R"({"version":1.0,"fingerprint":"v1:x","language":"","feature":[],"native":[]})",         // not an integer
      R"({"version":-1,"fingerprint":"v1:x","language":"","feature":[],"native":[]})",
      R"({"version":4294967296,"fingerprint":"v1:x","language":"","feature":[],"native":[]})",
      R"({"version":1,"fingerprint":1,"language":"","feature":[],"native":[]})",
      R"({"version":1,"fingerprint":"v1:x","language":"","feature":[0.5,"1"],"native":[]})",
      R"({"version":1,"fingerprint":"v1:x","language":"","feature":[01],"native":[]})",
      R"({"version":1,"fingerprint":"v1:x","language":"","feature":[NaN],"native":[]})",
      R"({"version":1,"fingerprint":"v1:x","language":"","feature":[1e99],"native":[]})",
      R"({"version":1,"fingerprint":"v1:x","language":"","feature":[1,],"native":[]})",
      R"({"version":1,"version":1,"fingerprint":"v1:x","language":"","feature":[],"native":[]})",
      R"({"version":1,"fingerprint":"v1:x","language":"\ud800","feature":[],"native":[]})",
      R"({"version":1,"fingerprint":"v1:x","language":"","feature":[],"native":[]} x)",
      R"([1,2])",
  };
  for (const char* text : bad) EXPECT_EQ(parse_stored(text), std::nullopt) << text;
}

TEST(Score, BlendsSentenceVectorsOfOneLanguageAndLength) {
  testing::FakeEmbedder fake;
  fake.answer("apple pie", {"en", {1, 0, 0}});
  fake.answer("apple tart", {"en", {1, 1, 0}});
  fake.answer("apple cake", {"fr", {1, 1, 0}});
  fake.answer("apple jam", {"en", {1, 1}});
  fake.answer("apple juice", {"en", {-1, 0, 0}});
  auto query = embed("apple pie", fake);
  // The fake inside has no answers, so this is the feature cosine alone, with negative values
  // raised to 0 as the score does.
  auto lex = [&](const char* text) {
    testing::FakeEmbedder none;
    return std::max(cosine(embed("apple pie", none).feature, embed(text, none).feature), 0.0f);
  };

  auto blended = score(query, embed("apple tart", fake));
  EXPECT_FALSE(blended.local_only);
  // The sentence cosine of (1,0,0) and (1,1,0) is 1/√2, about 0.707, so it contributes 0.75 ·
  // 0.707 = 0.530 on top of a quarter of the feature cosine.
  EXPECT_EQ(blended.score, 0.25f * lex("apple tart") + 0.75f * static_cast<float>(1 / std::sqrt(2.0)));
  // Another language, another length, or no vector: the feature vectors alone.
  for (const char* text : {"apple cake", "apple jam", "apple crumble"}) {
    auto alone = score(query, embed(text, fake));
    EXPECT_TRUE(alone.local_only) << text;
    EXPECT_EQ(alone.score, lex(text)) << text;
  }
  // An opposite sentence vector adds nothing; the same text scores exactly 1.
  EXPECT_EQ(score(query, embed("apple juice", fake)).score, 0.25f * lex("apple juice"));
  EXPECT_EQ(score(query, embed("apple pie", fake)).score, 1.0f);
  // A query without a language is not blended even when the vectors fit.
  auto no_language = query;
  // Clearing both languages makes them equal as strings, so comparing them would not be enough to
  // keep these vectors from being blended.
  no_language.language.clear();
  auto entity = embed("apple pie", fake);
  entity.language.clear();
  EXPECT_TRUE(score(no_language, entity).local_only);
}

TEST(Embed, AsksTheProviderOnlyForTextsItCanTake) {
  testing::FakeEmbedder fake;
  // One number that is not finite discards the whole answer, language included, although the
  // provider was asked.
  fake.answer("x", {"en", {1.0f, NAN}});
  auto unreadable = embed("x", fake);
  EXPECT_EQ(unreadable.language, "");
  EXPECT_TRUE(unreadable.native.empty());
  EXPECT_EQ(fake.asked(), 1);
  // The explicit length 3 is needed, since a plain literal would end at the NUL.
  auto with_nul = embed(std::string("a\0b", 3), fake);
  EXPECT_EQ(fake.asked(), 1);
  EXPECT_EQ(with_nul.fingerprint, fingerprint(std::string("a\0b", 3)));
  // The NUL separates words just as a space does, while the fingerprint above still covers the
  // original bytes.
  EXPECT_EQ(with_nul.feature, feature_vector("a b"));
}

TEST(NativeBridge, AnswersNoSentenceVectorHere) {
  // This expects the bridge to have no answer where the tests run; the reader of its JSON is
  // checked separately on fixed strings.
  auto stored = embed("Hello, World", native_sentence_embedder());
  EXPECT_EQ(stored.language, "");
  EXPECT_TRUE(stored.native.empty());
  EXPECT_EQ(read_native_embedding(R"({"language":"en","vector":[0.5,1]})")->vector, (std::vector<float>{0.5f, 1.0f}));
  for (const char* bad : {"", "[]", R"({"language":"en"})", R"({"language":1,"vector":[]})",
                          R"({"language":"en","vector":[true]})"}) {
    EXPECT_EQ(read_native_embedding(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace orvane::embedding
