/*
 * Turns tool output into JSON trees and reads members from them under two sets of rules. A SAX
 * handler builds the tree while the parser runs, because repeated keys can no longer be seen in a
 * finished tree, and it swaps each repeated member for a discarded value. StrictObject checks
 * types as it reads and throws Unusable, so a repeated member fails there like any wrong type. The
 * free functions at the end read leniently and turn a mismatch into a default.
 */
#include "git/pr_json.hpp"

#include <limits>
#include <vector>

namespace orvane::git {

namespace {

using nlohmann::json;

// Builds the tree as the parser reads it, noting in each object the keys it repeats.
class UniqueKeysBuilder : public nlohmann::json_sax<json> {
 public:
  json root;

  bool null() override { return put(nullptr); }
  bool boolean(bool value) override { return put(value); }
  bool number_integer(number_integer_t value) override { return put(value); }
  bool number_unsigned(number_unsigned_t value) override { return put(value); }
  bool number_float(number_float_t value, const string_t&) override { return put(value); }
  bool string(string_t& value) override { return put(std::move(value)); }
  bool binary(binary_t& value) override { return put(json::binary(std::move(value))); }
  bool start_object(std::size_t) override { return open(json::object()); }
  bool key(string_t& value) override {
    key_ = std::move(value);
    return true;
  }
  bool end_object() override {
    json& object = *open_.back().value;
    // The marking waits until the object closes, since a later duplicate would overwrite an
    // earlier mark: {"a":1,"a":2,"a":3} notes a twice and ends with one discarded member.
    for (const auto& key : open_.back().repeated) object[key] = json(json::value_t::discarded);
    open_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override { return open(json::array()); }
  bool end_array() override {
    open_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  struct Open {
    // Points into the tree under root. It stays valid because a container gets no new element
    // while a child of it is open, so a growing array cannot move a child still in use.
    json* value;
    std::vector<std::string> repeated;
  };

  json* place(json value) {
    if (open_.empty()) {
      root = std::move(value);
      return &root;
    }
    Open& top = open_.back();
    if (top.value->is_array()) {
      top.value->push_back(std::move(value));
      return &top.value->back();
    }
    // key_ is used up here, before a nested object can replace it with keys of its own.
    if (top.value->contains(key_)) top.repeated.push_back(key_);
    json& slot = (*top.value)[key_];
    slot = std::move(value);
    return &slot;
  }
  bool put(json value) {
    place(std::move(value));
    return true;
  }
  bool open(json container) {
    open_.push_back({place(std::move(container)), {}});
    return true;
  }

  std::vector<Open> open_;
  std::string key_;
};

// is_number_integer() also holds for unsigned values, so the first test has to exclude them.
// 9223372036854775807 is accepted, while 9223372036854775808 and 1.5 give none.
std::optional<std::int64_t> whole(const json& value) {
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned() && value.get<std::uint64_t>() <= std::numeric_limits<std::int64_t>::max())
    return static_cast<std::int64_t>(value.get<std::uint64_t>());
  return std::nullopt;
}

}  // namespace

json parse_unique_keys(std::string_view text) {
  UniqueKeysBuilder builder;
  // A failed parse can leave a half-built tree in root, so that tree is dropped.
  if (!json::sax_parse(text, &builder)) return json(json::value_t::discarded);
  return std::move(builder.root);
}

// Only the address is kept: the tree must outlive this object and those that object_or_null makes
// from it.
StrictObject::StrictObject(const json& value) : value_(&value) {
  if (!value.is_object()) throw Unusable();
}

const json* StrictObject::find(std::string_view key) const {
  auto it = value_->find(key);
  // A discarded member is found like any present one and is not null, so the typed readers throw
  // on it instead of giving their default.
  return it == value_->end() ? nullptr : &*it;
}

std::string StrictObject::text(std::string_view key) const {
  const json* v = find(key);
  if (!v) return {};
  if (!v->is_string()) throw Unusable();
  return v->get<std::string>();
}

std::optional<std::string> StrictObject::text_or_null(std::string_view key) const {
  const json* v = find(key);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_string()) throw Unusable();
  return v->get<std::string>();
}

std::int64_t StrictObject::integer(std::string_view key) const {
  const json* v = find(key);
  if (!v) return 0;
  auto number = whole(*v);
  if (!number) throw Unusable();
  return *number;
}

std::optional<bool> StrictObject::flag_or_null(std::string_view key) const {
  const json* v = find(key);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_boolean()) throw Unusable();
  return v->get<bool>();
}

std::optional<StrictObject> StrictObject::object_or_null(std::string_view key) const {
  const json* v = find(key);
  if (!v || v->is_null()) return std::nullopt;
  return StrictObject(*v);
}

std::string text_member(const json& object, std::string_view key) { return optional_text(object, key).value_or(""); }

std::optional<std::string> optional_text(const json& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::int64_t integer_member(const json& object, std::string_view key) {
  if (!object.is_object()) return 0;
  auto it = object.find(key);
  return it == object.end() ? 0 : whole(*it).value_or(0);
}

}  // namespace orvane::git
