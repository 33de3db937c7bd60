// The contacts client: the contact commands of the desktop back end (the desktop's address
// books). Off the desktop every call rejects with the fixed text below; on it, failures reject with
// the back end's own error text. An update sends the whole editable form: the back end overwrites
// every name, organisation, job title and birthday field with what the form holds.
import { desktopOnly, errorText, invoke, isDesktop } from "@/lib/client";
import { currentLang } from "@/lib/i18n";
import { providePermission, readPermissionStatus, type PermissionStatus } from "@/lib/permissions";

const OFF_DESKTOP = {
  en: "Address book (contacts) integration is only available in the Linux desktop app.",
  ko: "주소록(연락처) 연동은 Linux 데스크톱 앱 전용입니다.",
  ja: "アドレス帳 (連絡先) 連携は Linux デスクトップアプリ専用です。",
} as const;

export const contactsDesktopOnly = desktopOnly(() => {
  const lang = currentLang();
  return lang === "ko" || lang === "ja" ? OFF_DESKTOP[lang] : OFF_DESKTOP.en;
});

export interface LabeledValue {
  label: string;
  value: string;
}

/** A contact of the list. */
export interface Contact {
  id: string;
  displayName: string;
  organization?: string;
  jobTitle?: string;
  department?: string;
  nickname?: string;
  phones: LabeledValue[];
  emails: LabeledValue[];
}

/** The fields a user or a tool may change. */
export interface EditableContact {
  givenName: string;
  familyName: string;
  middleName: string;
  organization: string;
  jobTitle: string;
  /** "yyyy-MM-dd", "--MM-dd", or "" for none. */
  birthday: string;
  phones: LabeledValue[];
  emails: LabeledValue[];
  addresses: LabeledValue[];
  urls: LabeledValue[];
}

export const EDITABLE_TEXT_FIELDS = ["givenName", "familyName", "middleName", "organization", "jobTitle", "birthday"] as const;
export const EDITABLE_LIST_FIELDS = ["phones", "emails", "addresses", "urls"] as const;

/** A contact with every editable field, and what the list shows. */
export interface ContactDetail extends EditableContact {
  id: string;
  displayName: string;
  prefix?: string;
  suffix?: string;
  nickname?: string;
  department?: string;
  /** The picture as a data address ("contacts_get" only). */
  thumbDataUrl?: string;
}

async function call<R>(run: () => Promise<R>): Promise<R> {
  return contactsDesktopOnly.run(async () => {
    try {
      return await run();
    } catch (error) {
      throw error instanceof Error ? error : new Error(errorText(error));
    }
  });
}

const str = (v: unknown): string => (typeof v === "string" ? v : "");

function rows(v: unknown): LabeledValue[] {
  if (!Array.isArray(v)) return [];
  return v
    .filter((r): r is Record<string, unknown> => r !== null && typeof r === "object")
    .map((r) => ({ label: str(r.label), value: str(r.value) }))
    .filter((r) => r.value !== "");
}

/** A contact as the back end answers it (its `fullName` is the display name). */
export function readContact(raw: unknown): ContactDetail | null {
  if (raw === null || typeof raw !== "object") return null;
  const r = raw as Record<string, unknown>;
  const id = str(r.id);
  if (!id) return null;
  const out: ContactDetail = {
    id,
    displayName: str(r.fullName).trim() || str(r.displayName).trim() || str(r.nickname).trim() || str(r.organization).trim(),
    givenName: str(r.givenName),
    familyName: str(r.familyName),
    middleName: str(r.middleName),
    organization: str(r.organization),
    jobTitle: str(r.jobTitle),
    birthday: str(r.birthday),
    phones: rows(r.phones),
    emails: rows(r.emails),
    addresses: rows(r.addresses),
    urls: rows(r.urls),
  };
  for (const key of ["prefix", "suffix", "nickname", "department"] as const) if (str(r[key])) out[key] = str(r[key]);
  if (str(r.thumbBase64)) out.thumbDataUrl = `data:image/jpeg;base64,${str(r.thumbBase64)}`;
  return out;
}

/** The list's view of a contact: empty organisation and job title left out. */
export function listEntry(c: ContactDetail): Contact {
  return {
    id: c.id,
    displayName: c.displayName,
    ...(c.organization ? { organization: c.organization } : {}),
    ...(c.jobTitle ? { jobTitle: c.jobTitle } : {}),
    ...(c.department ? { department: c.department } : {}),
    ...(c.nickname ? { nickname: c.nickname } : {}),
    phones: c.phones,
    emails: c.emails,
  };
}

/** A copy of the contact's editable fields, for a form to change and `update` to send. */
export function editableForm(c: EditableContact): EditableContact {
  const copy = (list: readonly LabeledValue[]) => list.map((r) => ({ label: r.label, value: r.value }));
  return {
    givenName: c.givenName,
    familyName: c.familyName,
    middleName: c.middleName,
    organization: c.organization,
    jobTitle: c.jobTitle,
    birthday: c.birthday,
    phones: copy(c.phones),
    emails: copy(c.emails),
    addresses: copy(c.addresses),
    urls: copy(c.urls),
  };
}

function unwrap(raw: unknown, key: string): unknown {
  return raw !== null && typeof raw === "object" && !Array.isArray(raw) && key in raw ? (raw as Record<string, unknown>)[key] : raw;
}

export const contactsClient = {
  /** Every contact of the enabled address books, by name. */
  list: (): Promise<Contact[]> =>
    call(async () => {
      const raw = unwrap(await invoke("contacts_list"), "contacts");
      return Array.isArray(raw)
        ? raw
            .map(readContact)
            .filter((c): c is ContactDetail => c !== null)
            .map(listEntry)
        : [];
    }),

  /** The contact with every editable field. */
  get: (id: string): Promise<ContactDetail> =>
    call(async () => {
      const c = readContact(unwrap(await invoke<unknown, "contacts_get">("contacts_get", { id }), "contact"));
      if (!c) throw new Error(`No contact found with id "${id}".`);
      return c;
    }),

  /** Saves the whole editable form; resolves the contact as saved. */
  update: (id: string, form: EditableContact): Promise<ContactDetail> =>
    call(async () => {
      const saved = readContact(
        unwrap(await invoke<unknown, "contacts_update">("contacts_update", { id, payload: JSON.stringify(editableForm(form)) }), "contact"),
      );
      if (!saved) throw new Error(`No contact found with id "${id}".`);
      return saved;
    }),

  remove: (id: string): Promise<void> => call(async () => void (await invoke<unknown, "contacts_delete">("contacts_delete", { id }))),

  /** The contacts consent's status; "unsupported" off the desktop. */
  authorizationStatus: (): Promise<PermissionStatus> =>
    isDesktop() ? call(async () => readPermissionStatus(await invoke("contacts_authorization_status"))) : Promise.resolve("unsupported"),

  /** Asks for contacts access (the consent question); "unsupported" off the desktop. */
  requestAccess: (): Promise<PermissionStatus> =>
    isDesktop() ? call(async () => readPermissionStatus(await invoke("contacts_request_access"))) : Promise.resolve("unsupported"),

  /** Opens Settings › Privacy at the address books. */
  openSettings: (): Promise<void> => call(async () => void (await invoke("open_privacy_settings", { pane: "contacts" }))),
};

export type ContactsClient = typeof contactsClient;

providePermission("contacts", contactsClient);
