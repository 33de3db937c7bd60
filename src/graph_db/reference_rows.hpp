// The rows of a reference projection as the mirror's ingest takes them: plain texts kept in
// large blocks, so that a projection of a quarter of a million notes stays small in memory. The
// page's pieces are decoded into them, and the projection made in the back end is written into
// them directly.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "graph_db/state.hpp"

namespace orvane::graph {

constexpr const char* kResourceFields[] = {"id", "kind", "locator", "title", "state", "version", "lastSeenAt", "deletedAt"};
constexpr const char* kOccurrenceFields[] = {"id", "targetLocator", "kind", "location", "policy", "state"};
constexpr std::size_t kResourceWidth = std::size(kResourceFields);
constexpr std::size_t kOccurrenceWidth = std::size(kOccurrenceFields);

// Texts copied one after another into large blocks, never moved: a projection of 250,000 notes
// holds about 1.5 million rows, whose fields as strings each of its own cost twice their text.
class TextBlocks {
 public:
  TextBlocks() = default;
  TextBlocks(TextBlocks&&) = default;
  TextBlocks& operator=(TextBlocks&&) = default;

  std::string_view add(std::string_view text) {
    if (text.empty()) return {};
    if (blocks_.empty() || left_ < text.size()) {
      const std::size_t size = std::max(kBlock, text.size());
      blocks_.push_back(std::make_unique<char[]>(size));
      next_ = blocks_.back().get();
      left_ = size;
    }
    std::copy(text.begin(), text.end(), next_);
    std::string_view kept(next_, text.size());
    next_ += text.size();
    left_ -= text.size();
    return kept;
  }

 private:
  static constexpr std::size_t kBlock = 1 << 20;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* next_ = nullptr;
  std::size_t left_ = 0;
};

// The rows of a projection as plain texts (views of their Rows' blocks), far smaller than their
// JSON values: a projection of 100,000 notes holds about 600,000 of them.
struct ResourceRow {
  std::array<std::string_view, kResourceWidth> fields;  // as kResourceFields
  std::string_view id() const { return fields[0]; }
};
struct OccurrenceRow {
  std::array<std::string_view, kOccurrenceWidth> fields;  // as kOccurrenceFields
  std::string_view source, target, metadata;            // metadata as compact JSON
  std::string_view id() const { return fields[0]; }
};

struct Rows {
  std::vector<ResourceRow> resources;
  std::vector<OccurrenceRow> references;
  TextBlocks texts;  // the rows' texts

  // Room for `more` rows, growing by half at least: a projection staged in many pieces is not
  // copied whole at each piece.
  template <class Row>
  static void grow(std::vector<Row>& rows, std::size_t more) {
    if (rows.size() + more > rows.capacity()) rows.reserve(std::max(rows.size() + more, rows.capacity() * 3 / 2));
  }

  // Appends decoded ReferenceResourceDto and ReferenceOccurrenceDto rows, in order.
  void add(const nlohmann::json& resources_json, const nlohmann::json& references_json) {
    auto text = [&](const nlohmann::json& v) { return texts.add(v.get_ref<const std::string&>()); };
    grow(resources, resources_json.size());
    for (const nlohmann::json& r : resources_json) {
      ResourceRow row;
      for (std::size_t i = 0; i < kResourceWidth; ++i) row.fields[i] = text(r[kResourceFields[i]]);
      resources.push_back(row);
    }
    grow(references, references_json.size());
    for (const nlohmann::json& o : references_json) {
      OccurrenceRow row;
      for (std::size_t i = 0; i < kOccurrenceWidth; ++i) row.fields[i] = text(o[kOccurrenceFields[i]]);
      row.source = text(o["sourceId"]);
      row.target = text(o["targetId"]);
      row.metadata = texts.add(o["metadata"].dump());
      references.push_back(row);
    }
  }
};

// Writes `rows` as graphdb_ingest_reference_graph does (checked, then only what differs).
nlohmann::json ingest_reference_rows(GraphDbState& state, const std::string& root, const Rows& rows, bool reset,
                                     const std::string& signature);

// Whether `signature` (not empty) is the one stored with the reference mirror of `root`.
bool reference_signature_stored(GraphDbState& state, const std::string& root, const std::string& signature);

}  // namespace orvane::graph
