import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from "vitest";

import { installFakeShell } from "@/lib/client/testing";
import { normalizeObjectType, type ObjectActionResult } from "@/lib/graph";
import { IDLE_SCHEMA_RUN } from "@/lib/graph/schemaRun";
import { I18nContext, setLang, translator } from "@/lib/i18n";

import { OntologyExplorer, type OntologyExplorerProps } from "./OntologyExplorer";

// The forms' runs are checked at the call: what the action itself does is its own module's.
const hooked = vi.hoisted(() => ({ run: null as null | ((...args: unknown[]) => unknown) }));
vi.mock("@/lib/graph/objectActionRun", async (original) => ({
  ...(await original<typeof import("@/lib/graph/objectActionRun")>()),
  executeObjectAction: (...args: unknown[]) => hooked.run!(...args),
}));

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const ROOT = "/w/plant";
const pump = {
  apiName: "Pump",
  display: "Pump",
  primaryKey: "code",
  properties: [
    { apiName: "code", type: "string" },
    { apiName: "name", type: "string" },
  ],
  actions: [
    { apiName: "reset", display: "Reset", effects: [{ kind: "createNote", title: "Reset" }] },
    {
      apiName: "register",
      display: "Register",
      parameters: [
        { name: "code", type: "string", required: true, description: "P-…" },
        { name: "count", type: "integer" },
        { name: "rate", type: "double" },
        { name: "spare", type: "boolean" },
        { name: "site", type: "objectReference", objectType: "Site" },
        { name: "memo", type: "string" },
      ],
      operations: [{ op: "createObject", objectType: "Pump", properties: { code: "{{code}}" } }],
    },
  ],
};
const site = { apiName: "Site", display: "현장", primaryKey: "name", properties: [{ apiName: "name", type: "string" }] };

let root: Root | null = null;
let shell: ReturnType<typeof installFakeShell>;
let types: object[];
type Run = (root: string, objectType: string, action: string, args: Record<string, unknown>) => Promise<ObjectActionResult>;
let execute: Mock<Run>;

beforeEach(() => {
  types = [pump, site];
  shell = installFakeShell(async (cmd, args) => {
    const a = args as Record<string, unknown>;
    switch (cmd) {
      case "graphdb_ontology_schema":
        return { objectTypes: types };
      case "graphdb_list_objects":
        return a.objectType === "Site" ? [{ id: "obj:site:ulsan", objectType: "Site", title: "Ulsan", primaryKey: "Ulsan", props: {} }] : [];
      case "graphdb_upsert_object_type": {
        const t = a.objectType as { apiName: string };
        types = [...types.filter((x) => (x as { apiName: string }).apiName !== t.apiName), t];
        return { objectTypes: 1 };
      }
      default:
        return [];
    }
  });
  execute = vi.fn<Run>(async () => ({
    ok: true,
    created: 1,
    modified: 0,
    deleted: 0,
    relationsCreated: 0,
    relationsDeleted: 0,
    affected: [{ id: "obj:x", op: "createObject" }],
    effects: ['created note "Reset.md"'],
    wrote: ["Reset.md"],
    remindersChanged: false,
  }));
  hooked.run = execute as (...args: unknown[]) => unknown;
});
afterEach(() => {
  act(() => root?.unmount());
  root = null;
  shell.uninstall();
  document.body.innerHTML = "";
  vi.restoreAllMocks();
  setLang("en");
});

async function settle() {
  for (let i = 0; i < 8; i++) await act(() => new Promise((r) => setTimeout(r, 0)));
}

async function show(extra: Partial<OntologyExplorerProps> = {}) {
  const host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  // the page's language store and its provider agree, as in the window
  setLang("ko");
  const i18n = { lang: "ko" as const, setLang: () => {}, t: translator("ko") };
  await act(async () =>
    root!.render(
      <QueryClientProvider client={client}>
        <I18nContext.Provider value={i18n}>
          <OntologyExplorer root={ROOT} connected schema={IDLE_SCHEMA_RUN} onCancelSchema={() => {}} {...extra} />
        </I18nContext.Provider>
      </QueryClientProvider>,
    ),
  );
  await settle();
}

const $ = <E extends Element = HTMLElement>(s: string, within: ParentNode = document) => within.querySelector<E>(s);
const button = (text: string, within: ParentNode = document) =>
  [...within.querySelectorAll("button")].find((b) => b.textContent === text) as HTMLButtonElement | undefined;
const click = async (el: Element | null | undefined) => {
  await act(async () => void (el as HTMLElement).click());
  await settle();
};
const fill = async (el: HTMLInputElement | HTMLTextAreaElement | HTMLSelectElement, value: string) => {
  const proto =
    el instanceof HTMLTextAreaElement
      ? HTMLTextAreaElement.prototype
      : el instanceof HTMLSelectElement
        ? HTMLSelectElement.prototype
        : HTMLInputElement.prototype;
  await act(async () => {
    Object.getOwnPropertyDescriptor(proto, "value")!.set!.call(el, value);
    el.dispatchEvent(new Event(el instanceof HTMLSelectElement ? "change" : "input", { bubbles: true }));
  });
  await settle();
};
const upserts = () =>
  shell.calls.filter((c) => c.cmd === "graphdb_upsert_object_type").map((c) => (c.args as { objectType: Record<string, unknown> }).objectType);
const title = () => $(".orv-oexp__type h3")?.textContent;

describe("the type editor", () => {
  it("asks before a breaking save; declining keeps the editor and writes nothing, accepting saves and selects", async () => {
    await show();
    await click(button("편집"));
    expect(title()).toBe("타입 편집");
    const rows = document.querySelectorAll<HTMLElement>('[data-row="property"]');
    await click($('input[type="radio"]', rows[1]));
    const confirm = vi.spyOn(window, "confirm").mockReturnValueOnce(false).mockReturnValueOnce(true);
    await click(button("저장"));
    expect(confirm).toHaveBeenCalledWith(
      '이 스키마 변경은 기존 데이터에 영향을 줄 수 있습니다:\n\n• primaryKey 가 "code" → "name" 로 바뀌어 인스턴스 식별이 달라집니다.\n\n그래도 저장할까요?',
    );
    expect(upserts()).toEqual([]);
    expect(title()).toBe("타입 편집");

    await click(button("저장"));
    expect(upserts().map((t) => t.primaryKey)).toEqual(["name"]);
    expect(title()).toBe("Pump (Pump)");
  });

  it("keeps save disabled for a blank apiName and stores a comma list once, empties dropped", async () => {
    await show();
    await click(button("타입 추가"));
    expect(title()).toBe("새 오브젝트 타입");
    const save = () => button("저장")!;
    expect(save().disabled).toBe(true);
    await fill($<HTMLInputElement>('input[name="apiName"]')!, "   ");
    expect(save().disabled).toBe(true);
    await fill($<HTMLInputElement>('input[name="apiName"]')!, " Valve ");
    await fill($<HTMLInputElement>('input[name="subClassOf"]')!, "A, , A");
    const confirm = vi.spyOn(window, "confirm");
    await click(save());
    expect(confirm).not.toHaveBeenCalled();
    expect(upserts()).toEqual([expect.objectContaining({ apiName: "Valve", superTypes: ["A"], properties: [] })]);
    expect(title()).toBe("Valve (Valve)");
  });

  it.each([
    ["{", "JSON 형식이 아닙니다.", { code: "{{code}}" }],
    ["[1]", "객체(object) 형식이어야 합니다.", { code: "{{code}}" }],
    ['{"code": "{{code}}", "n": 5}', null, { code: "{{code}}", n: "5" }],
    ["", null, undefined],
  ])("edits a properties object as JSON: %j", async (text, error, saved) => {
    await show();
    await click(button("편집"));
    const register = document.querySelectorAll<HTMLElement>('[data-row="action"]')[1];
    await click(button("정의", register));
    await fill($<HTMLTextAreaElement>('textarea[aria-label="properties"]', register)!, text);
    expect($(".orv-oexp__error", register)?.textContent ?? null).toBe(error);
    await click(button("저장"));
    const action = (upserts()[0].actions as { apiName: string; operations: { properties?: object }[] }[]).find((a) => a.apiName === "register");
    expect(action?.operations[0].properties).toEqual(saved);
  });
});

describe("the type view", () => {
  it("shows its headings and empty lists in the language's texts", async () => {
    await show();
    await click(button("▢ 현장 1"));
    expect(title()).toBe("현장 (Site)");
    expect([...document.querySelectorAll(".orv-oexp__type h4")].map((h) => h.textContent).slice(0, 5)).toEqual([
      "Properties",
      "Links",
      "Actions",
      "참조 경로 Sources",
      "인스턴스 Instances",
    ]);
    expect([...document.querySelectorAll(".orv-oexp__type .orv-oexp__none")].map((p) => p.textContent)).toEqual([
      "링크가 없습니다.",
      "액션이 없습니다.",
      "참조된 경로가 없습니다.",
    ]);
    expect($(".orv-oexp__pk")?.textContent).toBe("Primary key: name");
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(false);
    await click(button("삭제"));
    expect(confirm).toHaveBeenCalledWith("'현장' 타입을 삭제할까요?");
  });
});

describe("the action forms", () => {
  const form = () => document.querySelector<HTMLElement>('[data-action="register"]')!;
  const field = (name: string) => $<HTMLInputElement>(`[name="${name}"]`, form())!;

  it("runs a parameterless action at the first click with {} and shows the counts and effects", async () => {
    await show();
    await click(button("실행", $('[data-action="reset"]')!));
    expect(execute.mock.calls).toEqual([[ROOT, "Pump", "reset", {}]]);
    expect($('[data-action="reset"] .orv-oexp__result')?.textContent).toBe('생성 1 · 수정 0 · 삭제 0 · 관계 +0/-0 · created note "Reset.md"');
  });

  it.each([
    [
      "a number that is not one is sent as text",
      { code: " P-1 ", count: "abc", rate: "2.5" },
      { code: "P-1", count: "abc", rate: 2.5, spare: false },
    ],
    [
      "numbers, a ticked box and a reference",
      { code: "P-1", count: "12", spare: true, site: "obj:site:ulsan", memo: "  " },
      { code: "P-1", count: 12, spare: true, site: "obj:site:ulsan" },
    ],
  ])("builds the arguments: %s", async (_name, values, args) => {
    await show();
    await click(button("실행", form()));
    expect(button("접기", form())).toBeDefined();
    expect([...form().querySelectorAll(".orv-oexp__req")].length).toBe(1);
    expect([...$<HTMLSelectElement>('[name="site"]', form())!.options].map((o) => o.textContent)).toEqual(["현장 선택…", "Ulsan (obj:site:ulsan)"]);
    for (const [name, value] of Object.entries(values)) {
      if (typeof value === "boolean") await click(field(name));
      else await fill(field(name), value);
    }
    await act(async () => void form().querySelector("form")!.requestSubmit());
    await settle();
    expect(execute.mock.calls).toEqual([[ROOT, "Pump", "register", args]]);
  });

  it("shows a refusal's error in the row", async () => {
    execute.mockResolvedValueOnce({
      ok: false,
      error: 'Invalid arguments for "register": 파라미터 "code" 은(는) 필수입니다.',
      created: 0,
      modified: 0,
      deleted: 0,
      relationsCreated: 0,
      relationsDeleted: 0,
      affected: [],
      effects: [],
      wrote: [],
      remindersChanged: false,
    });
    await show();
    await click(button("실행", form()));
    await act(async () => void form().querySelector("form")!.requestSubmit());
    await settle();
    expect($(".orv-oexp__error", form())?.textContent).toBe('Invalid arguments for "register": 파라미터 "code" 은(는) 필수입니다.');
  });
});

describe("AI analysis", () => {
  it.each([
    ["opens the editor on the refined type", async () => normalizeObjectType({ ...pump, display: "펌프" }), null],
    ["reports an answer it could not read", async () => null, "AI 응답을 해석하지 못했습니다. 다시 시도해 주세요."],
    ["shows a failure's message", async () => Promise.reject(new Error("openai 401: bad key")), "openai 401: bad key"],
  ])("%s", async (_name, refine, error) => {
    const onAnalyzeType = vi.fn(refine);
    await show({ onAnalyzeType });
    await click(button("AI 분석"));
    expect(onAnalyzeType).toHaveBeenCalledWith(expect.objectContaining({ apiName: "Pump" }), ["Pump", "Site"]);
    if (error) expect($(".orv-oexp__error")?.textContent).toBe(error);
    else expect($<HTMLInputElement>('input[name="display"]')?.value).toBe("펌프");
  });

  it("is not offered without a model", async () => {
    await show();
    expect(button("AI 분석")).toBeUndefined();
  });
});
