// The connected clients of the store, kept between calls: one source registry and one ECalClient
// per source and kind, so that a call costs its query, not a registry and a connect per calendar.
//
// They live on a thread of their own ("pim-eds") whose main loop runs for the state's life: the
// registry and the clients are made there, under its GMainContext, so that what they are told
// later (a source renamed, added or removed; a backend that died) is delivered and handled. A
// per-call context could not carry them: once the call ends nobody iterates it, and a source's
// new data, a registry signal or the death of a backend would never be seen.
//
// The calls themselves stay on the callers' threads (the blocking pool): the synchronous client
// calls are plain D-Bus calls, safe from any thread and at the same time; only making a client
// goes to the EDS thread. A client is forgotten, and made anew at its next use, when its source is
// changed, disabled or removed, when its backend dies, and when a caller reports that a call on it
// failed (`forget`).
#pragma once

#include <memory>
#include <string>

#include "pim/eds.hpp"

namespace orvane::pim {

class EdsClients {
 public:
  EdsClients();
  ~EdsClients();  // closes the clients and ends the thread
  EdsClients(const EdsClients&) = delete;
  EdsClients& operator=(const EdsClients&) = delete;

  // The session's registry, made at the first use (again after a failed one). Throws EdsError
  // ("calendar store unavailable: ...").
  Ref<ESourceRegistry> registry();

  // The connected client of `source` for `type` (events: DATE values and floating times read in
  // the local zone). Throws EdsError ("cannot open <name>: ...").
  Ref<ECalClient> calendar(ESource* source, ECalClientSourceType type);

  // Drops the kept clients of the source `uid` (a failed call): the next use connects anew.
  void forget(const std::string& uid);

  // How many clients have been connected so far (for tests).
  int connects() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvane::pim
