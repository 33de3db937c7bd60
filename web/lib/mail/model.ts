// The mail records as the views see them, read defensively from the back end's answers, and the
// small rules of the mail view: address lists, search, sizes, dates and recipient lines.

export interface MailAccount {
  id: string;
  name: string;
  fullName: string;
  emailAddresses: string[];
  enabled: boolean;
}

export interface MailMessageSummary {
  id: string;
  accountId: string;
  messageId: string;
  subject: string;
  sender: string;
  dateReceived: string;
  read: boolean;
  flagged: boolean;
  size: number;
}

export interface MailRecipient {
  name: string;
  address: string;
}

export interface MailMessage extends MailMessageSummary {
  content: string;
  to: MailRecipient[];
}

/** What `mail_create_draft` takes. */
export interface MailDraftInput {
  accountId: string;
  sender: string;
  to: string[];
  cc: string[];
  bcc: string[];
  subject: string;
  body: string;
}

export interface MailDraftResult {
  draftId: string;
  opened: boolean;
}

/** The compose form's fields, all as typed. */
export interface MailDraftForm {
  sender: string;
  to: string;
  cc: string;
  bcc: string;
  subject: string;
  body: string;
}

type Obj = Record<string, unknown>;
const isObject = (v: unknown): v is Obj => typeof v === "object" && v !== null && !Array.isArray(v);
const text = (v: unknown): string => (typeof v === "string" ? v : "");

export function normalizeAccount(raw: unknown): MailAccount | null {
  if (!isObject(raw)) return null;
  const id = text(raw.id);
  if (id === "") return null;
  return {
    id,
    name: text(raw.name),
    fullName: text(raw.fullName),
    emailAddresses: Array.isArray(raw.emailAddresses) ? raw.emailAddresses.filter((a): a is string => typeof a === "string" && a !== "") : [],
    enabled: raw.enabled === true,
  };
}

export function normalizeAccounts(raw: unknown): MailAccount[] {
  if (!Array.isArray(raw)) return [];
  return raw.map(normalizeAccount).filter((a): a is MailAccount => a !== null);
}

export function normalizeSummary(raw: unknown): MailMessageSummary | null {
  if (!isObject(raw)) return null;
  const id = text(raw.id);
  const accountId = text(raw.accountId);
  if (id === "" || accountId === "") return null;
  return {
    id,
    accountId,
    messageId: text(raw.messageId),
    subject: text(raw.subject),
    sender: text(raw.sender),
    dateReceived: text(raw.dateReceived),
    read: raw.read === true,
    flagged: raw.flagged === true,
    size: typeof raw.size === "number" && Number.isFinite(raw.size) ? raw.size : 0,
  };
}

export function normalizeSummaries(raw: unknown): MailMessageSummary[] {
  if (!Array.isArray(raw)) return [];
  return raw.map(normalizeSummary).filter((m): m is MailMessageSummary => m !== null);
}

/** The message, or null when the answer is no message record. */
export function normalizeMessage(raw: unknown): MailMessage | null {
  const summary = normalizeSummary(raw);
  if (!summary || !isObject(raw)) return null;
  const to = Array.isArray(raw.to)
    ? raw.to
        .filter(isObject)
        .map((r) => ({ name: text(r.name), address: text(r.address) }))
        .filter((r) => r.address !== "")
    : [];
  return { ...summary, content: text(raw.content), to };
}

/** The accounts the panel offers: enabled, with at least one address. */
export const usableAccounts = (accounts: readonly MailAccount[]): MailAccount[] => accounts.filter((a) => a.enabled && a.emailAddresses.length > 0);

/**
 * The account id the panel works on: the chosen one while it is offered, else the first offered
 * account's (null when none is offered).
 */
export function effectiveAccountId(chosen: string | null, offered: readonly MailAccount[]): string | null {
  if (offered.length === 0) return chosen;
  return offered.some((a) => a.id === chosen) ? chosen : offered[0].id;
}

/** The parts of an address field split at ";", "," and line feeds, trimmed, empty ones dropped. */
export const splitAddresses = (field: string): string[] =>
  field
    .split(/[;,\n]/)
    .map((s) => s.trim())
    .filter((s) => s !== "");

export const emptyDraftForm = (sender = ""): MailDraftForm => ({ sender, to: "", cc: "", bcc: "", subject: "", body: "" });

export function draftInput(accountId: string, form: MailDraftForm): MailDraftInput {
  return {
    accountId,
    sender: form.sender,
    to: splitAddresses(form.to),
    cc: splitAddresses(form.cc),
    bcc: splitAddresses(form.bcc),
    subject: form.subject,
    body: form.body,
  };
}

/** The messages the search text shows: subject, sender and Message-ID, lower-cased in the locale. */
export function searchMessages<T extends MailMessageSummary>(messages: readonly T[], search: string): readonly T[] {
  const q = search.trim().toLocaleLowerCase();
  if (q === "") return messages;
  return messages.filter((m) => [m.subject, m.sender, m.messageId].join(" ").toLocaleLowerCase().includes(q));
}

export function formatSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1048576) return `${Math.round(bytes / 1024)} KB`;
  return `${(bytes / 1048576).toFixed(1)} MB`;
}

/** The date in the locale (date and time), or the raw text when it does not parse. */
export function formatDate(raw: string, locale?: string): string {
  const time = Date.parse(raw);
  if (raw === "" || Number.isNaN(time)) return raw;
  return new Date(time).toLocaleString(locale);
}

/** "name <address>" when there is a name, else the address; joined by ", ". */
export const recipientLine = (to: readonly MailRecipient[]): string =>
  to.map((r) => (r.name !== "" ? `${r.name} <${r.address}>` : r.address)).join(", ");

/** How an account is named in the selector: its name, else its first address, else its id. */
export const accountLabel = (a: MailAccount): string => a.name || a.emailAddresses[0] || a.id;
