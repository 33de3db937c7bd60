// The three model calls of the ontology: the entities and relations of one document, the object
// types generalised from one document, and the completion of one object type. Each goes to the
// chat provider of the settings or, for a CLI-agent provider, to one CLI run that is always
// read-only: the document text is untrusted, so no approval mode may let it change files or run
// commands. Answers are read leniently.
import { isCliProvider, type AiCallSettings } from "@/lib/settings";

import { isRecord } from "./clean";
import { readJsonObject, type CliAgentEvent, type ModelServices } from "@/lib/ai";
import { normalizeObjectTypeList, type ObjectType } from "./objectTypes";

// the answers are read by the AI face's reader
export { NO_JSON_OBJECT, readJsonObject } from "@/lib/ai";

export const MAX_PROMPT_TEXT = 24_000;
export const MAX_KNOWN_ENTITIES = 100;
export const MAX_KNOWN_TYPES = 60;
export const MAX_OUTPUT_TOKENS = 4_000;

export const ONTOLOGY_NEEDS_ROOT = "온톨로지 추출(CLI 에이전트)에는 워크스페이스 경로가 필요합니다. 데스크톱 앱에서 실행하세요.";
export const SCHEMA_NEEDS_ROOT = "스키마 분석(CLI 에이전트)에는 워크스페이스 경로가 필요합니다. 데스크톱 앱에서 실행하세요.";
export const REFINE_NEEDS_ROOT = "AI 분석(CLI 에이전트)에는 워크스페이스 경로가 필요합니다. 데스크톱 앱에서 실행하세요.";
export const SCHEMA_NO_OUTPUT = "CLI 에이전트 스키마 추출 실패 (출력 없음)";
export const ONTOLOGY_CLI_FAILED = "CLI 에이전트 온톨로지 추출 실패 (출력 없음)";
export const SCHEMA_PARSE_FAILED = "스키마 JSON 파싱 실패: ";

const DOC_ONLY = "중요: 어떤 도구도 사용하지 말고, 파일을 읽거나 수정하지 마세요. 아래에 주어진 문서 내용만 보고 JSON 객체 하나만 출력하세요.";
const INPUT_ONLY = "중요: 어떤 도구도 사용하지 말고, 파일을 읽거나 수정하지 마세요. 아래에 주어진 입력만 보고 JSON 객체 하나만 출력하세요.";

export const ONTOLOGY_SYSTEM_PROMPT = `당신은 하나의 문서에서 지식 그래프를 추출하는 분석가입니다. JSON 객체 하나만으로 답하세요.
- Object: 정체성이 있는 것 (사람, 조직, 팀, 프로젝트, 시스템, 제품, 기술, 개념, 장소, 문서).
- Activity: 일어났거나 계획된 일 (회의, 결정, 작업, 릴리스, 변경, 리뷰, 커뮤니케이션). 가능하면 when을 채우세요.
- Relation: 두 항목 사이의 방향 있는 관계 (subject, predicate, object).
규칙:
- 문서에 있는 내용만 추출하세요.
- type은 가능하면 영어 PascalCase (Person, Organization, Project, System, Concept; Meeting, Decision, Task, Release).
- predicate는 짧은 동사구 (worksOn, worksFor, participatesIn, decides, affects, dependsOn, mentions, owns).
- relation의 subject와 object는 objects 또는 activities의 name과 정확히 같아야 합니다.
- 설명, 서문, 코드 펜스 없이 JSON만 출력하세요.
형식:
{"objects":[{"name":"","type":"","summary":""}],"activities":[{"name":"","type":"","summary":"","when":""}],"relations":[{"subject":"","predicate":"","object":""}]}
모든 값은 문자열입니다.`;

export const SCHEMA_SYSTEM_PROMPT = `당신은 온톨로지 스키마 설계자입니다. 하나의 문서에 나오는 것들을 일반화해 Object Type 정의를 만듭니다 (엔터프라이즈 온톨로지 플랫폼의 Object Type 모델을 따릅니다). JSON 객체 하나만으로 답하세요.
타입마다:
- apiName: 영어 PascalCase 단수형. 워크스페이스 전체에서 같은 개념에는 같은 이름.
- display: 권장 형식 "한국어명 EnglishName".
- primaryKey: 속성 하나의 apiName.
- summary: 한 줄 설명.
- superTypes, equivalentTypes, disjointTypes: 타입 이름 배열.
- properties: {apiName (camelCase), display, type (string, integer, double, boolean, date, datetime, array, object 중 하나), required}. 키 속성은 required.
- links: {apiName (camelCase), targetType, cardinality (ONE_TO_ONE, ONE_TO_MANY, MANY_TO_ONE, MANY_TO_MANY 중 하나)}; 문서가 말할 때만 선택 공리: superProperty, inverseOf, transitive, symmetric, asymmetric, reflexive, irreflexive, propertyChain (이 관계를 함축하는 predicate 목록).
- actions: {apiName (camelCase 동사구), display, summary}.
규칙: 문서가 뒷받침하는 것만. apiName은 일관되게 (병합됩니다). JSON만 출력하세요.
형식:
{"objectTypes":[{"apiName":"","display":"","primaryKey":"","summary":"","superTypes":[],"equivalentTypes":[],"disjointTypes":[],"properties":[{"apiName":"","display":"","type":"string","required":false}],"links":[{"apiName":"","targetType":"","cardinality":"MANY_TO_ONE","superProperty":"","inverseOf":"","transitive":false,"symmetric":false,"asymmetric":false,"reflexive":false,"irreflexive":false,"propertyChain":[]}],"actions":[{"apiName":"","display":"","summary":""}]}]}`;

export const REFINE_SYSTEM_PROMPT = `당신은 온톨로지 스키마 설계자입니다. 주어진 Object Type 정의 하나를 보강·정제합니다.
- 기존 값은 근거가 없으면 바꾸지 말고, 빠진 것(summary, properties, links, actions, primaryKey)을 채우되 근거 없는 추가는 하지 마세요.
- JSON만 출력하세요. 형식은 스키마 추출과 같습니다: {"objectTypes":[{...}]}; links 항목에는 apiName, targetType, cardinality, inverseOf, transitive, propertyChain을 적습니다.`;

export interface ExtractionRequest {
  doc: string;
  title: string;
  text: string;
  knownEntities?: string[];
  knownTypeNames?: string[];
  root: string;
}

export interface OntologyEntity {
  id: string;
  kind: "object" | "activity";
  name: string;
  type: string;
  summary: string;
  attrs: string;
}

export interface OntologyRelation {
  source: string;
  target: string;
  predicate: string;
}

export interface ExtractionResult {
  entities: OntologyEntity[];
  relations: OntologyRelation[];
}

const empty = (): ExtractionResult => ({ entities: [], relations: [] });

/** The slug of a name: NFKC, lower case, runs outside a-z, 0-9 and Hangul syllables as "-", 80 characters. */
export function slugOf(name: string): string {
  return name
    .normalize("NFKC")
    .toLowerCase()
    .replace(/[^a-z0-9\uac00-\ud7a3]+/g, "-")
    .replace(/^-+|-+$/g, "")
    .slice(0, 80);
}

export function entityId(kind: "object" | "activity", name: string): string {
  return `${kind === "activity" ? "act:" : "obj:"}${slugOf(name) || "x"}`;
}

/** The user message both extraction calls share. */
export function userMessage(request: ExtractionRequest): string {
  let out = `# ${request.title}\n(파일: ${request.doc})\n\n${request.text}`.slice(0, MAX_PROMPT_TEXT);
  const known = (request.knownEntities ?? []).slice(0, MAX_KNOWN_ENTITIES);
  if (known.length > 0) {
    out +=
      "\n\n[알려진 엔티티] 아래 항목은 이미 워크스페이스 그래프에 있습니다. 문서가 같은 항목을 말하면 (표기가 달라도) 문서들이 한 엔티티로 합쳐지도록 목록의 이름을 그대로 쓰고, 새 항목만 새 이름으로 추가하세요." +
      "\n- " +
      known.join("\n- ");
  }
  const types = (request.knownTypeNames ?? []).slice(0, MAX_KNOWN_TYPES);
  if (types.length > 0) out += `\n\n[알려진 타입] 같은 개념에는 목록의 apiName을 그대로 다시 쓰세요: ${types.join(", ")}`;
  return out;
}

const str = (v: unknown): string => (v == null ? "" : typeof v === "string" ? v : typeof v === "object" ? JSON.stringify(v) : String(v));
const arrayAt = (o: unknown, key: string): unknown[] => (isRecord(o) && Array.isArray(o[key]) ? (o[key] as unknown[]) : []);

/** The model's ontology answer as entities with ids and the relations between them. */
export function normalizeOntologyAnswer(answer: unknown): ExtractionResult {
  const out = empty();
  const ids = new Set<string>();
  const byName = new Map<string, string>();
  const take = (item: unknown, kind: "object" | "activity") => {
    const r = isRecord(item) ? item : {};
    const name = str(r.name).trim();
    if (name === "") return;
    const id = entityId(kind, name);
    if (!ids.has(id)) {
      ids.add(id);
      const when = str(r.when).trim();
      out.entities.push({ id, kind, name, type: str(r.type).trim(), summary: str(r.summary).trim(), attrs: kind === "activity" && when !== "" ? JSON.stringify({ when }) : "" });
    }
    byName.set(name.toLowerCase(), id);
  };
  for (const o of arrayAt(answer, "objects")) take(o, "object");
  for (const a of arrayAt(answer, "activities")) take(a, "activity");
  for (const rel of arrayAt(answer, "relations")) {
    const r = isRecord(rel) ? rel : {};
    const source = byName.get(str(r.subject).trim().toLowerCase());
    const target = byName.get(str(r.object).trim().toLowerCase());
    const predicate = str(r.predicate).trim();
    if (source && target && predicate !== "" && source !== target) out.relations.push({ source, target, predicate });
  }
  return out;
}

interface CliAnswer {
  text: string;
  errored: boolean;
  errorText?: string;
  lastError?: string;
}

/**
 * One CLI agent run of an extraction prompt. The run is read-only (plan mode, or the read-only
 * sandbox) whatever the profile's approval mode: it never bypasses permissions or asks to.
 */
async function runReadOnly(services: ModelServices, settings: AiCallSettings, root: string, prompt: string): Promise<CliAnswer> {
  const texts: string[] = [];
  let lastError: string | undefined;
  const onEvent = (event: CliAgentEvent) => {
    if (event.type === "assistant") texts.push(event.text);
    else if (event.type === "error") lastError = event.text;
  };
  const model = settings.model?.trim() ? settings.model.trim() : undefined;
  const result = await services.runCliAgent({
    provider: settings.provider ?? "",
    root,
    prompt,
    ...(model ? { model } : {}),
    readOnly: true,
    bypassPermissions: false,
    interactive: false,
    onEvent,
  });
  return { text: texts.join("\n"), errored: result.errored, errorText: result.errorText, lastError };
}

/** The failure of a CLI run that reported an error, or gave no text but an error event; else null. */
function cliFailure(answer: CliAnswer, fallback: string): Error | null {
  if (answer.errored || (answer.text.trim() === "" && answer.lastError)) return new Error(answer.errorText || answer.lastError || fallback);
  return null;
}

const chatAnswer = async (services: ModelServices, settings: AiCallSettings, system: string, user: string) =>
  (await services.chatComplete(settings, { messages: [{ role: "system", content: system }, { role: "user", content: user }], maxTokens: MAX_OUTPUT_TOKENS })).text;

/**
 * The entities and relations of one document. A chat failure propagates. A CLI run that cannot
 * start or ends in error fails too (the caller keeps the document pending), so a failed run
 * never passes for a document without entities; an answer without JSON is an empty result.
 */
export async function extractOntology(services: ModelServices, settings: AiCallSettings, request: ExtractionRequest): Promise<ExtractionResult> {
  let answer: string;
  if (isCliProvider(settings.provider)) {
    if (!request.root) throw new Error(ONTOLOGY_NEEDS_ROOT);
    if (!services.isDesktop() || !settings.provider) return empty();
    const run = await runReadOnly(services, settings, request.root, `${ONTOLOGY_SYSTEM_PROMPT}\n\n${DOC_ONLY}\n\n${userMessage(request)}`);
    const failure = cliFailure(run, ONTOLOGY_CLI_FAILED);
    if (failure) throw failure;
    answer = run.text;
  } else {
    answer = await chatAnswer(services, settings, ONTOLOGY_SYSTEM_PROMPT, userMessage(request));
  }
  try {
    return normalizeOntologyAnswer(readJsonObject(answer));
  } catch {
    return empty();
  }
}

const collapse = (text: string) => text.replace(/\s+/g, " ");

/** The object types generalised from one document. */
export async function extractSchema(services: ModelServices, settings: AiCallSettings, request: ExtractionRequest): Promise<ObjectType[]> {
  if (isCliProvider(settings.provider)) {
    if (!request.root) throw new Error(SCHEMA_NEEDS_ROOT);
    if (!services.isDesktop() || !settings.provider) return [];
    const run = await runReadOnly(services, settings, request.root, `${SCHEMA_SYSTEM_PROMPT}\n\n${INPUT_ONLY}\n\n${userMessage(request)}`);
    const failure = cliFailure(run, SCHEMA_NO_OUTPUT);
    if (failure) throw failure;
    if (run.text.trim() === "") return [];
    let parsed: unknown;
    try {
      parsed = readJsonObject(run.text);
    } catch {
      throw new Error(SCHEMA_PARSE_FAILED + collapse(run.text.slice(0, 160)));
    }
    return normalizeObjectTypeList(isRecord(parsed) ? parsed.objectTypes : []);
  }
  const answer = await chatAnswer(services, settings, SCHEMA_SYSTEM_PROMPT, userMessage(request));
  try {
    const parsed = readJsonObject(answer);
    return normalizeObjectTypeList(isRecord(parsed) ? parsed.objectTypes : []);
  } catch {
    return [];
  }
}

export function refineMessage(type: ObjectType, knownTypeNames: readonly string[]): string {
  const others = knownTypeNames.filter((n) => n !== "" && n !== type.apiName);
  return (
    `현재 Object Type 정의(JSON):\n${JSON.stringify(type, null, 2)}` +
    `\n\n워크스페이스에 이미 존재하는 다른 타입 이름(링크 targetType 후보):\n${others.length > 0 ? others.join(", ") : "(없음)"}` +
    "\n\n위 타입 정의를 보강·정제해서 형식대로 출력하세요."
  );
}

/** One object type completed by the model: the entry of its name, else the first, else null. */
export async function refineObjectType(
  services: ModelServices,
  settings: AiCallSettings,
  input: { type: ObjectType; knownTypeNames: readonly string[]; root: string },
): Promise<ObjectType | null> {
  const message = refineMessage(input.type, input.knownTypeNames);
  let answer: string;
  if (isCliProvider(settings.provider)) {
    if (!input.root) throw new Error(REFINE_NEEDS_ROOT);
    if (!services.isDesktop() || !settings.provider) return null;
    try {
      const run = await runReadOnly(services, settings, input.root, `${REFINE_SYSTEM_PROMPT}\n\n${INPUT_ONLY}\n\n${message}`);
      if (run.errored) return null;
      answer = run.text;
    } catch {
      return null;
    }
  } else {
    answer = await chatAnswer(services, settings, REFINE_SYSTEM_PROMPT, message);
  }
  let types: ObjectType[];
  try {
    const parsed = readJsonObject(answer);
    types = normalizeObjectTypeList(isRecord(parsed) ? parsed.objectTypes : []);
  } catch {
    return null;
  }
  return types.find((t) => t.apiName === input.type.apiName) ?? types[0] ?? null;
}
