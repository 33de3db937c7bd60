// The change advisor in the real application under Xvfb, with the fake OpenAI-style provider on
// 127.0.0.1 and the advisor's delays set to a second: a note typed into and saved is judged, and
// the judge's finding from two documents becomes one "ai-advisor" comment on the note and its
// action an "advisor:" card in the inbox; the same finding on the next run updates that comment
// (seen twice); a user's reply turns it "checking" and the next run leaves it so. With a claude-cli
// profile the stand-in CLI judges in plan mode.
import { chmodSync, copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { startFakeAi, type FakeAi, type FakeAiReply, type FakeAiRequest } from "../fake-ai.mjs";

import { caretToEnd, openFolder } from "./steps";
import { until, useApp } from "./webdriver";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "../..");

const messages = (r: FakeAiRequest) => (Array.isArray(r.body?.messages) ? (r.body.messages as Array<{ role: string; content: unknown }>) : []);
const textOf = (r: FakeAiRequest, role: string) => {
  const m = messages(r).find((x) => x.role === role);
  return typeof m?.content === "string" ? m.content : "";
};
const JUDGE = "판정자입니다";

const VERDICT = {
  findings: [
    {
      issueKey: "release-date",
      conclusion: "출시일이 두 문서에서 다릅니다.",
      evidence: [
        { ref: { kind: "note", label: "출시 계획", relPath: "출시 계획.md" }, fact: "due: 출시일: 3월 2일" },
        { ref: { kind: "note", label: "release", relPath: "release.md" }, fact: "출시일 3월 9일 확정" },
      ],
      impact: "배포 준비가 어긋납니다.",
      nextAction: "확정된 출시일을 확인하고 결과를 이 코멘트에 답글로 남겨 주세요.",
      related: [{ kind: "note", label: "release", relPath: "release.md" }],
      severity: 4,
      subject: { kind: "note", label: "출시 계획", relPath: "출시 계획.md" },
    },
  ],
  actions: [{ kind: "today-todo", title: "출시일 확정 확인", detail: "두 문서의 출시일을 맞춥니다.", priority: 2, action: { type: "todo" } }],
  resolvedIssueKeys: [],
};

interface Advice {
  issueKey: string;
  status: string;
  seenCount: number;
}
interface StoredComment {
  id: string;
  author: string;
  body: string;
  parentId?: string;
  target: { relPath?: string };
  advice?: Advice;
}

describe("the change advisor on the desktop", () => {
  const base = mkdtempSync(join(tmpdir(), "orvane-desktop-advisor-run-"));
  const home = join(base, "home");
  mkdirSync(join(home, ".local", "bin"), { recursive: true });
  copyFileSync(join(web, "e2e", "fixtures", "agent-cli.py"), join(home, ".local", "bin", "claude"));
  chmodSync(join(home, ".local", "bin", "claude"), 0o755);
  const app = useApp({ HOME: home });
  const js = <T>(script: string, args: unknown[] = []) => app.session.execute<T>(script, args);
  let fake: FakeAi;

  beforeAll(async () => {
    fake = await startFakeAi();
    fake.answerWith((r): FakeAiReply => (textOf(r, "system").includes(JUDGE) ? { text: "```json\n" + JSON.stringify(VERDICT) + "\n```" } : { text: "{}" }));
  });
  afterAll(async () => {
    await fake?.stop();
    rmSync(base, { recursive: true, force: true });
  });

  function workspace(name: string): string {
    const folder = join(base, name);
    mkdirSync(folder);
    writeFileSync(join(folder, "출시 계획.md"), "# 출시 계획\n\n출시일: 3월 2일\n\n담당: Mina\n");
    writeFileSync(join(folder, "release.md"), "# release\n\n출시일 3월 9일 확정\n");
    return folder;
  }
  const storage = (root: string, provider = "openai") => ({
    "orvane:service-addresses": JSON.stringify({ openaiApi: fake.url }),
    "orvane:advisor-delays": JSON.stringify({ minWaitMs: 1_000, gapMs: 1_000 }),
    [`orvane:ai-settings:${root}`]: JSON.stringify({
      profiles: [provider === "openai" ? { id: "default", name: "GPT", provider, apiKey: "sk-fake", model: "gpt-4o-mini" } : { id: "default", name: "CLI", provider }],
      selectedId: "default",
    }),
    [`orvane:workspace-settings:${root}`]: JSON.stringify({ masterAgentEnabled: false, commentAutoAnswer: false }),
  });
  const read = <T>(key: string, empty: string) => js<T>(`return JSON.parse(localStorage.getItem(arguments[0]) ?? arguments[1]);`, [key, empty]);
  const runs = (root: string) =>
    read<{ runs?: Array<{ kind: string; status: string; counts?: Record<string, number> }> }>(`orvane:ai-run-log:${root}`, "{}").then((l) =>
      (l.runs ?? []).filter((r) => r.kind === "change-advisor"),
    );
  const comments = (root: string) => read<StoredComment[]>(`orvane:workspace-comments:${root}`, "[]");
  const advice = (root: string) => comments(root).then((l) => l.filter((c) => c.author === "ai-advisor"));
  /** Types into the open note and waits for the advisor's next finished run (their number, `n`). */
  const typeAndJudge = async (root: string, text: string, n: number) => {
    const body = await app.session.find(".orv-editor .bn-editor[contenteditable=true]");
    await caretToEnd(app.session);
    await app.session.sendKeys(body, text);
    return until(
      () => runs(root),
      (l) => l.filter((r) => r.status !== "running").length >= n,
      60_000,
    );
  };

  it("leaves one advice comment for a finding from two documents, updates it on the next run and keeps the user's checking", async () => {
    const root = workspace("ws");
    await openFolder(app.session, root, { tabs: ["출시 계획.md"], storage: storage(root), shows: ".orv-editor .bn-editor[contenteditable=true]", ms: 20_000 });
    const first = await typeAndJudge(root, " 확정?", 1);
    expect(first[0]).toMatchObject({ status: "ok", counts: { judges: 1, advice: 1, actions: 1 } });
    const [comment] = await advice(root);
    expect(comment).toMatchObject({ target: { relPath: "출시 계획.md" }, advice: { issueKey: "note:release-date", status: "open", seenCount: 1 } });
    expect(comment.body).toContain("**출시일이 두 문서에서 다릅니다.**");
    expect(comment.body).toContain("근거: [[release]] — 출시일 3월 9일 확정");
    const asked = fake.requests.find((r) => textOf(r, "system").includes(JUDGE))!;
    expect(textOf(asked, "user")).toContain("방금 바뀐 노트·메모 항목:\n- [수정] 출시 계획 (출시 계획.md; root=");
    const inbox = await read<{ suggestions: Array<{ id: string; title: string }> }>(`orvane:agent-inbox:${root}`, `{"suggestions":[]}`);
    expect(inbox.suggestions.filter((s) => s.id.startsWith("advisor:")).map((s) => s.title)).toEqual(["출시일 확정 확인"]);

    // the same finding again: the comment is updated, not repeated
    await typeAndJudge(root, " 다시", 2);
    expect(await advice(root)).toEqual([expect.objectContaining({ id: comment.id, advice: expect.objectContaining({ status: "open", seenCount: 2 }) })]);

    // the user replies from the comments panel: the advice turns "checking", and stays so after a run
    await js(`document.querySelector(".orv-main__fab").click(); return true;`);
    await until(
      () => js<boolean>(`return !!document.querySelector(".orv-doctools__tab--comments");`),
      (v) => v,
      15_000,
    );
    await js(`document.querySelector(".orv-doctools__tab--comments").click(); return true;`);
    await until(
      () => js<boolean>(`return !!document.querySelector('.orv-cmt[data-comment-id="' + arguments[0] + '"] .orv-cmt__actions button');`, [comment.id]),
      (v) => v,
      15_000,
    );
    await js(`document.querySelector('.orv-cmt[data-comment-id="' + arguments[0] + '"] .orv-cmt__actions button').click(); return true;`, [comment.id]);
    await js(
      `const area = document.querySelector('.orv-cmt[data-comment-id="' + arguments[0] + '"] .orv-cmtfield__text');
       Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set.call(area, "배포팀에 물어보고 있어요.");
       area.dispatchEvent(new Event("input", { bubbles: true }));
       return true;`,
      [comment.id],
    );
    await js(`document.querySelector('.orv-cmt[data-comment-id="' + arguments[0] + '"] .orv-cmtfield__submit').click(); return true;`, [comment.id]);
    const replied = await until(
      () => advice(root),
      (l) => l[0]?.advice?.status === "checking",
      15_000,
    );
    expect(replied[0].advice?.seenCount).toBe(2);
    expect((await comments(root)).find((c) => c.parentId === comment.id)).toMatchObject({ author: "user", body: "배포팀에 물어보고 있어요." });
    await typeAndJudge(root, " 셋", 3);
    expect(await advice(root)).toEqual([expect.objectContaining({ id: comment.id, advice: expect.objectContaining({ status: "checking", seenCount: 3 }) })]);
    // the judge was told of the open advice and the user's reply
    const last = fake.requests.filter((r) => textOf(r, "system").includes(JUDGE)).pop()!;
    expect(textOf(last, "user")).toContain("[note:release-date] (checking) 출시일이 두 문서에서 다릅니다.");
    expect(textOf(last, "user")).toContain("배포팀에 물어보고 있어요.");
  }, 240_000);

  it("judges with the claude CLI in plan mode", async () => {
    const root = workspace("cli");
    writeFileSync(join(home, "agent-cli-answer.txt"), JSON.stringify(VERDICT));
    await openFolder(app.session, root, { tabs: ["출시 계획.md"], storage: storage(root, "claude-cli"), shows: ".orv-editor .bn-editor[contenteditable=true]", ms: 20_000 });
    const [run] = await typeAndJudge(root, " CLI", 1);
    expect(run.status).toBe("ok");
    const calls = readFileSync(join(home, "agent-cli-calls.jsonl"), "utf8")
      .trim()
      .split("\n")
      .map((l) => JSON.parse(l) as { program: string; argv: string[] })
      .filter((c) => c.program === "claude" && c.argv.includes("-p") && c.argv[c.argv.indexOf("-p") + 1].includes(JUDGE));
    expect(calls).toHaveLength(1);
    const { argv } = calls[0];
    expect(argv.slice(argv.indexOf("--permission-mode"), argv.indexOf("--permission-mode") + 2)).toEqual(["--permission-mode", "plan"]);
    expect(argv).not.toContain("--dangerously-skip-permissions");
    expect((await advice(root)).map((c) => c.advice?.issueKey)).toEqual(["note:release-date"]);
    rmSync(join(home, "agent-cli-answer.txt"));
  }, 180_000);
});
