// @vitest-environment node
// The clients against the fake provider server: each provider's address, headers and body for a
// single text and a chat (with and without tools and attachments), the history conversions, the
// answers read back, the profile checks and the error texts.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { startFakeAi, type FakeAi } from "@/e2e/fake-ai.mjs";
import { currentLang, translate } from "@/lib/i18n";

import type { ChatAttachment, ChatMessage, ModelCallSettings } from "../types";
import { chatComplete, completeText, LOCAL_NO_ADDRESS, LOCAL_NO_MODEL, NO_KEY } from "./dispatch";
import { resetFreeSlots } from "./openrouter";

let fake: FakeAi;
beforeAll(async () => {
  fake = await startFakeAi();
  process.env.NEXT_PUBLIC_SERVICE_ADDRESSES = JSON.stringify({
    openaiApi: fake.url,
    openrouterApi: fake.url,
    anthropicApi: fake.url,
    geminiApi: fake.url,
    nvidiaApi: fake.url,
    productWeb: "https://orvane.test",
  });
});
afterAll(async () => {
  delete process.env.NEXT_PUBLIC_SERVICE_ADDRESSES;
  await fake.stop();
});
beforeEach(() => {
  fake.reset();
  resetFreeSlots();
});

const profile = (provider: string | null, extra: Partial<ModelCallSettings> = {}): ModelCallSettings => ({
  provider,
  apiKey: "sk-test",
  model: "",
  ...extra,
});
const text = (t: string) => translate(currentLang(), t);

const image: ChatAttachment = { id: "a1", name: "shot.PNG", kind: "image", mimeType: "", size: 3, dataBase64: "aW1n" };
const pdf: ChatAttachment = { id: "a2", name: "spec.pdf", kind: "pdf", mimeType: "application/pdf", size: 3, dataBase64: "cGRm" };
const notes: ChatAttachment = { id: "a3", name: "notes.md", kind: "text", mimeType: "text/markdown", size: 5, text: "# hi" };
const blob: ChatAttachment = { id: "a4", name: "x.bin", kind: "binary", mimeType: "", size: 9 };
const withFiles: ChatMessage = { role: "user", content: "look", attachments: [image, pdf, notes, blob] };
const filesText =
  'look\n\nAttached file "notes.md":\n```\n# hi\n```\n\n[Attached file "x.bin" (unknown type, 9 bytes) — content could not be included: unsupported format]';
const pdfLine = '[Attached PDF "spec.pdf" — this provider cannot read PDF input]';
const tool = { name: "find", description: "Finds.", parameters: { type: "object", properties: { q: { type: "string" } } } };

type Case = [
  name: string,
  settings: ModelCallSettings,
  call: "chat" | "text",
  tools: boolean,
  files: boolean,
  path: string,
  headers: Record<string, string>,
  body: unknown,
];

const bearer = { "content-type": "application/json", authorization: "Bearer sk-test" };
const CASES: Case[] = [
  [
    "openai text",
    profile("openai"),
    "text",
    false,
    false,
    "/v1/chat/completions",
    bearer,
    {
      model: "gpt-4o-mini",
      temperature: 0.3,
      messages: [
        { role: "system", content: "sys" },
        { role: "user", content: "hello" },
      ],
    },
  ],
  [
    "openai chat, tools and files",
    profile("openai", { model: " gpt-4.1 " }),
    "chat",
    true,
    true,
    "/v1/chat/completions",
    bearer,
    {
      model: "gpt-4.1",
      temperature: 0.2,
      max_tokens: 4096,
      tool_choice: "auto",
      tools: [{ type: "function", function: tool }],
      messages: [
        { role: "system", content: "sys" },
        {
          role: "user",
          content: [
            { type: "text", text: filesText },
            { type: "image_url", image_url: { url: "data:image/png;base64,aW1n" } },
            { type: "file", file: { filename: "spec.pdf", file_data: "data:application/pdf;base64,cGRm" } },
          ],
        },
      ],
    },
  ],
  [
    "nvidia chat with files",
    profile("nvidia"),
    "chat",
    false,
    true,
    "/v1/chat/completions",
    { ...bearer, accept: "application/json" },
    {
      model: "nvidia/nemotron-3-super-120b-a12b",
      temperature: 0.2,
      max_tokens: 16384,
      stream: false,
      messages: [
        { role: "system", content: "sys" },
        {
          role: "user",
          content: [
            { type: "text", text: `${filesText}\n\n${pdfLine}` },
            { type: "image_url", image_url: { url: "data:image/png;base64,aW1n" } },
          ],
        },
      ],
    },
  ],
  [
    "nvidia text",
    profile("nvidia"),
    "text",
    false,
    false,
    "/v1/chat/completions",
    { ...bearer, accept: "application/json" },
    {
      model: "nvidia/nemotron-3-super-120b-a12b",
      temperature: 0.3,
      stream: false,
      messages: [
        { role: "system", content: "sys" },
        { role: "user", content: "hello" },
      ],
    },
  ],
  [
    "mlx-vlm chat with tools",
    { provider: "mlx-vlm", apiKey: "", model: "qwen-vl", localBaseUrl: "FAKE/v1//" },
    "chat",
    true,
    false,
    "/v1/chat/completions",
    { authorization: "Bearer EMPTY" },
    {
      model: "qwen-vl",
      temperature: 0.2,
      max_tokens: 4096,
      tool_choice: "auto",
      tools: [{ type: "function", function: tool }],
      messages: [
        { role: "system", content: "sys" },
        { role: "user", content: "hello" },
      ],
    },
  ],
  [
    "openrouter text",
    profile("openrouter"),
    "text",
    false,
    false,
    "/api/v1/chat/completions",
    { ...bearer, "http-referer": "https://orvane.test", "x-title": "orvane" },
    {
      model: "openai/gpt-4o-mini",
      temperature: 0.3,
      messages: [
        { role: "system", content: "sys" },
        { role: "user", content: "hello" },
      ],
    },
  ],
  [
    "anthropic text",
    profile("anthropic"),
    "text",
    false,
    false,
    "/v1/messages",
    { "x-api-key": "sk-test", "anthropic-version": "2023-06-01", "anthropic-dangerous-direct-browser-access": "true" },
    {
      model: "claude-sonnet-4-5",
      max_tokens: 8000,
      system: "sys",
      messages: [{ role: "user", content: "hello" }],
    },
  ],
  [
    "anthropic chat, tools and files",
    profile("anthropic"),
    "chat",
    true,
    true,
    "/v1/messages",
    { "x-api-key": "sk-test" },
    {
      model: "claude-sonnet-4-5",
      max_tokens: 4096,
      system: "sys",
      tools: [{ name: "find", description: "Finds.", input_schema: tool.parameters }],
      messages: [
        {
          role: "user",
          content: [
            { type: "image", source: { type: "base64", media_type: "image/png", data: "aW1n" } },
            { type: "document", source: { type: "base64", media_type: "application/pdf", data: "cGRm" }, title: "spec.pdf" },
            { type: "text", text: filesText },
          ],
        },
      ],
    },
  ],
  [
    "gemini text",
    profile("gemini"),
    "text",
    false,
    false,
    "/v1beta/models/gemini-2.0-flash:generateContent",
    { "x-goog-api-key": "sk-test" },
    {
      systemInstruction: { parts: [{ text: "sys" }] },
      contents: [{ role: "user", parts: [{ text: "hello" }] }],
    },
  ],
  [
    "gemini chat with files (tools ignored)",
    profile("gemini", { model: "gemini/x y" }),
    "chat",
    true,
    true,
    "/v1beta/models/gemini%2Fx%20y:generateContent",
    { "x-goog-api-key": "sk-test" },
    {
      systemInstruction: { parts: [{ text: "sys" }] },
      contents: [
        {
          role: "user",
          parts: [
            { text: filesText },
            { inline_data: { mime_type: "image/png", data: "aW1n" } },
            { inline_data: { mime_type: "application/pdf", data: "cGRm" } },
          ],
        },
      ],
    },
  ],
];

describe("request shapes", () => {
  it.each(CASES)("%s", async (_name, settings, call, tools, files, path, headers, body) => {
    const s = settings.localBaseUrl ? { ...settings, localBaseUrl: settings.localBaseUrl.replace("FAKE", fake.url) } : settings;
    const answer =
      call === "text"
        ? await completeText(s, "sys", "hello")
        : (await chatComplete(s, [files ? withFiles : { role: "user", content: "hello" }], { system: "sys", ...(tools ? { tools: [tool] } : {}) }))
            .text;
    expect(answer).toBe(`ok from ${fake.requests[0].shape}`);
    expect(fake.requests).toHaveLength(1);
    const [request] = fake.requests;
    expect(request.path).toBe(path);
    expect(request.query).toBe("");
    expect(request.headers).toMatchObject(headers);
    expect(request.body).toEqual(body);
  });
});

describe("history conversion", () => {
  const history: ChatMessage[] = [
    { role: "system", content: "be brief" },
    { role: "user", content: "first" },
    { role: "user", content: "second" },
    { role: "assistant", content: "", toolCalls: [{ id: "c1", name: "find", arguments: { q: "x" } }] },
    {
      role: "tool",
      content: "",
      toolResults: [
        { callId: "c1", content: "found", isError: false },
        { callId: "c2", content: "boom", isError: true },
      ],
    },
    { role: "user", content: "and?" },
    { role: "assistant", content: "done" },
  ];

  it("Anthropic merges turns of one role into blocks and sends tool use and results", async () => {
    await chatComplete(profile("anthropic"), history, { system: "sys" });
    expect(fake.requests[0].body.system).toBe("sys\n\nbe brief");
    expect(fake.requests[0].body.messages).toEqual([
      {
        role: "user",
        content: [
          { type: "text", text: "first" },
          { type: "text", text: "second" },
        ],
      },
      { role: "assistant", content: [{ type: "tool_use", id: "c1", name: "find", input: { q: "x" } }] },
      {
        role: "user",
        content: [
          { type: "tool_result", tool_use_id: "c1", content: "found" },
          { type: "tool_result", tool_use_id: "c2", content: "boom", is_error: true },
          { type: "text", text: "and?" },
        ],
      },
      { role: "assistant", content: "done" },
    ]);
  });

  it("OpenAI style keeps every turn, tool calls as JSON text and one tool message per result", async () => {
    await chatComplete(profile("openai"), history);
    expect(fake.requests[0].body.messages).toEqual([
      { role: "system", content: "be brief" },
      { role: "user", content: "first" },
      { role: "user", content: "second" },
      { role: "assistant", content: null, tool_calls: [{ id: "c1", type: "function", function: { name: "find", arguments: '{"q":"x"}' } }] },
      { role: "tool", content: "found", tool_call_id: "c1" },
      { role: "tool", content: "boom", tool_call_id: "c2" },
      { role: "user", content: "and?" },
      { role: "assistant", content: "done" },
    ]);
  });

  it("Gemini sends only the last user message of three turns, the key in the header alone", async () => {
    const turns: ChatMessage[] = [
      { role: "user", content: "one" },
      { role: "assistant", content: "two" },
      { role: "user", content: "three" },
    ];
    const result = await chatComplete(profile("gemini", { apiKey: "g-secret" }), turns, { tools: [tool] });
    expect(result).toEqual({ text: "ok from gemini", toolCalls: [] });
    const [request] = fake.requests;
    expect(request.body).toEqual({ contents: [{ role: "user", parts: [{ text: "three" }] }] });
    expect(request.headers["x-goog-api-key"]).toBe("g-secret");
    expect(`${request.path}?${request.query}`).not.toContain("g-secret");
  });
});

describe("answers", () => {
  it("read OpenAI-style tool calls: a missing id numbered, text arguments parsed, bad ones empty, nameless dropped", async () => {
    fake.script({
      body: JSON.stringify({
        choices: [
          {
            message: {
              content: null,
              tool_calls: [
                { function: { name: "a", arguments: '{"k":1}' } },
                { id: "x", function: { name: "b", arguments: "not json" } },
                { id: "y", function: { arguments: "{}" } },
                { id: "z", function: { name: "c", arguments: { o: true } } },
              ],
            },
          },
        ],
      }),
    });
    expect(await chatComplete(profile("openai"), [{ role: "user", content: "go" }], { tools: [tool] })).toEqual({
      text: "",
      toolCalls: [
        { id: "call_0", name: "a", arguments: { k: 1 } },
        { id: "x", name: "b", arguments: {} },
        { id: "z", name: "c", arguments: { o: true } },
      ],
    });
  });

  it("read Anthropic's text blocks joined and its tool_use blocks as calls", async () => {
    fake.script({
      body: JSON.stringify({
        content: [
          { type: "text", text: "a" },
          { type: "tool_use", name: "t", input: { q: 1 } },
          { type: "text", text: "b" },
          { type: "tool_use", id: "u", name: "s", input: {} },
        ],
      }),
    });
    expect(await chatComplete(profile("anthropic"), [{ role: "user", content: "go" }])).toEqual({
      text: "ab",
      toolCalls: [
        { id: "call_0", name: "t", arguments: { q: 1 } },
        { id: "u", name: "s", arguments: {} },
      ],
    });
  });
});

describe("refusals and errors", () => {
  it.each([
    ["mlx-vlm without an address", { provider: "mlx-vlm", apiKey: "", model: "m" }, LOCAL_NO_ADDRESS],
    ["mlx-vlm without a model", { provider: "mlx-vlm", apiKey: "", model: " ", localBaseUrl: "http://127.0.0.1:9/v1" }, LOCAL_NO_MODEL],
    ["a blank key", { provider: "openai", apiKey: "  ", model: "" }, NO_KEY],
    ["no provider", { provider: null, apiKey: "k", model: "" }, "ai.call.noProvider"],
    ["a CLI agent", { provider: "claude-cli", apiKey: "", model: "" }, "ai.call.cliNotChat"],
  ] as const)("%s fails with its message before any request", async (_name, settings, key) => {
    await expect(chatComplete(settings, [{ role: "user", content: "x" }])).rejects.toThrow(text(key));
    expect(fake.requests).toHaveLength(0);
  });

  it("refuses a CLI agent's single text with its own message", async () => {
    await expect(completeText({ provider: "codex-cli", apiKey: "", model: "" }, "s", "u")).rejects.toThrow(text("ai.call.cliNotText"));
  });

  it.each([
    ["openai", 500, "e".repeat(1000), `openai 500: ${"e".repeat(400)}`],
    ["anthropic", 400, '{"error":"bad"}', 'anthropic 400: {"error":"bad"}'],
    ["gemini", 403, "", "gemini 403: Forbidden"],
    ["openrouter", 402, "no credit", "openrouter 402: no credit"],
  ])("a %s answer %i raises the label, the status and the body's first 400 characters", async (provider, status, body, message) => {
    fake.script({ status, body });
    await expect(completeText(profile(provider), "s", "u")).rejects.toThrow(new Error(message));
  });
});
