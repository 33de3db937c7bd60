// A sentence-embedding provider for tests: answers the vectors it was given per text (none for
// any other text) and counts the texts it was asked for.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "ontology_embedding/embedding.hpp"

namespace orvane::embedding::testing {

class FakeEmbedder : public SentenceEmbedder {
 public:
  std::optional<SentenceVector> sentence_embedding(const std::string& text) override {
    std::lock_guard lock(mutex_);
    ++asked_;
    last_ = text;
    auto found = answers_.find(text);
    if (found == answers_.end()) return std::nullopt;
    return found->second;
  }
  void answer(const std::string& text, SentenceVector vector) {
    std::lock_guard lock(mutex_);
    answers_[text] = std::move(vector);
  }
  int asked() {
    std::lock_guard lock(mutex_);
    return asked_;
  }
  std::string last() {
    std::lock_guard lock(mutex_);
    return last_;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, SentenceVector> answers_;
  int asked_ = 0;
  std::string last_;
};

}  // namespace orvane::embedding::testing
