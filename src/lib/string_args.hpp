// Handlers made from plain functions of a command's string arguments, so that registering such a
// command is one line:
//   d.register_command("note_delete", string_args(kRootAndRelPath, workspace::note_delete, links));
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "lib/dispatcher.hpp"

namespace orvane {

// The arguments of the commands that name one entry of a workspace.
inline constexpr std::string_view kRootAndRelPath[] = {"root", "relPath"};

// A handler that reads the string arguments named by `keys`, in that order, calls `fn` with them
// followed by copies of `bound`, and answers what `fn` returns as JSON (null when it returns
// nothing). What `fn` throws is the call's error, as with any handler. Every key must be a
// string argument of each command the handler is registered for.
template <std::size_t N, class Fn, class... Bound>
Handler string_args(const std::string_view (&keys)[N], Fn fn, Bound... bound) {
  std::array<std::string_view, N> names;
  for (std::size_t i = 0; i < N; ++i) names[i] = keys[i];
  return [names, fn, bound...](const Args& args, const CallContext&) -> nlohmann::json {
    std::array<std::string, N> values;
    for (std::size_t i = 0; i < N; ++i) values[i] = args.get<std::string>(names[i]);
    return std::apply(
        [&](const auto&... value) -> nlohmann::json {
          if constexpr (std::is_void_v<std::invoke_result_t<const Fn&, decltype(value)..., const Bound&...>>) {
            std::invoke(fn, value..., bound...);
            return nullptr;
          } else {
            return std::invoke(fn, value..., bound...);
          }
        },
        values);
  };
}

}  // namespace orvane
