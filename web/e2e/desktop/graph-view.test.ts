// The graph view in the real application under Xvfb, over a workspace whose database holds a
// small ontology written through the real commands: the rail opens the view, the pill reads
// connected, the canvas paints, a search pick shows the entity's relations, the developer's
// console answers a query with its rows, clearing empties the graph, and a database file that
// cannot be read is set aside with the banner naming where it went.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { afterAll, describe, expect, it } from "vitest";

import { invoke, openFolder } from "./steps";
import { until, useApp } from "./webdriver";

const ENTER = "\uE007";

describe("the graph view on the desktop", () => {
  const made = (name: string) => {
    const folder = mkdtempSync(join(tmpdir(), `orvane-desktop-${name}-`));
    writeFileSync(join(folder, "Team.md"), "# Team\n\nAnn works at Acme.\n");
    return folder;
  };
  const folder = made("graphview");
  const broken = made("graphbroken");
  const app = useApp();
  afterAll(() => [folder, broken].forEach((f) => rmSync(f, { recursive: true, force: true })));

  const js = <T>(script: string, args: unknown[] = []) => app.session.execute<T>(script, args);
  const call = <T>(cmd: string, args: object) => invoke<T>(app.session, cmd, args);
  const text = (css: string) => js<string | null>(`return document.querySelector(arguments[0])?.textContent ?? null;`, [css]);
  const press = (label: string) =>
    js<boolean>(
      `const b = [...document.querySelectorAll(".orv-graph button")].find((x) => x.textContent === arguments[0]);
       if (!b) return false; b.click(); return true;`,
      [label],
    );
  // in Korean: the view's Korean texts are the product's own, word for word
  const openWorkspace = (root: string) =>
    openFolder(app.session, root, { storage: { "orvane:dev-mode": "1", "orvane:lang": "ko" }, shows: '[data-rail="graph"]' });
  const openView = async () => {
    await app.session.click(await app.session.find('[data-rail="graph"]'));
    return until(() => text(".orv-graph__status"), (s) => s === "온톨로지 · 연결됨", 15_000);
  };

  it("opens from the rail, reads connected and paints the schema", async () => {
    await openWorkspace(folder);
    const root = folder;
    await call("graphdb_open", { root });
    const typed = await call<{ objectTypes?: number; thrown?: string }>("graphdb_ingest_schema", {
      root,
      reset: true,
      objectTypes: [
        { apiName: "Person", display: "Person", primaryKey: "name", properties: [{ apiName: "name", type: "string" }], links: [{ apiName: "worksAt", targetType: "Company", cardinality: "MANY_TO_ONE" }] },
        { apiName: "Company", display: "Company" },
      ],
    });
    expect(typed).toEqual({ objectTypes: 2 });
    const ingested = await call<{ entities?: number; thrown?: string }>("graphdb_ingest_ontology", {
      root,
      reset: true,
      source: { kind: "note", ref: "Team.md", title: "Team" },
      entities: [
        { id: "obj:ann", kind: "object", name: "Ann", type: "Person", summary: "", attrs: "" },
        { id: "obj:acme", kind: "object", name: "Acme", type: "Company", summary: "", attrs: "" },
        { id: "act:review", kind: "activity", name: "Review", type: "Meeting", summary: "", attrs: "" },
      ],
      relations: [
        { source: "obj:ann", target: "obj:acme", predicate: "worksAt" },
        { source: "obj:ann", target: "act:review", predicate: "attends" },
      ],
    });
    expect(ingested).toEqual({ entities: 3, relations: 2 });

    expect(await openView()).toBe("온톨로지 · 연결됨");
    expect(await js<string>(`return document.querySelector(".orv-graph").getAttribute("aria-label");`)).toBe("온톨로지 그래프");
    // the canvas has ink once the simulation drew the two types and their link
    const inked = await until(
      () =>
        js<number>(
          `const c = document.querySelector(".orv-graph__host canvas");
           if (!c || c.width === 0 || c.height === 0) return 0;
           const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
           let n = 0; for (let i = 3; i < d.length; i += 4) if (d[i] > 0) n++;
           return n;`,
        ),
      (n) => n > 50,
      15_000,
    );
    expect(inked).toBeGreaterThan(50);
    expect(await text(".orv-graph__legend")).toBe("타입 2링크 1노드 크기 = 속성 수 · 확대하면 라벨");
  }, 60_000);

  it("shows a searched entity's relations in instance mode", async () => {
    expect(await press("인스턴스")).toBe(true);
    await until(() => js<boolean>(`return !!document.querySelector(".orv-graph__search input");`), (v) => v, 15_000);
    const input = await app.session.find(".orv-graph__search input");
    await app.session.sendKeys(input, "ann");
    await until(() => text(".orv-graph__hits"), (t) => (t ?? "").includes("Ann"));
    await app.session.sendKeys(input, ENTER);
    const relations = await until(
      () => js<string[]>(`return [...document.querySelectorAll(".orv-graph__relations li")].map((li) => li.textContent);`),
      (r) => r.length === 2,
    );
    expect(relations.sort()).toEqual(["→ attends Review", "→ worksAt Acme"]);
    expect(await text(".orv-graph__detail h3")).toBe("Ann");
  });

  it("answers a Cypher query with its row count and table in developer mode", async () => {
    expect(await press("Cypher")).toBe(true);
    await until(() => js<boolean>(`return !!document.querySelector("#orv-graph-cypher-console textarea");`), (v) => v);
    expect(await press("실행")).toBe(true);
    expect(await until(() => text(".orv-graph__rows"), (t) => t != null, 15_000)).toBe("3개 행");
    const names = await js<string[]>(`return [...document.querySelectorAll("#orv-graph-cypher-console tbody tr")].map((tr) => tr.children[1].textContent);`);
    expect(names.sort()).toEqual(["Acme", "Ann", "Review"]);
  });

  it("empties the graph with 전체 삭제 after the question", async () => {
    await js(`window.__asked = []; window.confirm = (q) => (window.__asked.push(q), true); return true;`);
    expect(await press("전체 삭제")).toBe(true);
    expect(await until(() => text(".orv-graph__empty strong"), (t) => t === "아직 추출된 엔티티가 없어요", 15_000)).toBe("아직 추출된 엔티티가 없어요");
    expect((await js<string[]>(`return window.__asked;`))[0]).toContain("이 워크스페이스의 온톨로지를 전체 삭제할까요?");
    const g = await call<{ nodes: unknown[] }>("graphdb_ontology_graph", { root: folder, limit: 100 });
    expect(g.nodes).toEqual([]);
    const schema = await call<{ objectTypes: unknown[] }>("graphdb_ontology_schema", { root: folder });
    expect(schema.objectTypes).toEqual([]);
  });

  it("sets an unreadable database aside and names the kept copy in the banner", async () => {
    const status = await call<{ path: string }>("graphdb_open", { root: broken });
    await call("graphdb_close", {});
    writeFileSync(status.path, Buffer.alloc(64 * 1024, 0x5a));
    await openWorkspace(broken);
    await openView();
    const code = await until(() => text(".orv-graph__recovered code"), (t) => t != null, 15_000);
    expect(code).toContain(`${status.path}.corrupt-`);
    expect(await text(".orv-graph__recovered")).toContain("그래프 DB를 읽을 수 없어 새로 만들었습니다.");
  }, 60_000);
});
