// The facts the change advisor reads off a changed item: the first "what happened" fact, a note's
// front-matter keys and its body read line by line (open and checked boxes, decisions, to-dos,
// status, due and owner lines, the dates, quantities and wiki links it names), and the facts of a
// changed reminder or contact. A line that hands a credential-like key a value gives only the
// "plain credential" fact; the value never leaves: excerpts and snippets mask such lines too.
import type { PendingChange } from "@/lib/workspace";

export type AdvisorKind = "note" | "mindmap" | "reminder" | "contact";
export const ADVISOR_KINDS: readonly AdvisorKind[] = ["note", "mindmap", "reminder", "contact"];

export type RefKind = "note" | "file" | "reminder" | "calendar" | "contact" | "mindmap" | "object";
const REF_KINDS: readonly RefKind[] = ["note", "file", "reminder", "calendar", "contact", "mindmap", "object"];

/** A resource a fact or a finding names. */
export interface ResourceRef {
  kind: RefKind;
  label: string;
  root?: string;
  relPath?: string;
  id?: string;
  sheetId?: string;
  nodeId?: string;
}

export type FactField = "meta" | "status" | "due" | "owner" | "todo" | "decision" | "secret" | "count" | "link";

export interface Fact {
  ref: ResourceRef;
  field: FactField;
  value: string;
  /** The source line, white space collapsed, first 160 characters. */
  raw?: string;
}

const str = (v: unknown): string => (typeof v === "string" ? v.trim() : "");

/** A reference read from a model's answer or a record; null without a label, a relPath or an id. */
export function readRef(v: unknown): ResourceRef | null {
  if (typeof v === "string") {
    const label = v.trim();
    if (!label) return null;
    // a bare path names the file
    if (/\.(md|xmind)$/i.test(label)) return { kind: /\.xmind$/i.test(label) ? "mindmap" : "note", label, relPath: label };
    return { kind: "note", label };
  }
  if (typeof v !== "object" || v === null) return null;
  const r = v as Record<string, unknown>;
  const label = str(r.label) || str(r.relPath) || str(r.id) || str(r.title);
  if (!label) return null;
  const kind = REF_KINDS.includes(r.kind as RefKind) ? (r.kind as RefKind) : "note";
  const out: ResourceRef = { kind, label };
  for (const k of ["root", "relPath", "id", "sheetId", "nodeId"] as const) if (str(r[k])) out[k] = str(r[k]);
  return out;
}

/** A reference's identity: "<root>:<relPath>" (+ "#<nodeId>") for a file, "<kind>:<id>", else "<kind>:<label>". */
export function refIdentity(ref: ResourceRef): string {
  if (ref.relPath) return `${ref.root ?? ""}:${ref.relPath}${ref.nodeId ? `#${ref.nodeId}` : ""}`;
  if (ref.id) return `${ref.kind}:${ref.id}`;
  return `${ref.kind}:${ref.label.toLowerCase()}`;
}

/** The reference of a changed item. */
export function changeRef(c: PendingChange): ResourceRef {
  const kind: RefKind = REF_KINDS.includes(c.kind as RefKind) ? (c.kind as RefKind) : "note";
  return {
    kind,
    label: c.title,
    root: c.root,
    ...(c.relPath ? { relPath: c.relPath } : {}),
    ...(c.id ? { id: c.id } : {}),
    ...(c.sheetId ? { sheetId: c.sheetId } : {}),
  };
}

const oneLine = (s: string) => s.replace(/\s+/g, " ").trim();
const chars = (s: string, max: number) => [...s].slice(0, max).join("");

// ---------------------------------------------------------------------------------------------
// credentials

const CREDENTIAL_KEY = String.raw`password|passwd|pwd|비밀번호|암호|api[ _-]?key|access[ _-]?token|secret[ _-]?key|client[ _-]?secret|private[ _-]?key|bearer`;
// the key, optional closing quotes or markup, then ":" "=" (or blanks after "bearer"), then a value of 4 or more
const CREDENTIAL = new RegExp(String.raw`(^|[^\p{L}\p{N}])(${CREDENTIAL_KEY})["'*_\x60\s]*(?:[:=：]|(?<=bearer["'*_\x60\s]*)\s)\s*(\S.*)$`, "iu");

/** The credential-like key a line hands a value of at least 4 characters, or null. */
export function credentialKey(line: string): string | null {
  const m = CREDENTIAL.exec(line);
  if (!m) return null;
  const value = m[3].replace(/^["'\x60]+|["'\x60]+$/g, "").trim();
  return [...value].length >= 4 ? m[2] : null;
}

export const MASKED = "••••";

/** The text with every credential line's value masked (the key stays). */
export function maskCredentials(text: string): string {
  return text
    .split("\n")
    .map((line) => {
      const m = CREDENTIAL.exec(line);
      if (!m || !credentialKey(line)) return line;
      const valueAt = line.length - m[3].length;
      return `${line.slice(0, valueAt)}${MASKED}`;
    })
    .join("\n");
}

export const secretFactText = (key: string) => `평문 자격증명으로 보이는 값 (${key})`;

// ---------------------------------------------------------------------------------------------
// body facts

export const BODY_FACTS_MAX = 32;
export const OPEN_BOX_MAX = 6;

const CHECKBOX = /^\s*(?:[-*+]|\d+[.)])\s+\[( |x|X)\]\s*(.*)$/;
const DECISION = /결정|합의|승인|\bdecision\b|\bdecided\b|\bagreed\b/i;
const TODO = /\bTODO\b|\bFIXME\b|\bTBD\b|해야\s?함|필요함/;
const STATUS =
  /배포 완료|미완료|진행\s?중|검토\s?중|완료|보류|중단|취소|대기|오픈|종료|\bdone\b|\bcompleted?\b|\bin progress\b|\bwip\b|\bblocked\b|\bpending\b|\bcancell?ed\b|\bshipped\b|\bclosed\b/i;
const DUE = /마감|기한|까지|\bdue\b|\bdeadline\b/i;
const OWNER = /담당자|담당|책임|\bassignee\b|\bowner\b|\bPIC\b|\bresponsible\b/i;
const DATE = /\b\d{4}[-./]\d{1,2}[-./]\d{1,2}\b|\b\d{1,2}\/\d{1,2}\b|\d{1,2}월\s?\d{1,2}일/g;
const QUANTITY =
  /(?:[$₩€]\s?\d[\d,]*(?:\.\d+)?)|(?:\b\d[\d,]*(?:\.\d+)?\s?(?:%|만\s?원|억\s?원|원|억|달러|개월|개|건|명|시간|분|주|일|년|kg|km|GB|MB|TB|USD|KRW|EUR|hours?|days?|weeks?|items?|users?|pcs)(?![\p{L}]))/giu;
const WIKI = /\[\[([^\]|#\n]+)(?:[#|][^\]\n]*)?\]\]/g;

const distinct = (list: Iterable<string>, max: number) => [...new Set(list)].slice(0, max);

/** The facts of a Markdown body, line by line, then its checklist count, dates, quantities and links (at most `max`). */
export function bodyFacts(ref: ResourceRef, body: string, max = BODY_FACTS_MAX): Fact[] {
  const out: Fact[] = [];
  const add = (field: FactField, value: string, raw?: string) => {
    if (out.length < max) out.push({ ref, field, value, ...(raw ? { raw: chars(oneLine(raw), 160) } : {}) });
  };
  let open = 0;
  let checked = 0;
  for (const line of body.split("\n")) {
    const text = line.trim();
    if (!text) continue;
    const box = CHECKBOX.exec(line);
    if (box) {
      if (box[1] === " ") {
        open++;
        if (open <= OPEN_BOX_MAX) add("todo", `미완료 항목: ${chars(oneLine(box[2]), 80)}`, text);
      } else checked++;
      continue;
    }
    const key = credentialKey(text);
    if (key) {
      // the value stays in the note: no source line either
      add("secret", secretFactText(key));
      continue;
    }
    if (/^#{1,6}\s/.test(text)) continue;
    const value = chars(oneLine(text), 120);
    const short = [...text].length <= 200;
    if (DECISION.test(text)) add("decision", value, text);
    if (TODO.test(text)) add("todo", value, text);
    if (short && STATUS.test(text)) add("status", value, text);
    if (DUE.test(text) && new RegExp(DATE.source).test(text)) add("due", value, text);
    if (short && OWNER.test(text)) add("owner", value, text);
  }
  const masked = maskCredentials(body);
  if (open + checked > 0) add("count", `체크리스트: 완료 ${checked}건 / 미완료 ${open}건`);
  const dates = distinct(masked.match(DATE) ?? [], 8);
  if (dates.length) add("due", `본문에 등장한 날짜: ${dates.join(", ")}`);
  const quantities = distinct(
    (masked.replace(DATE, " ").match(QUANTITY) ?? []).map((q) => q.trim()),
    8,
  );
  if (quantities.length) add("count", `본문에 등장한 수량: ${quantities.join(", ")}`);
  const links = distinct([...masked.matchAll(WIKI)].map((m) => m[1].trim()).filter(Boolean), 10);
  if (links.length) add("link", `연결된 문서: ${links.join(", ")}`);
  return out;
}

// ---------------------------------------------------------------------------------------------
// item facts

const OP_TEXT = { create: "이번에 생성됨", update: "이번에 수정됨", delete: "이번에 삭제됨" } as const;

export const metaFact = (c: PendingChange): Fact => ({ ref: changeRef(c), field: "meta", value: OP_TEXT[c.op ?? "update"] });

const FRONT_KEYS: ReadonlyArray<[FactField, readonly string[]]> = [
  ["status", ["status", "state", "상태"]],
  ["due", ["due", "deadline", "마감", "기한"]],
  ["owner", ["owner", "assignee", "담당", "담당자"]],
];

/** The front matter's status, due and owner keys as facts ("<key>: <value cut to 80>"). */
export function frontMatterFacts(ref: ResourceRef, data: Readonly<Record<string, unknown>>): Fact[] {
  const out: Fact[] = [];
  for (const [key, raw] of Object.entries(data)) {
    const field = FRONT_KEYS.find(([, names]) => names.includes(key.toLowerCase()))?.[0];
    if (!field) continue;
    const value = Array.isArray(raw) ? raw.join(", ") : raw instanceof Date ? raw.toISOString() : raw == null ? "" : String(raw);
    if (!value.trim() || credentialKey(`${key}: ${value}`)) continue;
    out.push({ ref, field, value: `${key}: ${chars(oneLine(value), 80)}` });
  }
  return out;
}

export interface NoteRead {
  frontMatter: Readonly<Record<string, unknown>>;
  body: string;
}

/** A note's facts after the first: front-matter keys and body facts together at most 32; the masked body as its excerpt. */
export function noteFacts(c: PendingChange, note: NoteRead): { facts: Fact[]; excerpt: string } {
  const ref = changeRef(c);
  const front = frontMatterFacts(ref, note.frontMatter).slice(0, BODY_FACTS_MAX);
  const body = bodyFacts(ref, note.body, BODY_FACTS_MAX - front.length);
  return { facts: [...front, ...body], excerpt: maskCredentials(note.body) };
}

export interface ContextReminder {
  title: string;
  dueIso?: string;
  overdue?: boolean;
}
export interface ContextContact {
  name: string;
  org?: string;
}

/** A reminder's state from the open reminders: done when it is no longer among them (and was not deleted). */
export function reminderFacts(c: PendingChange, open: readonly ContextReminder[]): Fact[] {
  const ref = changeRef(c);
  const found = open.find((r) => r.title.trim() === c.title.trim());
  const out: Fact[] = [{ ref, field: "status", value: !found && c.op !== "delete" ? "완료 처리됨" : "열려 있음" }];
  if (found?.dueIso) out.push({ ref, field: "due", value: `마감 ${found.dueIso.slice(0, 16)}${found.overdue ? " (지남)" : ""}` });
  else out.push({ ref, field: "due", value: "마감 없음" });
  return out;
}

/** A contact's name and organisation, looked up by name. */
export function contactFacts(c: PendingChange, contacts: readonly ContextContact[]): Fact[] {
  const ref = changeRef(c);
  const found = contacts.find((p) => p.name.trim() === c.title.trim());
  if (!found) return [];
  return [{ ref, field: "meta", value: `이름 ${found.name}` }, ...(found.org ? [{ ref, field: "meta" as const, value: `조직 ${found.org}` }] : [])];
}
