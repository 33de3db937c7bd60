// The text tasks against a fake model call and a fake CLI runner: what each sends (texts, limits,
// the cuts of long inputs), how the answers are read, and the CLI path's refusals and read-only run.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { setLang } from "@/lib/i18n";

import type { ChatRequest, CliRunOptions, CliRunResult, ModelCallSettings } from "../types";
import { CLI_NO_TOOLS, COMMIT_MESSAGE_SYSTEM, MARKDOWN_EDIT_SYSTEM, PULL_REQUEST_SYSTEM } from "./prompts";
import { commitMessageWithAi, editHtmlWithAi, editMarkdownWithAi, pullRequestTextWithAi, stripFence, type TaskServices } from "./text";

beforeAll(() => setLang("ko"));
afterAll(() => setLang("en"));

const openai: ModelCallSettings = { provider: "openai", apiKey: "sk", model: "gpt-4o-mini" };
const claude: ModelCallSettings = { provider: "claude-cli", apiKey: "", model: "sonnet", agentApprovalMode: "full-auto" };

type Run = { events?: Array<{ type: "assistant" | "error"; text: string }>; result?: CliRunResult };

/** Fake services: the model answers `answer`; the runner reports `run`'s events and result. */
function fake(answer = "", run: Run = {}, desktop = true) {
  const chats: ChatRequest[] = [];
  const runs: CliRunOptions[] = [];
  const services: TaskServices = {
    chatComplete: async (_s, request) => {
      chats.push(request);
      return { text: answer };
    },
    runCliAgent: async (options) => {
      runs.push(options);
      for (const e of run.events ?? []) options.onEvent(e);
      return run.result ?? { errored: false };
    },
    isDesktop: () => desktop,
  };
  return { services, chats, runs, user: () => chats[0].messages[0].content as string };
}

const commit = (over: Partial<Parameters<typeof commitMessageWithAi>[1]> = {}) => ({
  branch: "main",
  staged: true,
  recentSubjects: [],
  files: [],
  diff: "d",
  root: "/w",
  ...over,
});
const pr = (over: Partial<Parameters<typeof pullRequestTextWithAi>[1]> = {}) => ({
  branch: "feat",
  baseBranch: "main",
  commits: [],
  diffStat: "",
  diff: "d",
  root: "/w",
  ...over,
});

describe("stripFence", () => {
  it.each([
    ["a block tagged markdown", "```markdown\n# Title\n\n- one\n```", "# Title\n\n- one"],
    ["an untagged block, with white space around", "  \n```\nplain\n```\n ", "plain"],
    ["prose around a block, kept whole", "Here it is:\n```\nx\n```\nDone.", "Here it is:\n```\nx\n```\nDone."],
    ["two blocks, kept whole", "```\na\n```\nand\n```\nb\n```", "```\na\n```\nand\n```\nb\n```"],
    ["no fence, trimmed", "  just text \n", "just text"],
  ])("%s", (_name, answer, out) => expect(stripFence(answer)).toBe(out));
});

describe("the model path", () => {
  it("asks a Markdown edit once, with the instruction, the quoted selection and the fragment, and removes the fence", async () => {
    const f = fake("```markdown\n- uno\n```");
    const out = await editMarkdownWithAi(openai, { instruction: "  Spanish ", selection: "one", markdown: "- one", root: "/w" }, f.services);
    expect(out).toBe("- uno");
    expect(f.chats).toEqual([{ system: MARKDOWN_EDIT_SYSTEM, messages: [{ role: "user", content: expect.any(String) }], maxTokens: 4_000 }]);
    expect(f.user()).toBe('지시: Spanish\n특히 이 부분에 주목: "one"\n\n--- 대상 마크다운 ---\n- one');
  });

  it("leaves out a blank selection, and sends an HTML element with its own heading", async () => {
    const md = fake("x");
    await editMarkdownWithAi(openai, { instruction: "a", selection: "  ", markdown: "m", root: "" }, md.services);
    expect(md.user()).toBe("지시: a\n\n--- 대상 마크다운 ---\nm");
    const html = fake("<p>b</p>");
    expect(await editHtmlWithAi(openai, { instruction: "b", html: "<p>a</p>", root: "" }, html.services)).toBe("<p>b</p>");
    expect(html.user()).toBe("지시: b\n\n--- 대상 HTML ---\n<p>a</p>");
    expect(html.chats[0].maxTokens).toBe(4_000);
  });

  it("sends a commit's first 15 recent subjects, first 100 files and first 60,000 characters of the diff", async () => {
    const f = fake("```\nfeat: add x\n\n- one\n- two\n```\n");
    const subjects = Array.from({ length: 40 }, (_, i) => `s${i}`);
    const files = Array.from({ length: 120 }, (_, i) => `f${i}.ts`);
    const diff = "a".repeat(60_000) + "b".repeat(10_000);
    expect(await commitMessageWithAi(openai, commit({ staged: false, recentSubjects: subjects, files, diff }), f.services)).toBe(
      "feat: add x\n\n- one\n- two",
    );
    const user = f.user();
    expect(user.startsWith("브랜치: main\n(워킹트리 변경 기준 — 아직 스테이징 전)\n\n[최근 커밋 제목]\n- s0\n")).toBe(true);
    expect(user).toContain("- s14\n\n[변경 파일]\nf0.ts\n");
    expect(user).not.toContain("- s15");
    expect(user).toContain("f99.ts\n\n[diff]\n");
    expect(user).not.toContain("f100.ts");
    expect(user.endsWith(`\n[diff]\n${"a".repeat(60_000)}`)).toBe(true);
    expect(f.chats[0]).toMatchObject({ system: COMMIT_MESSAGE_SYSTEM, maxTokens: 1_000 });
  });

  it("sends a staged commit without subjects or files as the branch, the basis and the diff", async () => {
    const f = fake("fix: y");
    await commitMessageWithAi(openai, commit(), f.services);
    expect(f.user()).toBe("브랜치: main\n(스테이징된 변경 기준)\n\n[diff]\nd");
  });

  it("sends a pull request's first 50 commits, 8,000 characters of diffstat and 50,000 of the diff", async () => {
    const f = fake('{"title":"t","body":"b"}');
    const commits = Array.from({ length: 60 }, (_, i) => `c${i}`);
    const diff = "a".repeat(50_000) + "b".repeat(20_000);
    await pullRequestTextWithAi(openai, pr({ commits, diffStat: "s".repeat(9_000), diff }), f.services);
    const user = f.user();
    expect(user.startsWith("브랜치: feat → main\n\n[커밋 제목] (최신순)\n- c0\n")).toBe(true);
    expect(user).toContain(`- c49\n\n[diffstat]\n${"s".repeat(8_000)}\n\n[diff]\n`);
    expect(user).not.toContain("- c50");
    expect(user.endsWith(`\n[diff]\n${"a".repeat(50_000)}`)).toBe(true);
    expect(f.chats[0]).toMatchObject({ system: PULL_REQUEST_SYSTEM, maxTokens: 2_000 });

    const unknown = fake('{"title":"t"}');
    await pullRequestTextWithAi(openai, pr({ baseBranch: "" }), unknown.services);
    expect(unknown.user()).toBe("브랜치: feat → (베이스 미상)\n\n[diff]\nd");
  });

  it.each([
    [
      "prose around a fenced object",
      'Sure:\n```json\n{"title":"  feat: x ","body":"## Summary\\n- a\\n"}\n```\nThanks',
      { title: "feat: x", body: "## Summary\n- a" },
    ],
    ["a bare object without a body", 'Here {"title":"t"} ok', { title: "t", body: "" }],
  ])("reads a pull request from %s", async (_name, answer, out) => {
    expect(await pullRequestTextWithAi(openai, pr(), fake(answer).services)).toEqual(out);
  });

  it.each([
    ["an object without a title", '{"title":" ","body":"b"}', "AI가 PR 제목을 반환하지 않았습니다."],
    ["no JSON", "I could not do it.", "no JSON object"],
    ["broken JSON", '{"title": }', /JSON/],
  ])("fails a pull request answered with %s", async (_name, answer, message) => {
    await expect(pullRequestTextWithAi(openai, pr(), fake(answer).services)).rejects.toThrow(message);
  });

  it.each([
    ["Markdown edit", (s: TaskServices) => editMarkdownWithAi(openai, { instruction: "a", markdown: "m", root: "" }, s)],
    ["HTML edit", (s: TaskServices) => editHtmlWithAi(openai, { instruction: "a", html: "<p/>", root: "" }, s)],
    ["commit message", (s: TaskServices) => commitMessageWithAi(openai, commit(), s)],
  ])("fails a %s answered with nothing or an empty block", async (_name, task) => {
    for (const answer of ["", "  \n", "```\n```"]) await expect(task(fake(answer).services)).rejects.toThrow("AI가 빈 응답을 반환했습니다.");
  });

  it("passes the provider's error on", async () => {
    const services: TaskServices = { ...fake().services, chatComplete: async () => Promise.reject(new Error("openai 401: bad key")) };
    await expect(editHtmlWithAi(openai, { instruction: "a", html: "<p/>", root: "" }, services)).rejects.toThrow("openai 401: bad key");
  });
});

describe("the CLI path", () => {
  it("runs the agent once in the root, read-only, with the rule between the system and user texts", async () => {
    const f = fake("", {
      events: [
        { type: "assistant", text: "```markdown\n- uno" },
        { type: "assistant", text: "```" },
      ],
    });
    expect(await editMarkdownWithAi(claude, { instruction: "Spanish", markdown: "- one", root: "/w" }, f.services)).toBe("- uno");
    expect(f.chats).toEqual([]);
    expect(f.runs).toHaveLength(1);
    const { onEvent, ...options } = f.runs[0];
    expect(onEvent).toBeTypeOf("function");
    expect(options).toEqual({
      provider: "claude-cli",
      root: "/w",
      model: "sonnet",
      prompt: `${MARKDOWN_EDIT_SYSTEM}\n\n${CLI_NO_TOOLS}\n\n지시: Spanish\n\n--- 대상 마크다운 ---\n- one`,
      readOnly: true,
      bypassPermissions: false,
      interactive: false,
    });
    expect(CLI_NO_TOOLS).toBe(
      "중요: 어떤 도구도 사용하지 말고, 파일을 읽거나 수정하지 마세요. 아래에 주어진 조각만 지시에 따라 다시 작성해서 그 본문만 출력하세요.",
    );
  });

  it("reads a pull request from a codex run, without a model when the profile names none", async () => {
    const f = fake("", { events: [{ type: "assistant", text: '```json\n{"title":"t","body":"b"}\n```' }] });
    expect(await pullRequestTextWithAi({ provider: "codex-cli", apiKey: "", model: " " }, pr(), f.services)).toEqual({ title: "t", body: "b" });
    expect(f.runs[0].model).toBeUndefined();
    expect(f.runs[0].readOnly).toBe(true);
  });

  it.each([
    [
      "in the browser",
      false,
      "/w",
      "AI 편집",
      (s: TaskServices, root: string) => editHtmlWithAi(claude, { instruction: "a", html: "<p/>", root }, s),
    ],
    ["without a root", true, " ", "AI 커밋 메시지", (s: TaskServices, root: string) => commitMessageWithAi(claude, commit({ root }), s)],
    ["in the browser", false, "/w", "AI PR 메시지", (s: TaskServices, root: string) => pullRequestTextWithAi(claude, pr({ root }), s)],
  ])("refuses %s with the %s workspace message before any run", async (_name, desktop, root, label, task) => {
    const f = fake("", {}, desktop);
    await expect(task(f.services, root)).rejects.toThrow(`${label}(CLI 에이전트)에는 워크스페이스가 필요합니다. 데스크톱 앱에서 실행하세요.`);
    expect(f.runs).toEqual([]);
  });

  it.each<[string, Run, string]>([
    [
      "an error event's text first",
      { events: [{ type: "error", text: "not logged in" }], result: { errored: true, errorText: "exit 1" } },
      "not logged in",
    ],
    ["else the run's error", { events: [{ type: "assistant", text: "half" }], result: { errored: true, errorText: "exit 1" } }, "exit 1"],
    [
      "an empty answer's error event",
      {
        events: [
          { type: "assistant", text: "```\n```" },
          { type: "error", text: "quota" },
        ],
      },
      "quota",
    ],
    ["else the label's no-result message", {}, "AI 커밋 메시지(CLI 에이전트)이 결과를 반환하지 않았습니다. Claude Code 로그인 상태를 확인하세요."],
  ])("fails a run with %s", async (_name, run, message) => {
    await expect(commitMessageWithAi(claude, commit(), fake("", run).services)).rejects.toThrow(message);
  });

  it("words its messages in the interface's language", async () => {
    setLang("en");
    try {
      await expect(editMarkdownWithAi(claude, { instruction: "a", markdown: "m", root: "/w" }, fake("", {}, false).services)).rejects.toThrow(
        "AI edit (CLI agent) needs a workspace. Run it in the desktop app.",
      );
      await expect(editMarkdownWithAi(openai, { instruction: "a", markdown: "m", root: "/w" }, fake("").services)).rejects.toThrow(
        "The AI returned an empty response.",
      );
    } finally {
      setLang("ko");
    }
  });
});
