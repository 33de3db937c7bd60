// The calendar commands: `calendar_upcoming {days}` (from local midnight today; below 2 counts as
// 1), `calendar_range {start, end}` (ISO 8601 with a zone; a NUL is "잘못된 시작 날짜" /
// "잘못된 종료 날짜") and `calendar_create {input: CalendarCreateInput}` (a blank title or time is
// "일정 제목과 시작·종료 시각이 필요합니다." before the store is reached), over the desktop's
// calendars (events.hpp), behind the consent for "calendar". A failure of the store itself is
// "캘린더 작업 실행 실패: {cause}".
#pragma once

#include "lib/dispatcher.hpp"

namespace orvane {

void register_calendar_commands(Dispatcher& dispatcher);

}  // namespace orvane
