// The calendar client: the event commands of the desktop back end (the desktop's calendars). Off
// the desktop every call rejects with the fixed text below; on it, failures reject with the back
// end's own error text.
import { desktopOnly, errorText, invoke, isDesktop } from "@/lib/client";
import { currentLang } from "@/lib/i18n";
import { providePermission, readPermissionStatus, type PermissionStatus } from "@/lib/permissions";

const OFF_DESKTOP = {
  en: "Calendar integration is only available in the Linux desktop app.",
  ko: "캘린더 연동은 Linux 데스크톱 앱 전용입니다.",
  ja: "カレンダー連携は Linux デスクトップアプリ専用です。",
} as const;

export const calendarDesktopOnly = desktopOnly(() => {
  const lang = currentLang();
  return lang === "ko" || lang === "ja" ? OFF_DESKTOP[lang] : OFF_DESKTOP.en;
});

export interface CalendarEvent {
  id: string;
  title: string;
  startIso: string;
  endIso: string;
  allDay: boolean;
  calendarName?: string;
  location?: string;
}

export interface NewCalendarEvent {
  title: string;
  startIso: string;
  endIso: string;
  allDay?: boolean;
  /** The calendar's name; the default calendar when left out. */
  calendarName?: string;
  location?: string;
  notes?: string;
}

async function call<R>(run: () => Promise<R>): Promise<R> {
  return calendarDesktopOnly.run(async () => {
    try {
      return await run();
    } catch (error) {
      throw error instanceof Error ? error : new Error(errorText(error));
    }
  });
}

const str = (v: unknown): string | undefined => (typeof v === "string" ? v : undefined);

/** One event of the back end's answer; rows without an id or a start are dropped. */
export function readEvent(raw: unknown): CalendarEvent | null {
  if (raw === null || typeof raw !== "object") return null;
  const r = raw as Record<string, unknown>;
  const id = str(r.id);
  const startIso = str(r.startIso);
  if (!id || startIso === undefined) return null;
  const out: CalendarEvent = {
    id,
    title: str(r.title) ?? "",
    startIso,
    endIso: str(r.endIso) ?? startIso,
    allDay: r.allDay === true,
  };
  if (str(r.calendarName)) out.calendarName = r.calendarName as string;
  if (str(r.location)) out.location = r.location as string;
  return out;
}

const readEvents = (raw: unknown): CalendarEvent[] => (Array.isArray(raw) ? raw.map(readEvent).filter((e): e is CalendarEvent => e !== null) : []);

/** The most days `upcoming` asks for. */
export const UPCOMING_MAX_DAYS = 366;

export const calendarClient = {
  /** The events overlapping [startIso, endIso) of every enabled calendar, by start. */
  range: (startIso: string, endIso: string): Promise<CalendarEvent[]> =>
    call(async () => readEvents(await invoke<unknown, "calendar_range">("calendar_range", { start: startIso, end: endIso }))),

  /** The events from local midnight today for `days` days (a whole number from 1 to 366). */
  upcoming: (days: number): Promise<CalendarEvent[]> =>
    call(async () => {
      const n = Number.isFinite(days) ? Math.min(UPCOMING_MAX_DAYS, Math.max(1, Math.round(days))) : 1;
      return readEvents(await invoke<unknown, "calendar_upcoming">("calendar_upcoming", { days: n }));
    }),

  /** Creates an event; resolves its new id. */
  create: (event: NewCalendarEvent): Promise<string> =>
    call(async () => {
      const input: Record<string, unknown> = { title: event.title, startIso: event.startIso, endIso: event.endIso, allDay: event.allDay === true };
      for (const key of ["calendarName", "location", "notes"] as const) if (event[key] !== undefined) input[key] = event[key];
      const answer = await invoke<unknown, "calendar_create">("calendar_create", { input });
      const id = answer !== null && typeof answer === "object" ? (answer as { id?: unknown }).id : answer;
      return typeof id === "string" ? id : String(id ?? "");
    }),

  /** The calendar consent's status; "unsupported" off the desktop. */
  authorizationStatus: (): Promise<PermissionStatus> =>
    isDesktop() ? call(async () => readPermissionStatus(await invoke("calendar_authorization_status"))) : Promise.resolve("unsupported"),

  /** Asks for calendar access (the consent question); "unsupported" off the desktop. */
  requestAccess: (): Promise<PermissionStatus> =>
    isDesktop() ? call(async () => readPermissionStatus(await invoke("calendar_request_access"))) : Promise.resolve("unsupported"),

  /** Opens Settings › Privacy at the calendars. */
  openSettings: (): Promise<void> => call(async () => void (await invoke("open_privacy_settings", { pane: "calendars" }))),
};

export type CalendarClient = typeof calendarClient;

providePermission("calendar", calendarClient);
