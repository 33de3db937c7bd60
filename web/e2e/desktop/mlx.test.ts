// Local models in the application: the runtime provisioned by a stand-in uv on PATH (a real
// virtual environment with the fake packages), a model downloaded by the runtime's python through
// the fake huggingface_hub into a private hub cache, listed and deleted, all through the page's
// channel and its events.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, describe, expect, it } from "vitest";
import { inPage, useApp } from "./webdriver";

const dir = mkdtempSync(join(tmpdir(), "orvane-desktop-mlx-"));
const bin = join(dir, "bin");
const hub = join(dir, "hub");
const requirements = join(dir, "requirements.txt");
mkdirSync(bin);
symlinkSync(fileURLToPath(new URL("../../../src/mlx/testdata/fake_uv", import.meta.url)), join(bin, "uv"));
writeFileSync(requirements, "mlx-lm==1.0\n");

// Calls `cmd` and collects the events of `event` until a final one (or 20 s).
const run = (event: string, cmd: string, args: object) => `
  const got = [];
  let ended;
  const done = new Promise((r) => (ended = r));
  await window.__ORVANE__.listen(${JSON.stringify(event)}, (p) => {
    got.push(p);
    if (p.state !== "installing" && p.state !== "downloading") ended();
  });
  await window.__ORVANE__.invoke(${JSON.stringify(cmd)}, ${JSON.stringify(args)});
  await Promise.race([done, new Promise((r) => setTimeout(r, 20000))]);
  return got;`;

describe("local models in the application", () => {
  const app = useApp({
    PATH: `${bin}:${process.env.PATH}`,
    HF_HUB_CACHE: hub,
    ORVANE_MLX_REQUIREMENTS: requirements,
    FAKE_UV_LOG: join(dir, "uv.log"),
  });
  afterAll(() => rmSync(dir, { recursive: true, force: true }));

  it("provisions the runtime, downloads a model with it, lists and deletes it", async () => {
    const s = app.session;
    const invoke = <T>(cmd: string, args: object) =>
      inPage<T>(s, `return await window.__ORVANE__.invoke(${JSON.stringify(cmd)}, ${JSON.stringify(args)});`);
    expect(await invoke("mlx_runtime_status", {})).toEqual({ uvAvailable: true, provisioned: false });

    const provision = await inPage<Record<string, string>[]>(s, run("mlx://provision", "mlx_runtime_provision", {}));
    expect(provision[0]).toEqual({ state: "installing", message: "Python 3.12 venv 생성\u2026" });
    const done = provision[provision.length - 1];
    expect(done).toMatchObject({ state: "done", message: "MLX 런타임 설치 완료" });
    expect(done.pythonPath.endsWith("/mlx-runtime/venv/bin/python")).toBe(true);
    expect(readFileSync(join(dir, "uv.log"), "utf8")).toContain(`"-r", ${JSON.stringify(requirements)}`);
    expect(await invoke("mlx_runtime_status", {})).toEqual({ uvAvailable: true, provisioned: true, pythonPath: done.pythonPath });

    const download = await inPage<Record<string, unknown>[]>(s, run("mlx://download", "mlx_download", { repoId: "mlx-community/tiny" }));
    expect(download.map((p) => p.percent)).toEqual([0, 50, 100, 100]);
    expect(download[download.length - 1]).toEqual({ repoId: "mlx-community/tiny", state: "done", percent: 100, message: "완료" });
    const models = await invoke<Record<string, unknown>[]>("mlx_list_models", {});
    expect(models).toEqual([
      { repoId: "mlx-community/tiny", path: join(hub, "models--mlx-community--tiny"), sizeBytes: 22 },
    ]);
    expect(await invoke("mlx_download", { repoId: "-x/y" })).toEqual({
      thrown: "다운로드 프로세스를 시작할 수 없습니다: invalid repository id",
    });
    expect(await invoke("mlx_delete_model", { repoId: "mlx-community/tiny" })).toBeNull();
    expect(await invoke("mlx_list_models", {})).toEqual([]);
  });
});
