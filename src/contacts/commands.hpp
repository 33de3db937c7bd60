// The contacts commands over the desktop's address books (store.hpp): `contacts_list`,
// `contacts_get {id}`, `contacts_update {id, payload}` and `contacts_delete {id}`, on the pool
// for blocking work. Reading reports the consent's status and never asks; changing asks first.
// A failed change is "연락처 연동 실패: {message}"; EDS out of reach, for a change, is
// "evolution-data-server 에 연결할 수 없습니다 (evolution-data-server 패키지 필요): {error}", for
// reading "연락처 작업 실행 실패: {cause}". An identifier with a NUL is "잘못된 연락처 식별자".
#pragma once

#include "lib/dispatcher.hpp"

namespace orvane {

void register_contacts_commands(Dispatcher& dispatcher);

}  // namespace orvane
