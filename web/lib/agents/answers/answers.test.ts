import { beforeEach, describe, expect, it } from "vitest";

import type { CliRunOptions } from "@/lib/ai";

import { readRuns } from "../runLog";
import { MASTER_MEMBER, type TeamMember } from "../team";
import { type AnswerComment, type AnswerHost, answerCandidates, createAnswerer, isQuestion, matchResponder, replyBody } from ".";

const ROOT = "/w/main";

describe("question detection", () => {
  it.each([
    ["배포는 언제 하나요", true],
    ["첫 줄\n이건 누가 맡았나요…", true],
    ["회의록을 정리했습니다.", false],
    ["", false],
    ["이 부분 설명해 주세요", true],
    ["이 부분 설명해주세요", true],
    ["자료 찾아줘", true],
    ["이거 맞아？", true],
    ["What is this?", true],
    ["그냥 메모", false],
  ])("%j → %s", (body, expected) => expect(isQuestion(body)).toBe(expected));
});

describe("the responder", () => {
  const team: TeamMember[] = [
    { id: "dev", name: "Dev", role: "개발" },
    MASTER_MEMBER,
    { id: "new", name: "Proposed", role: "x", proposedByAgent: true },
  ];
  it.each([
    ["an id from the list", { agentId: "dev" }, "dev"],
    ["a name, in any case", { agentId: "DEV" }, "dev"],
    ["an invented id gets the master", { agentId: "ghost" }, "master"],
    ["no answer gets the master", null, "master"],
  ])("%s", (_n, answer, id) => expect(matchResponder(answerCandidates(team), answer).member?.id).toBe(id));

  it("leaves out members the agent only proposed", () => {
    expect(answerCandidates(team).map((c) => c.id)).toEqual(["dev", "master"]);
  });
});

describe("the reply", () => {
  it("lists only the cited paths that were found or are the document", () => {
    const body = replyBody({ body: "답", citedRelPaths: ["found.md", "invented.md", "doc.md"] }, new Set(["found.md", "doc.md"]));
    expect(body).toBe("답\n\n관련: [[found]], [[doc]]");
  });
});

describe("an answer", () => {
  const comment: AnswerComment = {
    id: "c1",
    target: { kind: "file", root: ROOT, relPath: "doc.md" },
    author: "user",
    body: "배포일은 언제인가요",
    createdAt: "2026-01-01T00:00:00.000Z",
  };

  function host(answers: string[], cli = false) {
    const replies: Array<{ parentId: string; body: string; agentName: string }> = [];
    const runs: CliRunOptions[] = [];
    const h: AnswerHost = {
      mainRoot: () => ROOT,
      workspaceName: () => "W",
      settings: () => (cli ? { provider: "codex-cli", apiKey: "", model: "" } : { provider: "openai", apiKey: "k", model: "m" }),
      autoAnswer: () => true,
      webAllowed: () => true,
      desktop: () => true,
      model: () => ({
        isDesktop: () => true,
        chatComplete: async () => ({ text: answers.shift() ?? "" }) as never,
        runCliAgent: async (o) => {
          runs.push(o);
          o.onEvent?.({ type: "assistant", text: answers.shift() ?? "" } as never);
          return { sessionId: "s", errored: false };
        },
      }),
      team: () => [MASTER_MEMBER, { id: "ops", name: "Ops", role: "배포" }],
      comments: () => [comment],
      documentText: async () => "배포일: 3월 2일",
      keywords: (t) => t.join(" ").split(/\s+/),
      folderDocs: async () => ({ docs: [{ relPath: "release.md", title: "release", snippet: "3월 2일", score: 1 }], noteTitles: ["release"] }),
      ontology: async () => "",
      web: async () => [],
      reply: (_root, input) => (replies.push(input), { id: `r${replies.length}` }),
      notify: () => undefined,
    };
    return { h, replies, runs };
  }

  beforeEach(() => localStorage.clear());

  it("posts one reply from the picked member under the thread's root, once per comment", async () => {
    const { h, replies } = host(['{"agentId":"ops","reason":"배포 담당"}', '{"body":"3월 2일입니다.","citedRelPaths":["release.md","nowhere.md"]}']);
    const answerer = createAnswerer(h);
    expect(answerer.shouldAutoAnswer(comment)).toBe(true);
    expect(await answerer.answer(comment, true)).toEqual({ ok: true, agentName: "Ops", replyId: "r1" });
    expect(replies).toEqual([{ target: comment.target, parentId: "c1", body: "3월 2일입니다.\n\n관련: [[release]]", agentName: "Ops" }]);
    expect(await answerer.answer(comment, true)).toBeUndefined();
    expect(replies).toHaveLength(1);
    expect(readRuns(ROOT)[0]).toMatchObject({ kind: "comment-answer", status: "ok", trigger: "event" });
  });

  it("runs both CLI calls read-only", async () => {
    const { h, runs } = host(['{"agentId":"ops"}', '{"body":"답"}'], true);
    await createAnswerer(h).answer(comment, false);
    expect(runs.map((r) => [r.readOnly, r.bypassPermissions])).toEqual([
      [true, false],
      [true, false],
    ]);
    expect(runs[1].prompt).toContain("어떤 파일도 만들거나 바꾸지 마세요");
  });

  it("says so when no answer came", async () => {
    const { h, replies } = host(['{"agentId":"ops"}', "no json"]);
    expect(await createAnswerer(h).answer(comment, false)).toEqual({ ok: false, agentName: "Ops", error: "답변을 만들지 못했어요." });
    expect(replies).toEqual([]);
  });

  it("never answers automatically a comment that is not the user's or asks nothing", () => {
    const a = createAnswerer(host([]).h);
    expect(a.shouldAutoAnswer({ ...comment, author: "ai-agent" })).toBe(false);
    expect(a.shouldAutoAnswer({ ...comment, body: "확인했습니다." })).toBe(false);
    expect(a.shouldAutoAnswer({ ...comment, resolved: true })).toBe(false);
  });
});
