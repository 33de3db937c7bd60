#!/usr/bin/env bash
# calendar_range of 42 days over 10,000 events (500 recurring weekly) through the command
# dispatcher, against e_cal_client_generate_instances_sync of it called directly, on the tests'
# own Evolution Data Server (a private session bus; nothing of the user's is read). Target: 1.3
# or less. Then reminders_incomplete over 5,000 tasks in 20 lists against
# e_cal_client_get_object_list_as_comps_sync of every task list, 1.3 or less too.
# Results: bench/results/pim.txt.
#   bench/pim_bench.sh [pairs] [events] [recurring] [tasks]   (default 11 10000 500 5000)
set -euo pipefail
cd "$(dirname "$0")/.."
driver=${BUILD:-build}/bench/orvane_pim_bench
[ -x "$driver" ] || { echo "build $driver first" >&2; exit 1; }
mkdir -p bench/results
"$driver" "${1:-11}" "${2:-10000}" "${3:-500}" "${4:-5000}" | tee bench/results/pim.txt

# contacts_list over 5,000 contacts through the dispatcher, against e_book_client_get_contacts_sync
# called directly: the fetch alone, and the fetch reading the same fields through EContact.
# Target: 1.3 or less. Results: bench/results/pim-contacts.txt.
#   CONTACT_PAIRS=11 CONTACTS=5000 bench/pim_bench.sh
contacts_bench() {
  local driver=${BUILD:-build}/bench/orvane_contacts_bench
  [ -x "$driver" ] || { echo "build $driver first" >&2; return 1; }
  "$driver" "${CONTACT_PAIRS:-11}" "${CONTACTS:-5000}" | tee bench/results/pim-contacts.txt
}
contacts_bench
