import { describe, expect, it } from "vitest";

import { botTokenStep, type BotTokenEvent, type BotTokenState } from "./botToken";
import {
  clampTreeValue,
  engineForModel,
  mlxEndpoint,
  normalizeMlxConfig,
  normalizeSystemStats,
  portFromField,
  TREE_FONT,
  TREE_SPACING,
} from "./device";

describe("the engine a model name calls for", () => {
  it.each([
    ["mlx-community/Qwen2-VL-2B-Instruct-4bit", "vlm"],
    ["mlx-community/Qwen2.5-VL-7B-Instruct-4bit", "vlm"],
    ["mlx-community/Qwen3-VL-8B", "vlm"],
    ["org/model_vl_small", "vlm"],
    ["vl/base", "vlm"],
    ["zai/GLM-4.5V-4bit", "vlm"],
    ["zai/glm-4v", "vlm"],
    ["mlx-community/llava-1.5-7b", "vlm"],
    ["mlx-community/pixtral-12b", "vlm"],
    ["mlx-community/SmolVLM-Instruct", "vlm"],
    ["mlx-community/paligemma-3b", "vlm"],
    ["mlx-community/deepseek-ocr", "vlm"],
    ["stepfun/GOT-OCR2", "vlm"],
    ["nanonets/Nanonets-OCR-s", "vlm"],
    ["mlx-community/GLM-5.2-mxfp4", "lm"],
    ["mlx-community/Qwen2.5-7B-Instruct-4bit", "lm"],
    ["mlx-community/Llama-3-vlarge", "lm"],
    ["mlx-community/glm-4-vocab", "lm"],
    ["", "lm"],
  ])("%s → %s", (name, engine) => {
    expect(engineForModel(name)).toBe(engine);
  });
});

describe("the local model server's settings", () => {
  it.each([
    [null, { host: "127.0.0.1", port: 8000, engine: "lm", selectedModel: "" }],
    [
      { port: 0, host: " " },
      { host: "127.0.0.1", port: 8000 },
    ],
    [{ port: -3 }, { port: 8000 }],
    [{ port: 0, host: "" }, { host: "127.0.0.1", port: 8000 }],
    [{ selectedModel: "mlx-community/Qwen2-VL-2B-Instruct-4bit", engine: "auto" }, { engine: "vlm" }],
    [{ selectedModel: "mlx-community/Qwen2.5-7B-Instruct-4bit", engine: "auto" }, { engine: "lm" }],
    [
      { port: 9001, host: "10.0.0.2" },
      { port: 9001, host: "10.0.0.2" },
    ],
    [{ selectedModel: "org/Qwen2-VL-2B", engine: "bogus" }, { engine: "vlm" }],
    [{ selectedModel: "org/Qwen2-VL-2B", engine: "lm" }, { engine: "lm" }],
  ])("%j reads as %j", (raw, expected) => {
    expect(normalizeMlxConfig(raw)).toMatchObject(expected);
  });

  it.each([
    ["8080", 8080],
    ["", 8000],
    ["0", 8000],
    ["65536", 8000],
    ["80.5", 8000],
    ["abc", 8000],
  ])("a port field of %j stores %d", (text, port) => expect(portFromField(text)).toBe(port));

  it("gives the server's address", () => {
    expect(mlxEndpoint({ host: "", port: 0 })).toBe("http://127.0.0.1:8000/v1");
  });
});

describe("device settings' limits", () => {
  it.each([
    [TREE_SPACING, "7.6", 8],
    [TREE_SPACING, "-2", 0],
    [TREE_SPACING, "40", 12],
    [TREE_SPACING, null, 5],
    [TREE_FONT, "9", 11],
    [TREE_FONT, "30", 18],
    [TREE_FONT, "x", 14],
  ])("tree value %j → %d", (range, raw, value) => expect(clampTreeValue(raw, range)).toBe(value));

  it.each([
    [null, { showMemory: true, showGpu: true, intervalSec: 3 }],
    [
      { showMemory: false, intervalSec: 0.2 },
      { showMemory: false, showGpu: true, intervalSec: 1 },
    ],
    [{ intervalSec: 600 }, { showMemory: true, showGpu: true, intervalSec: 60 }],
    [{ intervalSec: 4.5 }, { showMemory: true, showGpu: true, intervalSec: 5 }],
    [{ intervalSec: 500 }, { showMemory: true, showGpu: true, intervalSec: 60 }],
    [{ intervalSec: -1 }, { showMemory: true, showGpu: true, intervalSec: 3 }],
    [{ intervalSec: 0 }, { showMemory: true, showGpu: true, intervalSec: 3 }],
    [{ showMemory: "no", showGpu: false, intervalSec: "5" }, { showMemory: true, showGpu: false, intervalSec: 3 }],
  ])("system statistics %j → %j", (raw, expected) => expect(normalizeSystemStats(raw)).toEqual(expected));
});

describe("the bot token field's states", () => {
  const run = (from: BotTokenState, ...events: BotTokenEvent["type"][]) =>
    events.reduce<BotTokenState>((s, type) => botTokenStep(s, (type === "has" ? { type, stored: true } : { type }) as BotTokenEvent), from);

  it.each<[string, BotTokenState, BotTokenEvent, BotTokenState]>([
    ["a stored token is found at open", "checking", { type: "has", stored: true }, "stored"],
    ["none is found at open", "checking", { type: "has", stored: false }, "missing"],
    ["asking fails", "checking", { type: "hasFailed" }, "error"],
    ["saving starts", "missing", { type: "save" }, "saving"],
    ["a save lands", "saving", { type: "saved" }, "stored"],
    ["a save fails", "saving", { type: "failed" }, "error"],
    ["deleting starts", "stored", { type: "delete" }, "saving"],
    ["a delete lands", "saving", { type: "deleted" }, "missing"],
    ["typing after an error", "error", { type: "typed" }, "missing"],
    ["typing while stored changes nothing", "stored", { type: "typed" }, "stored"],
    ["a late answer to the open question is ignored", "saving", { type: "has", stored: false }, "saving"],
    ["no second save while saving", "saving", { type: "save" }, "saving"],
    ["no save before the question is answered", "checking", { type: "save" }, "checking"],
  ])("%s", (_, from, event, to) => {
    expect(botTokenStep(from, event)).toBe(to);
  });

  it("goes through a save, a delete and a retry after an error", () => {
    expect(run("checking", "has", "delete", "deleted", "save", "failed", "typed", "save", "saved")).toBe("stored");
  });
});
