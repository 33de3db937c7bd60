// Rows of text sent to the engine the way the graph layer batches its writes: as a list of
// structs bound to `$rows` of an `UNWIND $rows AS r ...` statement, at most
// orvane::graph::kBatchRows rows a statement, built directly with the engine's C++ interface.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "graph_db/engine.hpp"
#include "main/lbug.h"

namespace orvane_bench {

// Runs `statement` once per chunk of the `count` rows whose fields `names` are `field(row, i)`;
// `check` sees each result.
template <class Field, class Check>
void unwind_rows(lbug::main::Connection& conn, lbug::main::PreparedStatement* statement,
                 const std::vector<std::string>& names, std::size_t count, Field&& field, Check&& check) {
  namespace lb = lbug::common;
  auto row_type = [&] {
    std::vector<lb::StructField> fields;
    for (const auto& name : names) fields.emplace_back(name, lb::LogicalType::STRING());
    return lb::LogicalType::STRUCT(std::move(fields));
  };
  for (std::size_t begin = 0; begin < count; begin += orvane::graph::kBatchRows) {
    const std::size_t end = std::min(count, begin + orvane::graph::kBatchRows);
    std::vector<std::unique_ptr<lb::Value>> rows;
    rows.reserve(end - begin);
    for (std::size_t r = begin; r < end; ++r) {
      std::vector<std::unique_ptr<lb::Value>> values;
      values.reserve(names.size());
      for (std::size_t i = 0; i < names.size(); ++i) values.push_back(std::make_unique<lb::Value>(field(r, i)));
      rows.push_back(std::make_unique<lb::Value>(row_type(), std::move(values)));
    }
    std::unordered_map<std::string, std::unique_ptr<lb::Value>> params;
    params.emplace("rows", std::make_unique<lb::Value>(lb::LogicalType::LIST(row_type()), std::move(rows)));
    check(*conn.executeWithParams(statement, std::move(params)));
  }
}

}  // namespace orvane_bench
