// The ontology explorer's type editor and action forms in the real application under Xvfb: a
// type made in the editor (a property pair, an action with parameters, a createObject operation
// and a createNote effect) is stored in the workspace's graph database; its action run from the
// form creates the instance in the database, writes the note on disk and logs the edit.
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { afterAll, describe, expect, it } from "vitest";

import { translate } from "@/lib/i18n/testing";

import { invoke, openFolder } from "./steps";
import { until, useApp } from "./webdriver";

describe("the type editor and action forms on the desktop", () => {
  const folder = mkdtempSync(join(tmpdir(), "orvane-desktop-objects-"));
  writeFileSync(join(folder, "Plant.md"), "# Plant\n");
  mkdirSync(join(folder, "Pumps"));
  const root = folder.normalize("NFC").replace(/[/\\]+$/, "");
  const app = useApp();
  afterAll(() => rmSync(folder, { recursive: true, force: true }));

  const js = <T>(script: string, args: unknown[] = []) => app.session.execute<T>(script, args);
  const graph = <T>(cmd: string, args: object) => invoke<T>(app.session, cmd, { root, ...args });
  const text = (css: string) => js<string | null>(`return document.querySelector(arguments[0])?.textContent ?? null;`, [css]);
  /** Clicks the button reading `label`, inside `within` (the explorer when not given). */
  const press = (label: string, within = ".orv-oexp") =>
    js<boolean>(
      `const b = [...document.querySelector(arguments[1]).querySelectorAll("button")].find((x) => x.textContent === arguments[0]);
       if (!b) return false; b.click(); return true;`,
      [label, within],
    );
  /** Sets a field's value the way typing does, so that the view's state follows. */
  const fill = (css: string, value: string) =>
    js<boolean>(
      `const el = document.querySelector(arguments[0]);
       if (!el) return false;
       const proto = el instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : el instanceof HTMLSelectElement ? HTMLSelectElement.prototype : HTMLInputElement.prototype;
       Object.getOwnPropertyDescriptor(proto, "value").set.call(el, arguments[1]);
       el.dispatchEvent(new Event(el instanceof HTMLSelectElement ? "change" : "input", { bubbles: true }));
       return true;`,
      [css, value],
    );
  const settle = () => new Promise((r) => setTimeout(r, 150));
  const row = (kind: string, n: number) => `.orv-oexp__editor [data-row="${kind}"]:nth-of-type(${n})`;

  it("makes a type in the editor and stores it", async () => {
    await openFolder(app.session, folder, { storage: { "orvane:lang": "ko" }, shows: '[data-rail="graph"]' });
    await app.session.click(await app.session.find('[data-rail="graph"]'));
    await until(
      () => js<boolean>(`return [...document.querySelectorAll(".orv-graph button")].some((b) => b.textContent === "탐색기");`),
      (v) => v,
      15_000,
    );
    expect(await press("탐색기", ".orv-graph")).toBe(true);
    await until(
      () => text(".orv-oexp__list .orv-oexp__none"),
      (t) => t === translate("ko", "graph.oexp.noTypes"),
      15_000,
    );

    expect(await press("타입 추가")).toBe(true);
    await until(
      () => text(".orv-oexp__editor h3"),
      (t) => t === "새 오브젝트 타입",
    );
    await fill('.orv-oexp__editor input[name="apiName"]', "Pump");
    await fill('.orv-oexp__editor input[name="display"]', "펌프");
    for (const name of ["code", "name"]) {
      expect(await press("속성 추가")).toBe(true);
      await settle();
    }
    await fill(`${row("property", 1)} input[aria-label="apiName"]`, "code");
    await fill(`${row("property", 2)} input[aria-label="apiName"]`, "name");
    await js(`document.querySelector(arguments[0]).click(); return true;`, [`${row("property", 1)} input[type="radio"]`]);

    expect(await press("액션 추가")).toBe(true);
    await settle();
    await fill(`${row("action", 1)} input[aria-label="apiName"]`, "register");
    await fill(`${row("action", 1)} input[aria-label="display"]`, "등록");
    expect(await press("정의", row("action", 1))).toBe(true);
    await settle();
    for (const label of ["파라미터 추가", "파라미터 추가", "오퍼레이션 추가", "이펙트 추가"]) {
      expect(await press(label, row("action", 1))).toBe(true);
      await settle();
    }
    await fill(`${row("action", 1)} [data-row="parameter"]:nth-of-type(1) input[aria-label="name"]`, "code");
    await js(`document.querySelector(arguments[0]).click(); return true;`, [
      `${row("action", 1)} [data-row="parameter"]:nth-of-type(1) input[type="checkbox"]`,
    ]);
    await fill(`${row("action", 1)} [data-row="parameter"]:nth-of-type(2) input[aria-label="name"]`, "name");
    await fill(`${row("action", 1)} [data-row="operation"] input[aria-label="objectType"]`, "Pump");
    await fill(`${row("action", 1)} [data-row="operation"] textarea[aria-label="properties"]`, '{"code": "{{code}}", "name": "{{name}}"}');
    await fill(`${row("action", 1)} [data-row="effect"] input[aria-label="title"]`, "{{code}} 점검");
    await fill(`${row("action", 1)} [data-row="effect"] input[aria-label="folder"]`, "Pumps");
    await fill(`${row("action", 1)} [data-row="effect"] textarea[aria-label="body"]`, "{{name}} 등록됨");
    await settle();

    expect(await press("저장")).toBe(true);
    expect(
      await until(
        () => text(".orv-oexp__type h3"),
        (t) => t === "펌프 (Pump)",
        15_000,
      ),
    ).toBe("펌프 (Pump)");
    const schema = await graph<{ objectTypes: { apiName: string; primaryKey: string; actions: { apiName: string; operations: unknown[] }[] }[] }>(
      "graphdb_ontology_schema",
      {},
    );
    const pump = schema.objectTypes.find((t) => t.apiName === "Pump");
    expect(pump?.primaryKey).toBe("code");
    expect(pump?.actions[0].operations).toEqual([{ op: "createObject", objectType: "Pump", properties: { code: "{{code}}", name: "{{name}}" } }]);
  }, 60_000);

  it("runs the type's action from its form: the instance, the note and the log entry", async () => {
    const form = '.orv-oexp__invoke[data-action="register"]';
    expect(await press("실행", form)).toBe(true);
    await until(
      () => js<boolean>(`return !!document.querySelector(arguments[0] + " form");`, [form]),
      (v) => v,
    );
    await fill(`${form} input[name="code"]`, "P-1");
    await fill(`${form} input[name="name"]`, "주 펌프");
    await settle();
    await js(`document.querySelector(arguments[0] + " form").requestSubmit(); return true;`, [form]);
    const line = await until(
      () => text(`${form} .orv-oexp__result, ${form} .orv-oexp__error`),
      (t) => t != null,
      20_000,
    );
    expect(line).toBe('생성 1 · 수정 0 · 삭제 0 · 관계 +0/-0 · created note "Pumps/P-1 점검.md"');

    const instance = await graph<{ id: string; title: string; primaryKey: string; props: Record<string, unknown> } | null>("graphdb_get_object", {
      id: "obj:pump:p-1",
    });
    expect(instance).toMatchObject({ id: "obj:pump:p-1", title: "P-1", primaryKey: "P-1", props: { code: "P-1", name: "주 펌프" } });

    const note = join(folder, "Pumps", "P-1 점검.md");
    expect(existsSync(note)).toBe(true);
    expect(readFileSync(note, "utf8")).toContain("주 펌프 등록됨");

    const log = await graph<{ action: string; objectType: string; op: string; targetId: string }[]>("graphdb_list_edit_log", {
      targetId: "obj:pump:p-1",
      limit: 10,
    });
    expect(log.map((e) => [e.action, e.objectType, e.op, e.targetId])).toEqual([["register", "Pump", "createObject", "obj:pump:p-1"]]);
    // the instance table shows it after the run
    await until(
      () => js<string[]>(`return [...document.querySelectorAll(".orv-oexp__row")].map((r) => r.textContent);`),
      (r) => r.length === 1,
      15_000,
    );
  }, 60_000);
});
