// The model manager in the settings' "local" tab of the real application: the runtime installed
// by a stand-in uv on PATH, a model found through a loopback stand-in of the model hub, downloaded
// by the runtime's python (the fake huggingface_hub) into a private hub cache with its progress
// shown, selected, served by the runtime's stand-in server (started and stopped from its row), and
// deleted again, all through the section's own controls.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { createServer, type Server } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { openFolder } from "./steps";
import { until, useApp } from "./webdriver";

const dir = mkdtempSync(join(tmpdir(), "orvane-desktop-models-"));
const bin = join(dir, "bin");
const hub = join(dir, "hub");
const notes = join(dir, "notes");
const requirements = join(dir, "requirements.txt");
mkdirSync(bin);
mkdirSync(notes);
writeFileSync(join(notes, "Welcome.md"), "Hello\n");
symlinkSync(fileURLToPath(new URL("../../../src/mlx/testdata/fake_uv", import.meta.url)), join(bin, "uv"));
writeFileSync(requirements, "mlx-lm==1.0\n");

// the hub's model search: one record for any query, the query kept for the test
const searches: string[] = [];
let hubServer: Server;
let hubAddress = "";

describe("the model manager in the application", () => {
  beforeAll(async () => {
    hubServer = createServer((req, res) => {
      const url = new URL(req.url ?? "/", "http://127.0.0.1");
      searches.push(url.pathname + url.search);
      res.setHeader("Access-Control-Allow-Origin", "*");
      res.setHeader("Content-Type", "application/json");
      res.end(JSON.stringify([{ id: "mlx-community/tiny", downloads: 1500, likes: 12, gated: "manual", pipeline_tag: "text-generation" }]));
    });
    await new Promise<void>((r) => hubServer.listen(0, "127.0.0.1", r));
    const address = hubServer.address();
    hubAddress = typeof address === "object" && address ? `http://127.0.0.1:${address.port}` : "";
  });
  const app = useApp({
    PATH: `${bin}:${process.env.PATH}`,
    HF_HUB_CACHE: hub,
    ORVANE_MLX_REQUIREMENTS: requirements,
    FAKE_UV_LOG: join(dir, "uv.log"),
    FAKE_SERVER_LOG: join(dir, "server.log"),
    // ends with status 0 on the stop signal, so its end is reported "stopped" whenever the event comes
    FAKE_SERVER_ON_TERM: "exit0",
  });
  afterAll(() => {
    hubServer?.close();
    rmSync(dir, { recursive: true, force: true });
  });

  it("installs the runtime, finds, downloads, selects and deletes a model", async () => {
    const s = app.session;
    const js = <T>(script: string, args: unknown[] = []) => s.execute<T>(script, args);
    const section = `[data-section="local"]`;
    const text = () => js<string>(`return document.querySelector(arguments[0])?.textContent ?? ""`, [section]);
    const clickButton = (label: string) =>
      js<boolean>(
        `const b = [...document.querySelectorAll(arguments[0] + " button")].find((b) => b.textContent.trim() === arguments[1] || b.getAttribute("aria-label") === arguments[1]);
         if (!b || b.disabled) return false; b.click(); return true;`,
        [section, label],
      );
    const waitText = (want: string, ms = 30_000) => until(text, (t) => t.includes(want), ms);

    await openFolder(s, notes, { shows: '.orv-page[data-path="Welcome.md"]', storage: { "orvane:service-addresses": JSON.stringify({ huggingfaceHub: hubAddress }) } });
    await js(`document.querySelector('.orv-activitybar button[aria-label="Settings"]').click(); return true;`);
    await until(() => js<boolean>(`const b = document.querySelector('[data-tab="local"]'); if (b) b.click(); return !!b;`), (v) => v);

    // the runtime: not installed, then installed by the app through uv
    expect(await waitText("MLX runtime not installed")).toContain("MLX runtime not installed");
    expect(await until(() => clickButton("Install runtime"), (v) => v)).toBe(true);
    expect(await waitText("MLX runtime installed")).toContain("mlx-vlm · MLX on this computer");

    // the hub search, against the stand-in hub
    await js(
      `const i = document.querySelector(arguments[0] + ' input[placeholder^="Search HuggingFace"]');
       Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(i, "  tiny ");
       i.dispatchEvent(new Event("input", { bubbles: true })); return true;`,
      [section],
    );
    expect(await clickButton("Search")).toBe(true);
    const found = await waitText("mlx-community/tiny");
    expect(found).toContain("↓ 1.5K · ♥ 12");
    expect(found).toContain("gated");
    expect(searches.pop()).toBe("/api/models?filter=text-generation&sort=downloads&direction=-1&limit=25&search=tiny");

    // its download, with the progress shown until it is in the cache
    expect(await clickButton("Download")).toBe(true);
    expect(await waitText("Downloaded models (1)")).toContain("Done");
    const row = () =>
      js<{ size: string; checked: boolean } | null>(
        `const li = document.querySelector(arguments[0] + ' .orv-models__cached li[data-repo="mlx-community/tiny"]');
         return li ? { size: li.querySelector(".orv-settings__badge").textContent, checked: li.querySelector("input").checked } : null;`,
        [section],
      );
    expect(await row()).toEqual({ size: "22 B", checked: false });
    await js(`document.querySelector(arguments[0] + ' .orv-models__cached input').click(); return true;`, [section]);
    expect(await until(row, (r) => r?.checked === true)).toEqual({ size: "22 B", checked: true });
    const stored = await js<string>(`return localStorage.getItem("orvane:mlx")`);
    expect(JSON.parse(stored)).toMatchObject({ selectedModel: "mlx-community/tiny", engine: "lm" });

    // the server of the selected model, started and stopped from its row (the runtime's stand-in
    // server answers its readiness probe on the configured port)
    const server = () => js<string>(`return document.querySelector(arguments[0] + " .orv-models__server")?.dataset.state ?? ""`, [section]);
    expect(await clickButton("Start server")).toBe(true);
    expect(await until(server, (v) => v === "running" || v === "error", 30_000)).toBe("running");
    const started = readFileSync(join(dir, "server.log"), "utf8").trim().split("\n").map((l) => JSON.parse(l) as { pid: number; args: string[] });
    expect(started).toHaveLength(1);
    expect(started[0].args).toEqual(expect.arrayContaining(["--model", "mlx-community/tiny"]));
    expect(await clickButton("Stop")).toBe(true);
    expect(await until(server, (v) => v === "stopped" || v === "idle", 20_000)).toMatch(/stopped|idle/);
    expect(() => process.kill(started[0].pid, 0)).toThrow();

    // deleted from the cache
    expect(await clickButton("Delete mlx-community/tiny")).toBe(true);
    expect(await waitText("No models downloaded yet")).toContain("Downloaded models (0)");
  });
});
