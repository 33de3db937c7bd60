import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { installFakeShell } from "@/lib/client/testing";
import { I18nContext, setLang, translator, type Lang } from "@/lib/i18n";

// Rendered in Korean unless a case says otherwise: the view's Korean texts are the product's own,
// word for word.
const t = translator("ko");

// A stand-in renderer: every setting is recorded, chained calls answer the renderer itself.
const renderer = vi.hoisted(() => {
  type Rec = Record<string, unknown[]>;
  const made: { settings: Rec; forces: Record<string, Rec>; data: { nodes: { id: string; x?: number; y?: number }[]; links: unknown[] } }[] = [];
  class FakeForceGraph {
    constructor() {
      const me = { settings: {} as Rec, forces: {} as Record<string, Rec>, data: { nodes: [], links: [] } };
      made.push(me);
      const force = (name: string) =>
        new Proxy({}, { get: (_t, key: string) => (...args: unknown[]) => ((me.forces[name] ??= {})[key] = args, force(name)) });
      const self: object = new Proxy(this, {
        get: (_t, key: string) => {
          if (key === "d3Force") return (name: string) => force(name);
          if (key === "then") return undefined;
          return (...args: unknown[]) => {
            if (key === "graphData" && args.length === 0) return me.data;
            if (key === "graphData") me.data = args[0] as typeof me.data;
            if (key === "zoom" && args.length === 0) return 1;
            (me.settings[key] ??= []).push(args);
            return self;
          };
        },
      });
      return self as FakeForceGraph;
    }
  }
  return { made, FakeForceGraph, last: () => made[made.length - 1] };
});
vi.mock("force-graph", () => ({ default: renderer.FakeForceGraph }));

import { GraphView, type GraphViewProps } from "./GraphView";
import { IDLE_ONTOLOGY_RUN } from "@/lib/graph/ontologyRun";
import { IDLE_SCHEMA_RUN } from "@/lib/graph/schemaRun";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
globalThis.ResizeObserver ??= class {
  observe() {}
  disconnect() {}
  unobserve() {}
} as unknown as typeof ResizeObserver;

const ROOT = "/w/notes";
let root: Root | null = null;
let host: HTMLElement;
let shell: ReturnType<typeof installFakeShell>;
let closed = 0;

interface World {
  recovered?: string | null;
  types?: object[];
  graph?: { nodes: object[]; edges: object[] };
  objects?: Record<string, object[]>;
}
let world: World;

beforeEach(() => {
  closed = 0;
  renderer.made.length = 0;
  world = {};
  shell = installFakeShell(async (cmd, args) => {
    const a = args as Record<string, unknown>;
    switch (cmd) {
      case "graphdb_open":
      case "graphdb_status":
        return { connected: true, path: "/data/graph-db/notes", nodeCount: 3, error: null, recovered: world.recovered ?? null };
      case "graphdb_ontology_schema":
        return { objectTypes: world.types ?? [] };
      case "graphdb_ontology_graph":
        return world.graph ?? { nodes: [], edges: [] };
      case "graphdb_list_objects":
        return world.objects?.[a.objectType as string] ?? [];
      case "graphdb_delete_object_type":
        world.types = (world.types ?? []).filter((t) => (t as { apiName: string }).apiName !== a.apiName);
        return { objectTypes: world.types.length };
      case "graphdb_query":
        return { columns: ["id", "name"], rows: [["obj:ann", "Ann"], ["obj:bob", null]] };
      case "graphdb_clear_ontology":
        return { entities: 0, relations: 0, objectTypes: 0 };
      default:
        return [];
    }
  });
});
afterEach(() => {
  act(() => root?.unmount());
  root = null;
  shell.uninstall();
  document.body.innerHTML = "";
  setLang("en");
});

async function settle() {
  for (let i = 0; i < 8; i++) await act(() => new Promise((r) => setTimeout(r, 0)));
}

async function show(extra: Partial<GraphViewProps> = {}, lang: Lang = "ko") {
  host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  // the page's language store and its provider agree, as in the window
  setLang(lang);
  const props: GraphViewProps = {
    root: ROOT,
    schema: IDLE_SCHEMA_RUN,
    ontology: IDLE_ONTOLOGY_RUN,
    onCancelSchema: () => {},
    onPauseSchema: () => {},
    onStopSchema: () => {},
    onCancelOntology: () => {},
    devMode: false,
    onClose: () => void closed++,
    ...extra,
  };
  await act(async () =>
    root!.render(
      <I18nContext.Provider value={{ lang, setLang: () => {}, t: translator(lang) }}>
        <QueryClientProvider client={client}>
          <GraphView {...props} />
        </QueryClientProvider>
      </I18nContext.Provider>,
    ),
  );
  await settle();
}

const $ = <E extends Element = HTMLElement>(s: string) => document.querySelector<E>(s);
const button = (text: string) => [...document.querySelectorAll("button")].find((b) => b.textContent === text) as HTMLButtonElement | undefined;
const click = async (el: Element | null | undefined) => {
  await act(async () => void (el as HTMLElement).click());
  await settle();
};
const key = async (k: string, target: EventTarget = document) => {
  await act(async () => void target.dispatchEvent(new KeyboardEvent("keydown", { key: k, bubbles: true })));
  await settle();
};
const type = async (input: HTMLInputElement | HTMLTextAreaElement, value: string) => {
  const proto = input instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  await act(async () => {
    Object.getOwnPropertyDescriptor(proto, "value")!.set!.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
  await settle();
};
/** The last value a recorded setting was given. */
const setting = <T,>(name: string) => (renderer.last().settings[name]?.at(-1) as unknown[] | undefined)?.[0] as T;

const entity = (id: string, name: string, kind = "object") => ({ id, name, kind, type: "Person", objectType: "", inferredTypes: [], sources: "[]" });
const person = { apiName: "Person", display: "Person", primaryKey: "name", properties: [{ apiName: "name", type: "string" }], links: [{ apiName: "worksAt", targetType: "Company", cardinality: "MANY_TO_ONE" }, { apiName: "owns", targetType: "Ghost", cardinality: "ONE_TO_MANY" }] };
const company = { apiName: "Company", display: "Company", properties: [] };

describe("the graph view's frame", () => {
  it("opens the root's database and reads connected, with the recovery banner only when recovered", async () => {
    for (const recovered of ["/data/graph-db/notes.corrupt-1700000000", null]) {
      world.recovered = recovered;
      await show({}, "en");
      expect(shell.calls[0]).toEqual({ cmd: "graphdb_open", args: { root: ROOT } });
      expect($(".orv-graph__status")?.textContent).toBe("Ontology · Connected");
      expect($(".orv-graph__status")?.className).toContain("orv-graph__status--on");
      const banner = $(".orv-graph__recovered");
      if (recovered) {
        expect(banner?.getAttribute("role")).toBe("status");
        expect(banner?.querySelector("code")?.textContent).toBe(recovered);
      } else expect(banner).toBeNull();
      act(() => root?.unmount());
      root = null;
    }
  });

  it("without developer mode has no console toggle and never a console", async () => {
    await show();
    expect(button("Cypher")).toBeUndefined();
    expect($("#orv-graph-cypher-console")).toBeNull();
  });

  it("runs the console's text with Ctrl + Enter and shows the rows as a table", async () => {
    await show({ devMode: true });
    await click(button("Cypher"));
    const area = $<HTMLTextAreaElement>("#orv-graph-cypher-console textarea")!;
    expect(area.value).toBe("MATCH (e:Entity) RETURN e.id AS id, e.name AS name, e.kind AS kind LIMIT 50");
    await type(area, "  MATCH (e) RETURN e.id, e.name  ");
    await act(async () => void area.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", ctrlKey: true, bubbles: true })));
    await settle();
    expect(shell.calls.find((c) => c.cmd === "graphdb_query")?.args).toEqual({ root: ROOT, cypher: "MATCH (e) RETURN e.id, e.name" });
    expect($(".orv-graph__rows")?.textContent).toBe("2개 행");
    const cells = [...document.querySelectorAll("#orv-graph-cypher-console td")].map((td) => td.textContent);
    expect(cells).toEqual(["obj:ann", "Ann", "obj:bob", "null"]);
  });

  it("answers Escape with the search text, then the selection, then the console, then closing", async () => {
    world.graph = { nodes: [entity("obj:ann", "Ann"), entity("obj:bob", "Bob")], edges: [{ source: "obj:ann", target: "obj:bob", predicate: "knows" }] };
    await show({ devMode: true });
    await click(button("인스턴스"));
    await click(button("Cypher"));
    const onNodeClick = setting<(n: { id: string }) => void>("onNodeClick");
    await act(async () => onNodeClick({ id: "obj:ann" }));
    await type($<HTMLInputElement>(".orv-graph__search input")!, "bo");
    expect($(".orv-graph__detail h3")?.textContent).toBe("Ann");

    await key("Escape");
    expect($<HTMLInputElement>(".orv-graph__search input")?.value).toBe("");
    expect($(".orv-graph__detail")).not.toBeNull();
    await key("Escape");
    expect($(".orv-graph__detail")).toBeNull();
    expect($("#orv-graph-cypher-console")).not.toBeNull();
    await key("Escape");
    expect($("#orv-graph-cypher-console")).toBeNull();
    expect(closed).toBe(0);
    await key("Escape");
    expect(closed).toBe(1);
  });

  it("asks before clearing; declining sends nothing, accepting clears", async () => {
    const asked: string[] = [];
    let answer = false;
    await show({ confirm: (q) => (asked.push(q), answer) });
    await click(button("전체 삭제"));
    expect(asked).toEqual(["이 워크스페이스의 온톨로지를 전체 삭제할까요?\n오브젝트 타입·엔티티·관계가 모두 지워지며, 되돌릴 수 없습니다."]);
    expect(shell.calls.some((c) => c.cmd === "graphdb_clear_ontology")).toBe(false);
    answer = true;
    await click(button("전체 삭제"));
    expect(shell.calls.filter((c) => c.cmd === "graphdb_clear_ontology")).toEqual([{ cmd: "graphdb_clear_ontology", args: { root: ROOT } }]);
  });
});

const HANGUL = /[\u1100-\u11ff\u3130-\u318f\uac00-\ud7a3]/;
// Words of the view that stay as they are in every language: product names and keys.
const KEPT = /\b(?:LadybugDB|Cypher|Ctrl|Enter|DB)\b/g;

/** Every text the view shows: its text nodes and its titles, placeholders and labels. */
function shownTexts(): string[] {
  const out: string[] = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) if (n.parentElement?.tagName !== "TEXTAREA" && n.textContent?.trim()) out.push(n.textContent.trim());
  for (const el of document.body.querySelectorAll("*"))
    for (const a of ["title", "placeholder", "aria-label"]) if (el.getAttribute(a)?.trim()) out.push(el.getAttribute(a)!.trim());
  return out;
}

describe("the graph view in one language", () => {
  // user data: names, types, predicates, paths and the console's columns and cells
  const DATA = /\b(?:Ann|Bob|Person|knows|obj:ann|obj:bob|null|symmetric|id|name)\b|\/data\/\S+/g;
  it.each(["en", "ja", "ko"] as const)("shows no text of another language (%s)", async (lang) => {
    const tr = translator(lang);
    world.recovered = "/data/graph-db/notes.corrupt-1";
    world.graph = {
      nodes: [entity("obj:ann", "Ann"), entity("obj:bob", "Bob", "activity")],
      edges: [{ source: "obj:ann", target: "obj:bob", predicate: "knows", inferred: true, rule: "symmetric" }],
    };
    await show({ devMode: true, aiProfiles: [{ id: "p", name: "새 프로필", provider: null, apiKey: "", model: "" }], onSelectOntologyProfile: () => {} }, lang);
    const seen: string[] = [];
    const look = () => seen.push(...shownTexts());
    look(); // schema mode, nothing analysed
    await click(button(tr("graph.view.mode.instance")));
    await click(button("Cypher"));
    await click(button(tr("graph.console.run")));
    await act(async () => setting<(n: { id: string }) => void>("onNodeClick")({ id: "obj:ann" }));
    await settle();
    seen.push(setting<(n: object) => string>("nodeLabel")(renderer.last().data.nodes[0]));
    look(); // console with rows, detail panel, legend, zoom buttons
    await type($<HTMLInputElement>(".orv-graph__search input")!, "zzz");
    look(); // no search hit
    const texts = seen.map((x) => x.replace(DATA, "").replace(KEPT, "").replace(/<\/?b>|<br\/>/g, " "));
    if (lang === "ko") expect(texts.filter((x) => /[A-Za-z]{2,}/.test(x))).toEqual([]);
    else expect(texts.filter((x) => HANGUL.test(x))).toEqual([]);
    if (lang === "ja") expect(texts.filter((x) => /[A-Za-z]{2,}/.test(x))).toEqual([]);
  });
});

describe("the graph view's canvas", () => {
  it("draws a schema link only to a known type, with the renderer's settings", async () => {
    world.types = [person, company];
    await show();
    const data = renderer.last().data as { nodes: { id: string }[]; links: { source: string; target: string }[] };
    expect(data.nodes.map((n) => n.id)).toEqual(["Person", "Company"]);
    expect(data.links.map((l) => [l.source, l.target])).toEqual([["Person", "Company"]]);
    const { settings, forces } = renderer.last();
    expect(forces.charge).toEqual({ strength: [-160], distanceMax: [700] });
    expect(forces.link).toEqual({ distance: [64] });
    expect(settings.nodeRelSize).toEqual([[5]]);
    expect(settings.backgroundColor).toEqual([["rgba(0,0,0,0)"]]);
    expect(setting<(l: object) => string>("linkLabel")(data.links[0])).toBe("worksAt · MANY_TO_ONE");
    // a type's value grows with its properties
    expect(setting<(n: object) => number>("nodeVal")(data.nodes[0])).toBe(1.5);
  });

  it.each([
    ["en", ["knows · inferred: symmetric", "met · inferred: rule"], "Object · Person<br/>1 connections"],
    ["ko", ["knows · 추론: symmetric", "met · 추론: 규칙"], "객체 · Person<br/>연결 1개"],
  ] as const)("hovers an inferred edge with its rule and draws it dashed; the tooltip is escaped (%s)", async (lang, hovers, tooltip) => {
    world.graph = {
      nodes: [entity("a", "<Ann & \"co\">"), entity("b", "Bob", "activity")],
      edges: [
        { source: "a", target: "b", predicate: "knows", inferred: true, rule: "symmetric" },
        { source: "b", target: "a", predicate: "met", inferred: true },
        { source: "a", target: "zz", predicate: "dangling" },
      ],
    };
    await show({}, lang);
    await click(button(translator(lang)("graph.view.mode.instance")));
    const { links, nodes } = renderer.last().data as { nodes: object[]; links: object[] };
    expect(links).toHaveLength(2);
    const label = setting<(l: object) => string>("linkLabel");
    expect(links.map(label)).toEqual(hovers);
    // both left to the dashed pass, which draws them in the renderer's link pass
    expect(links.map(setting<(l: object) => unknown>("linkCanvasObjectMode"))).toEqual(["replace", "replace"]);
    const dashes: unknown[] = [];
    const ctx = {
      canvas: { width: 800, height: 600 },
      getTransform: () => ({ a: 1, b: 0, c: 0, d: 1, e: 400, f: 300 }),
      setLineDash: (d: number[]) => dashes.push([...d]),
      ...Object.fromEntries(["beginPath", "moveTo", "lineTo", "stroke"].map((k) => [k, () => {}])),
    } as unknown as CanvasRenderingContext2D;
    links.forEach((l, i) => Object.assign(l, { source: nodes[i], target: nodes[1 - i] }));
    nodes.forEach((n, i) => Object.assign(n, { x: i * 50, y: 0 }));
    setting<() => void>("onRenderFramePre")();
    for (const l of links) setting<(l: object, ctx: CanvasRenderingContext2D, zoom: number) => void>("linkCanvasObject")(l, ctx, 1);
    expect(dashes).toEqual([[4, 3], []]);
    expect(setting<(n: object) => string>("nodeLabel")(nodes[0])).toBe(`<b>&lt;Ann &amp; &quot;co&quot;&gt;</b><br/>${tooltip}`);
    expect(nodes.map(setting<(n: object) => string>("nodeColor"))).toEqual(["#2563eb", "#7c3aed"]);
  });

  it("with 41 nodes and nothing selected labels a node only once zoom × weight exceeds 5", async () => {
    const nodes = Array.from({ length: 41 }, (_, i) => entity(`n${i}`, `N${i}`));
    world.graph = { nodes, edges: [{ source: "n0", target: "n1", predicate: "p" }] };
    await show();
    await click(button("인스턴스"));
    const draw = setting<(ctx: CanvasRenderingContext2D, zoom: number) => void>("onRenderFramePost");
    renderer.last().data.nodes.forEach((n) => Object.assign(n, { x: 0, y: 0 }));
    const labelled = (id: string, zoom: number) => {
      const texts: string[] = [];
      const ctx = {
        canvas: { width: 800, height: 600 },
        getTransform: () => ({ a: zoom, b: 0, c: 0, d: zoom, e: 400, f: 300 }),
        fillText: (t: string) => texts.push(t),
        measureText: () => ({ width: 1 }),
        ...Object.fromEntries(["beginPath", "moveTo", "lineTo", "closePath", "fill", "fillRect"].map((k) => [k, () => {}])),
      } as unknown as CanvasRenderingContext2D;
      draw(ctx, zoom);
      return texts.includes(`N${id.slice(1)}`);
    };
    // n5 has no links (weight 1); n0 has one neighbour (weight 2)
    const cases: [string, number, boolean][] = [
      ["n5", 4.9, false],
      ["n5", 5, false],
      ["n5", 5.01, true],
      ["n0", 2.5, false],
      ["n0", 2.6, true],
    ];
    for (const [id, zoom, shown] of cases) expect([id, zoom, labelled(id, zoom)]).toEqual([id, zoom, shown]);
  });

  it("picks the first search hit with Enter: selected, centred, zoomed to 2.4, its relations shown", async () => {
    world.graph = {
      nodes: [entity("obj:ann", "Ann"), entity("obj:bob", "Bob"), entity("obj:anna", "Anna")],
      edges: [{ source: "obj:ann", target: "obj:bob", predicate: "knows" }, { source: "obj:anna", target: "obj:ann", predicate: "mentors" }],
    };
    await show();
    await click(button("인스턴스"));
    renderer.last().data.nodes.forEach((n, i) => Object.assign(n, { x: i * 10, y: 5 }));
    const input = $<HTMLInputElement>(".orv-graph__search input")!;
    await type(input, " ANN ");
    expect([...document.querySelectorAll(".orv-graph__hits li")].map((li) => li.textContent)).toEqual(["● Ann 2", "● Anna 1"]);
    await key("Enter", input);
    expect(input.value).toBe("");
    expect(renderer.last().settings.centerAt?.at(-1)).toEqual([0, 5, 500]);
    expect(renderer.last().settings.zoom?.at(-1)).toEqual([2.4, 500]);
    expect([...document.querySelectorAll(".orv-graph__relations li")].map((li) => li.textContent)).toEqual(["→ knows Bob", "← mentors Anna"]);
  });
});

describe("the ontology explorer", () => {
  it("filters the types, selects the first, and after a delete selects the first remaining", async () => {
    world.types = [person, company];
    world.objects = {
      Person: [
        { id: "obj:ann", objectType: "Person", title: "Ann", primaryKey: "ann", props: { name: "Ann", age: 41 }, sources: JSON.stringify([{ kind: "note", ref: "Team.md", title: "Team" }]) },
        { id: "obj:bob", objectType: "Person", title: "Bob", primaryKey: "bob", props: { name: "Bob" }, sources: "Team.md" },
      ],
    };
    await show({ confirm: () => true });
    await click(button("탐색기"));
    expect($(".orv-oexp__type h3")?.textContent).toBe("Person (Person)");
    await type($<HTMLInputElement>(".orv-oexp__list input")!, "COMP");
    expect([...document.querySelectorAll(".orv-oexp__list li")].map((li) => li.textContent)).toEqual(["▢ Company 0"]);
    await type($<HTMLInputElement>(".orv-oexp__list input")!, "zz");
    expect($(".orv-oexp__list .orv-oexp__none")?.textContent).toBe(t("graph.oexp.noMatch"));

    // one source, read from the JSON list and the plain path alike
    expect([...document.querySelectorAll(".orv-oexp__sources li")].map((li) => li.textContent)).toEqual(["note Team.md Team"]);
    const rows = () => [...document.querySelectorAll<HTMLElement>(".orv-oexp__row")];
    expect(rows().map((r) => r.textContent)).toEqual(["Annann", "Bobbob"]);
    await click(rows()[0]);
    expect($(".orv-oexp__detail")?.textContent).toContain("age41");
    await key("Enter", rows()[0]);
    expect($(".orv-oexp__detail")).toBeNull();
    await key(" ", rows()[1]);
    expect($(".orv-oexp__detail")?.textContent).toContain("idobj:bob");

    const confirm = vi.spyOn(window, "confirm").mockReturnValue(true);
    await click(button(t("common.delete")));
    expect(confirm).toHaveBeenCalledWith(t("graph.oexp.deleteAsk", { name: "Person" }));
    expect(shell.calls.find((c) => c.cmd === "graphdb_delete_object_type")?.args).toEqual({ root: ROOT, apiName: "Person" });
    await settle();
    expect($(".orv-oexp__type h3")?.textContent).toBe("Company (Company)");
    confirm.mockRestore();
  });
});
